/*
 * Exception type for MetaScope errors, built on Bedrock's XException. The variadic constructor
 * formats its printf-style arguments through XString::Format and stores the result with SetMsg.
 * The XString constructor hands its text over as a std::string.
 */
#include <MetaScope/MetaScopeException.h>

namespace MetaScope
{

MetaScopeException::MetaScopeException() = default;

MetaScopeException::MetaScopeException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetMsg(Bedrock::XString::Format(format, args));
    va_end(args);
}

MetaScopeException::MetaScopeException(const Bedrock::XString& msg) : XException(msg.operator const std::string&()) {}

MetaScopeException::MetaScopeException(const MetaScopeException& other) = default;

MetaScopeException& MetaScopeException::operator=(const MetaScopeException& other) = default;

MetaScopeException::~MetaScopeException() = default;

} // namespace MetaScope
