// The system's half of XString: its own operations beyond std::string.
#include <Bedrock/XException.h>
#include <Bedrock/XString.h>

#include <cstring>
#include <istream>
#include <ostream>

namespace Bedrock
{

namespace
{

// Splits on every occurrence of the delimiter bytes and keeps only non-empty pieces, so leading,
// trailing and repeated delimiters add nothing: ",a,,b," split on "," gives {"a", "b"}. `out` is
// cleared first, so a reused vector does not accumulate pieces.
void SplitBytes(const std::string& text, const char* delim, size_t delimLength, std::vector<XString>& out)
{
    out.clear();
    if (delimLength == 0)
    {
        // An empty delimiter would match at the same place forever: do not split.
        if (!text.empty())
            out.emplace_back(text);
        return;
    }
    size_t start = 0;
    for (;;)
    {
        const size_t hit = text.find(delim, start, delimLength);
        const size_t end = hit == std::string::npos ? text.size() : hit;
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        if (hit == std::string::npos)
            return;
        // The search resumes after the whole delimiter, so matches never overlap: "aaa" split on
        // "aa" finds one match at 0 and leaves the piece "a".
        start = hit + delimLength;
    }
}

} // namespace

std::wstring XString::get_wide_string() const
{
    // The copy made through c_str() ends at the first NUL byte, so any bytes after an embedded NUL
    // are not converted.
    return ConvertMultiByteStringToWideString(std::string(_storage.c_str()));
}

bool XString::Contains(const XString& s) const
{
    return _storage.find(s._storage) != npos;
}

bool XString::Contains(const char* s) const
{
    if (!s)
        X_THROW("NULL string passed to XString::Contains().");
    return _storage.find(s) != npos;
}

bool XString::Contains(const wchar_t* s) const
{
    if (!s)
        X_THROW("NULL string passed to XString::Contains(const wchar_t* wcstr).");
    // The wide text is searched for as the byte string that W yields.
    return _storage.find(W(s)) != npos;
}

void XString::Split(char delim, std::vector<XString>& out) const
{
    // The single char is passed by address with length 1, so it needs no terminating NUL.
    SplitBytes(_storage, &delim, 1, out);
}

void XString::Split(wchar_t delim, std::vector<XString>& out) const
{
    // A wide delimiter may convert to several bytes, which are then matched as one delimiter.
    const std::string bytes = W(delim);
    SplitBytes(_storage, bytes.data(), bytes.size(), out);
}

void XString::Split(const XString& delim, std::vector<XString>& out) const
{
    SplitBytes(_storage, delim.data(), delim.size(), out);
}

void XString::Split(const char* delim, std::vector<XString>& out) const
{
    if (!delim)
        X_THROW("NULL string passed to XString::Split().");
    // An empty C string has length 0 and so takes the no-split path.
    SplitBytes(_storage, delim, std::strlen(delim), out);
}

void XString::Split(const wchar_t* delim, std::vector<XString>& out) const
{
    if (!delim)
        X_THROW("NULL string passed to XString::Split().");
    const std::string bytes = W(delim);
    SplitBytes(_storage, bytes.data(), bytes.size(), out);
}

std::vector<XString> XString::Split(char delim) const
{
    std::vector<XString> out;
    Split(delim, out);
    return out;
}

std::vector<XString> XString::Split(const XString& delim) const
{
    std::vector<XString> out;
    Split(delim, out);
    return out;
}

std::vector<XString> XString::Split(const char* delim) const
{
    std::vector<XString> out;
    Split(delim, out);
    return out;
}

std::vector<XString> XString::Split(wchar_t delim) const
{
    std::vector<XString> out;
    Split(delim, out);
    return out;
}

std::vector<XString> XString::Split(const wchar_t* delim) const
{
    std::vector<XString> out;
    Split(delim, out);
    return out;
}

XString XString::EraseAll(char c) const
{
    return EraseAll(XString(c));
}

XString XString::EraseAll(wchar_t c) const
{
    return EraseAll(XString(c));
}

XString XString::EraseAll(const XString& s) const
{
    if (s.empty())
        return *this;
    try
    {
        std::vector<XString> pieces;
        // Because SplitBytes drops only empty pieces, joining the pieces gives the text minus
        // every occurrence of `s`: "a--b" with "-" gives "ab". The result can never be longer than
        // the original, which is why the reservation fits.
        Split(s, pieces);
        std::string joined;
        joined.reserve(_storage.size());
        for (const XString& piece : pieces)
            joined += piece._storage;
        return XString(std::move(joined));
    }
    catch (const std::exception&)
    {
        X_THROW("std::list threw in XString::EraseAll().");
    }
}

XString& XString::EraseAllInPlace(char c)
{
    return EraseAllInPlace(XString(c));
}

XString& XString::EraseAllInPlace(wchar_t c)
{
    return EraseAllInPlace(XString(c));
}

XString& XString::EraseAllInPlace(const XString& s)
{
    XString erased = EraseAll(s); // throws before this string is touched
    // After the swap the old contents sit in `erased` and are freed on return.
    _storage.swap(erased._storage);
    return *this;
}

XString XString::ReplaceAll(char from, char to) const
{
    XString copy(*this);
    copy.ReplaceAllInPlace(from, to);
    return copy;
}

XString& XString::ReplaceAllInPlace(wchar_t from, wchar_t to)
{
    *this = ReplaceAll(from, to);
    return *this;
}

XString& XString::ReplaceAllInPlace(const XString& from, const XString& to)
{
    *this = ReplaceAll(from, to);
    return *this;
}

XString& XString::URIEncodeInPlace()
{
    *this = URIEncode();
    return *this;
}

XString& XString::URIDecodeInPlace()
{
    *this = URIDecode();
    return *this;
}

XString XString::FromDouble(double x)
{
    // As a printf conversion, %lf is the same as %f, giving six decimals: 2.5 becomes "2.500000".
    return Format("%lf", x);
}

bool XString::IsSpace(char c)
{
    // Only tab, line feed, carriage return and space count as white space; unlike std::isspace,
    // vertical tab and form feed do not.
    return c == 9 || c == 10 || c == 13 || c == 32;
}

std::ostream& operator<<(std::ostream& os, const XString& s)
{
    return os << s.operator const std::string&();
}

std::istream& operator>>(std::istream& is, XString& s)
{
    // Uses the std::string extractor, so it reads one white-space-delimited word.
    return is >> s.operator std::string&();
}

} // namespace Bedrock
