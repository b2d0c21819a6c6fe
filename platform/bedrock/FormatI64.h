#ifndef BEDROCK_PLATFORM_FORMATI64_H
#define BEDROCK_PLATFORM_FORMATI64_H

#include <cstdarg>
#include <string>

namespace Bedrock::Platform
{

// vsnprintf into a std::string, accepting the "I64" length modifier ("%I64d").
std::string VFormat(const char* format, va_list args);

} // namespace Bedrock::Platform

#endif
