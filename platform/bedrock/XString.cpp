// Base-library half of XString: formatting, text conversions, URI and Base64 coding,
// replacement.
#include <Bedrock/XMemory.h>
#include <Bedrock/XString.h>

#include "FormatI64.h"

#include <cstring>
#include <cwchar>

namespace Bedrock
{

namespace
{

// U+FFFD, the Unicode replacement character, stands in for code points and byte sequences that
// cannot be converted.
constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point as 1 to 4 UTF-8 bytes, chosen by its range; for example, U+20AC falls in
// the third branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Where wchar_t is 16 bits, code points above U+FFFF become a UTF-16 surrogate pair: U+1F600 minus
// 0x10000 is 0xF600, which gives D83D and then DE00. Where wchar_t is 32 bits, each code point is
// one unit.
void AppendWide(std::wstring& out, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2)
    {
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(cp);
}

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Returns the value of one hex digit in either case, or -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The reverse of kBase64Alphabet, built at compile time: each of the 64 alphabet characters maps
// to its index, and every other byte, '=' included, maps to -1.
struct Base64Table
{
    signed char value[256];
    constexpr Base64Table() : value{}
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr Base64Table kBase64;

} // namespace

XString XString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    XString result(Platform::VFormat(format, args));
    va_end(args);
    return result;
}

XString XString::Format(const char* format, va_list args)
{
    return XString(Platform::VFormat(format, args));
}

std::string XString::ConvertWideStringToMultiByteString(const wchar_t* text)
{
    return text ? ConvertWideStringToMultiByteString(text, std::wcslen(text)) : std::string();
}

std::string XString::ConvertWideStringToMultiByteString(const wchar_t* text, size_t count)
{
    std::string out;
    if (!text)
        return out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        char32_t cp = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2)
        {
            // The mask stops a signed 16-bit wchar_t from sign-extending into a huge value.
            cp &= 0xFFFF;
            // A high surrogate followed by a low one is joined into one code point, and the index
            // skips the low half. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count)
            {
                const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        // Unpaired surrogates and values beyond U+10FFFF are written as U+FFFD.
        if (IsSurrogate(cp) || cp > 0x10FFFF)
            cp = kReplacement;
        AppendUtf8(out, cp);
    }
    return out;
}

std::wstring XString::ConvertMultiByteStringToWideString(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned char b = p[i];
        if (b < 0x80)
        {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // The lead byte sets the sequence length and the smallest code point that length may
        // carry. C0, C1, F5 to FF and stray continuation bytes fall through to the else branch and
        // each becomes one U+FFFD.
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1, cp = b & 0x1F, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, cp = b & 0x0F, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, cp = b & 0x07, min = 0x10000;
        else
        {
            AppendWide(out, kReplacement);
            ++i;
            continue;
        }
        // Consume the longest valid prefix; a broken sequence becomes one U+FFFD.
        size_t j = i + 1;
        int k = 0;
        // Stops at the first byte that is not a continuation byte and leaves it for the next
        // round, so E2 82 41 gives one U+FFFD and then 'A'.
        for (; k < extra && j < n && (p[j] & 0xC0) == 0x80; ++k, ++j)
            cp = (cp << 6) | (p[j] & 0x3F);
        // The min check turns overlong forms such as E0 80 80 into U+FFFD; encoded surrogates and
        // values past U+10FFFF are rejected the same way.
        if (k == extra && cp >= min && cp <= 0x10FFFF && !IsSurrogate(cp))
            AppendWide(out, cp);
        else
            AppendWide(out, kReplacement);
        i = j;
    }
    return out;
}

XString XString::URIEncode() const
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(_storage.size());
    for (const char ch : _storage)
    {
        const auto c = static_cast<unsigned char>(ch);
        // Only the RFC 3986 unreserved characters pass through unchanged. Every other byte,
        // including each byte of a multibyte character, becomes %XX in upper-case hex, so a space
        // becomes %20.
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            out += ch;
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return XString(std::move(out));
}

XString XString::URIDecode() const
{
    std::string out;
    out.reserve(_storage.size());
    const size_t n = _storage.size();
    for (size_t i = 0; i < n; ++i)
    {
        // A '%' that is not followed by two hex digits of either case is copied unchanged, and so
        // is '+'; the decoded bytes are not checked as UTF-8.
        if (_storage[i] == '%' && i + 2 < n)
        {
            const int hi = HexValue(_storage[i + 1]);
            const int lo = HexValue(_storage[i + 2]);
            if (hi >= 0 && lo >= 0)
            {
                out += static_cast<char>((hi << 4) | lo);
                i += 2;
                continue;
            }
        }
        out += _storage[i];
    }
    return XString(std::move(out));
}

XString XString::ReplaceAll(const XString& from, const XString& to) const
{
    // An empty pattern would match at every position, so the string is returned unchanged.
    if (from.empty())
        return *this;
    const std::string& f = from._storage;
    const std::string& t = to._storage;
    std::string out;
    out.reserve(_storage.size());
    size_t start = 0;
    // Matches are found left to right and do not overlap, and inserted text is never searched
    // again, so replacing "aa" with "b" in "aaa" gives "ba".
    for (size_t hit; (hit = _storage.find(f, start)) != std::string::npos; start = hit + f.size())
    {
        out.append(_storage, start, hit - start);
        out += t;
    }
    out.append(_storage, start, std::string::npos);
    return XString(std::move(out));
}

XString XString::ReplaceAll(wchar_t from, wchar_t to) const
{
    return ReplaceAll(XString(from), XString(to));
}

XString& XString::ReplaceAllInPlace(char from, char to)
{
    for (char& c : _storage)
        if (c == from)
            c = to;
    return *this;
}

XIRef<XMemory> XString::FromBase64() const
{
    const size_t n = _storage.size();
    // Input whose length is not a multiple of 4 gives a null reference, while an empty string
    // gives an empty buffer.
    if (n % 4 != 0)
        return XIRef<XMemory>();
    size_t padding = 0;
    // One or two trailing '=' count as padding. The output is 3 bytes per group minus the padding,
    // so "QQ==" decodes to one byte.
    if (n >= 4 && _storage[n - 1] == '=')
        padding = _storage[n - 2] == '=' ? 2 : 1;

    XIRef<XMemory> out(new XMemory(static_cast<unsigned int>(n / 4 * 3)));
    unsigned char* dst = n ? &out->Extend(static_cast<unsigned int>(n / 4 * 3 - padding)) : nullptr;
    size_t written = 0;
    for (size_t i = 0; i < n; i += 4)
    {
        const bool last = i + 4 == n;
        const size_t significant = last ? 4 - padding : 4;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k)
        {
            int v = 0;
            if (k < significant)
            {
                // Any character outside the alphabet, including an '=' that comes before the final
                // group's padding, makes the whole result null.
                v = kBase64.value[static_cast<unsigned char>(_storage[i + k])];
                if (v < 0)
                    return XIRef<XMemory>();
            }
            // Padding positions shift in zero bits, so every group fills 24 bits.
            group = (group << 6) | static_cast<uint32_t>(v);
        }
        // A group with 4, 3 or 2 significant characters carries 3, 2 or 1 bytes, taken from the
        // top of the 24 bits downward.
        const size_t bytes = significant - 1;
        for (size_t k = 0; k < bytes; ++k)
            dst[written++] = static_cast<unsigned char>(group >> (16 - 8 * k));
    }
    return out;
}

XString XString::Base64Encode(const void* data, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    // A null pointer gives an empty string whatever the length.
    if (!p)
        return XString();
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        const uint32_t g = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += kBase64Alphabet[g >> 18];
        out += kBase64Alphabet[(g >> 12) & 63];
        out += kBase64Alphabet[(g >> 6) & 63];
        out += kBase64Alphabet[g & 63];
    }
    // One or two leftover bytes make a final group padded with '='. For example, the single byte
    // 0x4D encodes as "TQ==", and two leftover bytes give three characters and one '='.
    if (const size_t rest = length - i)
    {
        uint32_t g = uint32_t(p[i]) << 16;
        if (rest == 2)
            g |= uint32_t(p[i + 1]) << 8;
        out += kBase64Alphabet[g >> 18];
        out += kBase64Alphabet[(g >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(g >> 6) & 63] : '=';
        out += '=';
    }
    return XString(std::move(out));
}

} // namespace Bedrock
