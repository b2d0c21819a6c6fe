/*
 * Ties a C value to its release function so that the function runs once, when the guard is
 * destroyed.
 */
#ifndef BEDROCK_XGUARD_H
#define BEDROCK_XGUARD_H

#include <Bedrock/XLog.h>

#include <exception>

namespace Bedrock
{

// Releases a C library object (a libgcrypt integer or S-expression, say) on every exit
// path. Never copied; nothing leaves the destructor.
template <class T>
class XCleanerGuard
{
public:
    using Cleanup = void (*)(T);

    XCleanerGuard(T value, Cleanup cleanup) : _value(value), _cleanup(cleanup) {}
    XCleanerGuard(const XCleanerGuard&) = delete;
    XCleanerGuard& operator=(const XCleanerGuard&) = delete;

    virtual ~XCleanerGuard()
    {
        // With no function, this logs a level 3 record and leaves the value unreleased.
        if (_cleanup == nullptr)
        {
            XLog::Write(X_DEFAULT_MODULE, 3, __LINE__, __FILE__,
                        "The cleanup function was NULL, so we are now not doing cleanup as requested!");
            return;
        }
        // Exceptions from the cleanup are logged, not rethrown, since throwing from a destructor
        // during unwinding would end the program.
        try
        {
            _cleanup(_value);
        }
        catch (const std::exception& e)
        {
            XLog::Write(X_DEFAULT_MODULE, 3, __LINE__, __FILE__, "Failed to cleanup correctly! Exception: %s",
                        e.what());
        }
        catch (...)
        {
            XLog::Write(X_DEFAULT_MODULE, 3, __LINE__, __FILE__,
                        "Failed to cleanup correctly! Exception: occured but is of unknown type");
        }
    }

    // The guard still releases the value at scope end.
    T Get() const { return _value; }

private:
    T _value;
    Cleanup _cleanup;
};

} // namespace Bedrock

#endif
