#ifndef TESTS_SUPPORT_ITERATION_H
#define TESTS_SUPPORT_ITERATION_H

#include <Bedrock/XInternalList.h>

#include <string>
#include <vector>

// Every element a cursor visits from IterStart(forward) on, as text.
template <class T>
std::vector<std::string> Visit(Bedrock::IXIterate<T>& cursor, bool forward = true)
{
    std::vector<std::string> seen;
    for (cursor.IterStart(forward); cursor.IterValid(); cursor.Iterate())
        seen.emplace_back(*cursor.IterData());
    return seen;
}

#endif
