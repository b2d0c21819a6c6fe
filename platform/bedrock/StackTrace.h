#ifndef BEDROCK_PLATFORM_STACKTRACE_H
#define BEDROCK_PLATFORM_STACKTRACE_H

#include <string>

namespace Bedrock::Platform
{

// The calling thread's stack as text, one frame per line, innermost first, skipping
// `skip` frames of the caller's own.
std::string CaptureStackText(int skip);

} // namespace Bedrock::Platform

#endif
