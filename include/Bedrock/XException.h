/*
 * Defines the system's exception type and the helpers behind the throw macros. Each throw macro
 * builds an exception as a local, and a detail function stamps it with the file and line of the
 * macro's use. The logging forms also set the type name when one is given, write one record and
 * the backtrace, and then throw a copy. The quiet form only stamps and throws, and X_ASSERT logs
 * before handing over to the debug assertion.
 */
#ifndef BEDROCK_XEXCEPTION_H
#define BEDROCK_XEXCEPTION_H

#include <Bedrock/XDebug.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XLog.h>

#include <cstdarg>
#include <exception>
#include <new>
#include <string>
#include <utility>

namespace Bedrock
{

// The system's exception: a message, the name of the thrown class, the throw point
// and the stack at the throw point (captured by SetThrowPoint).
class BEDROCK_API XException : public std::exception
{
public:
    XException();
    // Takes a printf-style format and its arguments; the macros forward their arguments here, as
    // X_THROW_ALLOC does with "%s" and the bad_alloc text.
    explicit XException(const char* format, ...);
    explicit XException(const std::string& msg);
    XException(const XException& other);
    XException& operator=(const XException& other);
    ~XException() override;

    void SetMsg(std::string msg);
    const char* GetMsg() const;
    const char* what() const noexcept override;

    // Throw and ThrowQuiet call this before throwing, so the copy that is thrown already carries
    // the line, the file and the stack.
    void SetThrowPoint(int line, const char* file);
    int GetLineNum() const { return _lineNum; }
    const char* GetSrcFile() const { return _srcFile.c_str(); }
    const char* GetStack() const { return _stack.c_str(); }

    // Among the macros, only the typed form sets this; plain, allocation and quiet throws leave it
    // unset.
    void SetTypeName(const std::string& typeName);
    const char* GetTypeName() const;

protected:
    void SetMsgV(const char* format, va_list args);

private:
    std::string _msg;
    std::string _typeName;
    std::string _srcFile;
    std::string _stack;
    // Stays 0 until SetThrowPoint is called.
    int _lineNum = 0;
};

namespace XThrowDetail
{

// "MetaScope::MetaScopeException" -> "MetaScopeException"
constexpr const char* UnqualifiedName(const char* name)
{
    // Starting at the whole name means a name with no "::" comes back unchanged.
    const char* last = name;
    // Every "::" moves the start past it, so the last one wins: "A::B::C" gives "C".
    for (const char* p = name; *p; ++p)
        if (p[0] == ':' && p[1] == ':')
            last = p + 2;
    return last;
}

// E must be copy-constructible and provide SetThrowPoint, SetTypeName and GetMsg.
template <class E>
[[noreturn]] void Throw(E& e, int level, const char* typeName, int line, const char* file)
{
    // The stamp goes on before the copy below, so the thrown object has it; the log record takes
    // line and file from the arguments directly.
    e.SetThrowPoint(line, file);
    if (typeName)
    {
        e.SetTypeName(typeName);
        // typeName here is the stringized macro argument, already trimmed by UnqualifiedName.
        XLog::Write(X_DEFAULT_MODULE, level, line, file, "%s thrown. Msg: \"%s\", At: %s(%d)\n", typeName, e.GetMsg(),
                    file, line);
    }
    else
    {
        XLog::Write(X_DEFAULT_MODULE, level, line, file, "Exception thrown. Msg: \"%s\", At: %s(%d)\n", e.GetMsg(),
                    file, line);
    }
    // Both branches end with the backtrace after the one-line record.
    XLog::LogBacktrace();
    // The thrown object is a copy typed by E, the macro's declared type, so catch clauses match on
    // that type; the local in the macro goes away during unwinding.
    throw E(e);
}

template <class E>
[[noreturn]] void ThrowQuiet(E& e, int line, const char* file)
{
    // Same stamping as Throw, but with no record, no backtrace and no type name.
    e.SetThrowPoint(line, file);
    throw E(e);
}

inline void AssertFailed(const char* expression, int line, const char* file)
{
    // The record holds only fixed text; the failed expression reaches only the debug assertion.
    XLog::Write(X_DEFAULT_MODULE, 3, line, file, "[Assertion Failed]");
    XLog::LogBacktrace();
    XDebugAssertFailed(expression, file, line);
}

} // namespace XThrowDetail
} // namespace Bedrock

// The four throw forms. Each records the file and line of the statement that uses it.
//
// X_THROW(format, ...)                plain: XException, level 4 record, backtrace, throw
// X_THROW_TYPED(Type, format, ...)    typed: Type's name set and logged, level 4, backtrace, throw
// X_THROW_ALLOC(badAlloc)             allocation: from a caught std::bad_alloc, level 1
// X_THROW_QUIET(format, ...)          quiet: XException with its throw point, no record
#define X_THROW(...)                                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        ::Bedrock::XException _xThrown(__VA_ARGS__);                                                                   \
        ::Bedrock::XThrowDetail::Throw(_xThrown, 4, nullptr, __LINE__, __FILE__);                                      \
    } while (0)

// #Type stringizes the type as written, so Bedrock::XException is set and logged as XException.
#define X_THROW_TYPED(Type, ...)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        Type _xThrown(__VA_ARGS__);                                                                                    \
        ::Bedrock::XThrowDetail::Throw(_xThrown, 4, ::Bedrock::XThrowDetail::UnqualifiedName(#Type), __LINE__,         \
                                       __FILE__);                                                                      \
    } while (0)

// The original what() text is kept inside the message; the record is level 1 and there is no type
// name.
#define X_THROW_ALLOC(badAlloc)                                                                                        \
    do                                                                                                                 \
    {                                                                                                                  \
        ::Bedrock::XException _xThrown("A std::bad_alloc was thrown (%s)", (badAlloc).what());                         \
        ::Bedrock::XThrowDetail::Throw(_xThrown, 1, nullptr, __LINE__, __FILE__);                                      \
    } while (0)

// XDomParserNode::QueryInterface uses this form for a null out pointer.
#define X_THROW_QUIET(...)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        ::Bedrock::XException _xThrown(__VA_ARGS__);                                                                   \
        ::Bedrock::XThrowDetail::ThrowQuiet(_xThrown, __LINE__, __FILE__);                                             \
    } while (0)

// Logged assertion: a level 3 record and the backtrace, then the debug assertion.
#define X_ASSERT(expr)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(expr))                                                                                                   \
            ::Bedrock::XThrowDetail::AssertFailed(#expr, __LINE__, __FILE__);                                          \
    } while (0)

// Runs `statement`; a std::bad_alloc from it becomes the allocation throw.
#define X_TRY_ALLOC(statement)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        try                                                                                                            \
        {                                                                                                              \
            statement;                                                                                                 \
        }                                                                                                              \
        catch (const std::bad_alloc& _xBadAlloc)                                                                       \
        {                                                                                                              \
            X_THROW_ALLOC(_xBadAlloc);                                                                                 \
        }                                                                                                              \
    } while (0)

#endif
