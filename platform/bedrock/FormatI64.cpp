/*
 * Formats printf-style text into a std::string. Any I64 length modifier in the format is first
 * rewritten as ll. The output goes into a 256-byte stack buffer, and a string of the exact size is
 * used only when that buffer is too small.
 */
#include "FormatI64.h"

#include <cstdio>
#include <cstring>

namespace Bedrock::Platform
{

namespace
{

// Rewrites "%[flags][width][.precision]I64" as "...ll", the C library's spelling.
// Returns null when the format has no I64 modifier, so the common case copies nothing.
bool TranslateI64(const char* format, std::string& out)
{
    if (!std::strstr(format, "I64"))
        return false;
    out.reserve(std::strlen(format));
    for (const char* p = format; *p;)
    {
        if (*p != '%')
        {
            out += *p++;
            continue;
        }
        out += *p++;
        // A doubled percent is copied whole, so the second one is never read as the start of a
        // conversion.
        if (*p == '%')
        {
            out += *p++;
            continue;
        }
        // Flags, width and precision are copied through so that the modifier found next sits right
        // after them: %-08I64d becomes %-08lld.
        while (*p && std::strchr("-+ #0123456789.*", *p))
            out += *p++;
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
        {
            out += "ll";
            p += 3;
        }
    }
    return true;
}

} // namespace

std::string VFormat(const char* format, va_list args)
{
    if (!format)
        return std::string();
    std::string translated;
    if (TranslateI64(format, translated))
        format = translated.c_str();

    char small[256];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    // The returned count leaves out the terminator, so 256 or more characters need the second
    // pass, which writes size plus one bytes to include it.
    if (static_cast<size_t>(needed) < sizeof small)
        return std::string(small, static_cast<size_t>(needed));

    std::string result(static_cast<size_t>(needed), '\0');
    va_copy(copy, args);
    std::vsnprintf(result.data(), result.size() + 1, format, copy);
    va_end(copy);
    return result;
}

} // namespace Bedrock::Platform
