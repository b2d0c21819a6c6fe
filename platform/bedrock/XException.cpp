/*
 * Bedrock's base exception keeps a message formatted through VFormat, so %I64 specifiers work,
 * plus a type name. Once SetThrowPoint is called, it also holds the source line, file and stack
 * text of the throw.
 */
#include <Bedrock/XException.h>

#include "FormatI64.h"
#include "StackTrace.h"

namespace Bedrock
{

XException::XException() = default;

XException::XException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetMsgV(format, args);
    va_end(args);
}

XException::XException(const std::string& msg) : _msg(msg) {}

XException::XException(const XException& other) = default;
XException& XException::operator=(const XException& other) = default;
XException::~XException() = default;

void XException::SetMsgV(const char* format, va_list args)
{
    _msg = Platform::VFormat(format, args);
}

void XException::SetMsg(std::string msg)
{
    _msg = std::move(msg);
}

const char* XException::GetMsg() const
{
    return _msg.c_str();
}

const char* XException::what() const noexcept
{
    return _msg.c_str();
}

void XException::SetThrowPoint(int line, const char* file)
{
    _lineNum = line;
    // A null file name is stored as empty text.
    _srcFile = file ? file : "";
    // A skip of 1 leaves SetThrowPoint's own frame out of the stack text.
    _stack = Platform::CaptureStackText(1);
}

void XException::SetTypeName(const std::string& typeName)
{
    _typeName = typeName;
}

const char* XException::GetTypeName() const
{
    return _typeName.c_str();
}

} // namespace Bedrock
