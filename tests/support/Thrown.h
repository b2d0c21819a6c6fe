#ifndef TESTS_SUPPORT_THROWN_H
#define TESTS_SUPPORT_THROWN_H

#include <Bedrock/XException.h>

#include <string>
#include <utility>

// The message of the XException that `action` throws, or "<nothing thrown>".
template <class Action>
std::string ThrownMessage(Action&& action)
{
    try
    {
        std::forward<Action>(action)();
    }
    catch (const Bedrock::XException& e)
    {
        return e.GetMsg();
    }
    return "<nothing thrown>";
}

#endif
