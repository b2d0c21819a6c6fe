/*
 * Turns the calling thread's stack into text on glibc and Apple systems. backtrace collects up to
 * 64 return addresses, and dladdr names each one's symbol and module. C++ symbols are demangled,
 * and each frame is shown as an offset from its symbol's start. Other platforms return a fixed
 * line.
 */
#include "StackTrace.h"

#if defined(__GLIBC__) || defined(__APPLE__)
#    include <cxxabi.h>
#    include <dlfcn.h>
#    include <execinfo.h>

#    include <cstdio>
#    include <cstdlib>
#    include <memory>

namespace Bedrock::Platform
{

std::string CaptureStackText(int skip)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string text;
    // Starting at skip + 1 also drops this function's own frame, and numbering restarts at #0 for
    // the first frame kept.
    for (int i = skip + 1; i < count; ++i)
    {
        Dl_info info{};
        char line[512];
        if (dladdr(frames[i], &info) && info.dli_sname)
        {
            int status = 0;
            // __cxa_demangle returns a malloc'd buffer, so free releases it; if demangling fails,
            // the raw symbol name is printed.
            std::unique_ptr<char, void (*)(void*)> demangled(
                abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), std::free);
            const char* name = status == 0 && demangled ? demangled.get() : info.dli_sname;
            const auto offset = static_cast<const char*>(frames[i]) - static_cast<const char*>(info.dli_saddr);
            std::snprintf(line, sizeof line, "#%d %s+0x%tx (%s)\n", i - skip - 1, name, offset,
                          info.dli_fname ? info.dli_fname : "?");
        }
        else
        {
            std::snprintf(line, sizeof line, "#%d %p (%s)\n", i - skip - 1, frames[i],
                          info.dli_fname ? info.dli_fname : "?");
        }
        text += line;
    }
    return text;
}

} // namespace Bedrock::Platform

#else

namespace Bedrock::Platform
{

std::string CaptureStackText(int)
{
    return "(no stack trace on this platform)\n";
}

} // namespace Bedrock::Platform

#endif
