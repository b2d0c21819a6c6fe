#ifndef BEDROCK_XDEBUG_H
#define BEDROCK_XDEBUG_H

#include <Bedrock/XExport.h>

namespace Bedrock
{

// The platform's debug assertion: reports the failed expression on standard error
// and stops the process. Callers never continue past a broken precondition.
[[noreturn]] BEDROCK_API void XDebugAssertFailed(const char* expression, const char* file, int line);

} // namespace Bedrock

// Smart-pointer preconditions: no log record, straight to the debug assertion.
#define X_DEBUG_ASSERT(expr)                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(expr))                                                                                                   \
            ::Bedrock::XDebugAssertFailed(#expr, __FILE__, __LINE__);                                                  \
    } while (0)

#endif
