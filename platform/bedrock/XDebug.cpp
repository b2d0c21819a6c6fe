/*
 * Prints the failed expression with its file and line to stderr, flushes it, then aborts the
 * process.
 */
#include <Bedrock/XDebug.h>

#include <cstdio>
#include <cstdlib>

namespace Bedrock
{

void XDebugAssertFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, %s(%d)\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace Bedrock
