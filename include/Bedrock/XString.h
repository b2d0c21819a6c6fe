/*
 * Wraps one std::string and forwards nearly every member to it, so code written against
 * std::string's interface also works on this type. Each wide-character overload first turns its
 * argument into UTF-8 bytes, through the private W helpers or the counted conversion, and then
 * runs the byte operation. So every position and count taken or returned refers to bytes, never to
 * wide characters. The free operator+ and comparison operators unwrap to std::string and work by
 * byte value. The exported members at the end add splitting, erasing, replacing, URI and Base64
 * coding, formatting and conversions.
 */
#ifndef BEDROCK_XSTRING_H
#define BEDROCK_XSTRING_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>

#include <cstdarg>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace Bedrock
{

// Declared only, because FromBase64 returns it through XIRef and no full type is needed here.
class XMemory;

// The system's string: a byte string wrapping one std::string, with wide-character
// overloads (wide text is converted to UTF-8 before the byte operation runs) and a few
// operations of its own.
//
// Positions and sizes are std::string::size_type, so a "not found" result equals
// std::string::npos on every target.
class X_SPLIT_CLASS XString
{
public:
    using size_type = std::string::size_type;
    using iterator = std::string::iterator;
    using const_iterator = std::string::const_iterator;
    using reverse_iterator = std::string::reverse_iterator;
    using const_reverse_iterator = std::string::const_reverse_iterator;
    using allocator_type = std::string::allocator_type;
    // Equal to std::string::npos, so a search result can be tested against either one.
    static constexpr size_type npos = std::string::npos;

    // Construction and assignment
    XString() = default;
    XString(const XString&) = default;
    XString(XString&&) noexcept = default;
    XString(const std::string& s) : _storage(s) {}
    // Moves the bytes in without copying them. The source is left valid but unspecified, as
    // std::string leaves it.
    XString(std::string&& s) noexcept : _storage(std::move(s)) {}
    // Takes up to n bytes of s starting at pos. A pos past s.size() throws std::out_of_range, as
    // std::string does.
    XString(const XString& s, size_type pos, size_type n = npos) : _storage(s._storage, pos, n) {}
    XString(const std::string& s, size_type pos, size_type n = npos) : _storage(s, pos, n) {}
    // s must point to a zero-terminated text; the bytes up to the zero are copied.
    XString(const char* s) : _storage(s) {}
    XString(const char* s, size_type n) : _storage(s, n) {}
    // One byte. A single char converts implicitly here, so 'a' becomes the one-byte string "a"
    // wherever an XString is expected.
    XString(char c) : _storage(1, c) {}
    // n copies of c; for example (3, 'x') gives "xxx".
    XString(size_type n, char c) : _storage(n, c) {}
    XString(const wchar_t* s) : _storage(W(s)) {}
    // n counts wide characters, not bytes, so the stored byte size can be larger than n.
    XString(const wchar_t* s, size_type n) : _storage(ConvertWideStringToMultiByteString(s, n)) {}
    // A single wide character becomes its UTF-8 encoding, which may be more than one byte.
    XString(wchar_t c) : _storage(W(c)) {}
    // Copies the range [first, last) element by element, as std::string's range constructor does.
    template <class It>
    XString(It first, It last) : _storage(first, last)
    {
    }

    XString& operator=(const XString&) = default;
    XString& operator=(XString&&) noexcept = default;
    // The comma operator does the assignment and then yields *this as the result. The other
    // one-line members use the same pattern.
    XString& operator=(const std::string& s) { return _storage = s, *this; }
    XString& operator=(const char* s) { return _storage = s, *this; }
    // Replaces the whole content with the single byte c.
    XString& operator=(char c) { return _storage = c, *this; }
    // W(s) is evaluated before the assignment, so a conversion that throws leaves the content
    // unchanged.
    XString& operator=(const wchar_t* s) { return _storage = W(s), *this; }
    XString& operator=(wchar_t c) { return _storage = W(c), *this; }

    // Access to the wrapped string
    std::string* std_str() { return &_storage; }
    // Pointer to the wrapped string; writes through it change this XString directly.
    const std::string* std_str() const { return &_storage; }
    // The implicit conversion lets an XString be passed wherever a std::string& is expected,
    // sharing the same storage rather than a copy.
    operator std::string&() { return _storage; }
    operator const std::string&() const { return _storage; }
    // Valid until the next change to the content, as with std::string.
    const char* c_str() const noexcept { return _storage.c_str(); }
    // The same pointer as c_str(); std::string keeps a zero after the last byte, so this is also
    // zero-terminated.
    const char* data() const noexcept { return _storage.data(); }
    allocator_type get_allocator() const noexcept { return _storage.get_allocator(); }
    // The text up to its first zero byte, as wide characters.
    X_SYS std::wstring get_wide_string() const;

    // operator+=
    XString& operator+=(const XString& s) { return _storage += s._storage, *this; }
    XString& operator+=(const std::string& s) { return _storage += s, *this; }
    XString& operator+=(const char* s) { return _storage += s, *this; }
    XString& operator+=(char c) { return _storage += c, *this; }
    // Appends the bytes that W produces from s, not the wide characters themselves.
    XString& operator+=(const wchar_t* s) { return _storage += W(s), *this; }
    XString& operator+=(wchar_t c) { return _storage += W(c), *this; }

    // append
    XString& append(const XString& s) { return _storage.append(s._storage), *this; }
    XString& append(const std::string& s) { return _storage.append(s), *this; }
    // Appends up to n bytes of s starting at pos. A pos past the end throws std::out_of_range.
    XString& append(const XString& s, size_type pos, size_type n) { return _storage.append(s._storage, pos, n), *this; }
    XString& append(const std::string& s, size_type pos, size_type n) { return _storage.append(s, pos, n), *this; }
    XString& append(const char* s, size_type n) { return _storage.append(s, n), *this; }
    XString& append(const char* s) { return _storage.append(s), *this; }
    // For example, append(2, '-') on "ab" gives "ab--".
    XString& append(size_type n, char c) { return _storage.append(n, c), *this; }
    XString& append(const wchar_t* s) { return _storage.append(W(s)), *this; }
    XString& append(wchar_t c) { return _storage.append(W(c)), *this; }

    // assign
    XString& assign(const XString& s) { return _storage.assign(s._storage), *this; }
    XString& assign(const std::string& s) { return _storage.assign(s), *this; }
    XString& assign(const XString& s, size_type pos, size_type n) { return _storage.assign(s._storage, pos, n), *this; }
    XString& assign(const std::string& s, size_type pos, size_type n) { return _storage.assign(s, pos, n), *this; }
    XString& assign(const char* s, size_type n) { return _storage.assign(s, n), *this; }
    XString& assign(const char* s) { return _storage.assign(s), *this; }
    XString& assign(size_type n, char c) { return _storage.assign(n, c), *this; }
    XString& assign(const wchar_t* s) { return _storage.assign(W(s)), *this; }
    // Replaces the whole content with the UTF-8 bytes of one wide character.
    XString& assign(wchar_t c) { return _storage.assign(W(c)), *this; }

    // push_back
    void push_back(char c) { _storage.push_back(c); }
    // A wide character can become several bytes, so they are appended as a string rather than
    // pushed as one char.
    void push_back(wchar_t c) { _storage.append(W(c)); }

    // insert
    XString& insert(size_type pos, const XString& s) { return _storage.insert(pos, s._storage), *this; }
    // pos is a byte offset; inserting past size() throws std::out_of_range.
    XString& insert(size_type pos, const std::string& s) { return _storage.insert(pos, s), *this; }
    XString& insert(size_type pos, const XString& s, size_type pos2, size_type n)
    {
        return _storage.insert(pos, s._storage, pos2, n), *this;
    }
    XString& insert(size_type pos, const std::string& s, size_type pos2, size_type n)
    {
        return _storage.insert(pos, s, pos2, n), *this;
    }
    XString& insert(size_type pos, const char* s, size_type n) { return _storage.insert(pos, s, n), *this; }
    XString& insert(size_type pos, const char* s) { return _storage.insert(pos, s), *this; }
    XString& insert(size_type pos, size_type n, char c) { return _storage.insert(pos, n, c), *this; }
    // Returns an iterator to the inserted byte. Iterators taken before the call may no longer be
    // valid.
    iterator insert(iterator it, char c) { return _storage.insert(it, c); }
    void insert(iterator it, size_type n, char c) { _storage.insert(it, n, c); }
    XString& insert(size_type pos, const wchar_t* s) { return _storage.insert(pos, W(s)), *this; }
    XString& insert(size_type pos, wchar_t c) { return _storage.insert(pos, W(c)), *this; }
    iterator insert(iterator it, wchar_t c)
    {
        // The encoded bytes are built first and inserted as one range; the returned iterator
        // points at the first of them.
        const std::string bytes = W(c);
        return _storage.insert(it, bytes.begin(), bytes.end());
    }

    // erase
    XString& erase(size_type pos = 0, size_type n = npos) { return _storage.erase(pos, n), *this; }
    // Returns an iterator to the byte that followed the erased one.
    iterator erase(iterator it) { return _storage.erase(it); }
    iterator erase(iterator first, iterator last) { return _storage.erase(first, last); }

    // replace
    XString& replace(size_type pos, size_type n, const XString& s)
    {
        // Replaces n bytes from pos, clipped at the end, with s. For example, "abcdef".replace(1,
        // 2, "X") gives "aXdef".
        return _storage.replace(pos, n, s._storage), *this;
    }
    XString& replace(size_type pos, size_type n, const std::string& s) { return _storage.replace(pos, n, s), *this; }
    XString& replace(iterator i1, iterator i2, const XString& s) { return _storage.replace(i1, i2, s._storage), *this; }
    XString& replace(iterator i1, iterator i2, const std::string& s) { return _storage.replace(i1, i2, s), *this; }
    XString& replace(size_type pos, size_type n, const XString& s, size_type pos2, size_type m)
    {
        return _storage.replace(pos, n, s._storage, pos2, m), *this;
    }
    XString& replace(size_type pos, size_type n, const std::string& s, size_type pos2, size_type m)
    {
        return _storage.replace(pos, n, s, pos2, m), *this;
    }
    XString& replace(size_type pos, size_type n, const char* s, size_type m)
    {
        return _storage.replace(pos, n, s, m), *this;
    }
    XString& replace(iterator i1, iterator i2, const char* s, size_type m)
    {
        return _storage.replace(i1, i2, s, m), *this;
    }
    XString& replace(size_type pos, size_type n, const char* s) { return _storage.replace(pos, n, s), *this; }
    XString& replace(iterator i1, iterator i2, const char* s) { return _storage.replace(i1, i2, s), *this; }
    // The n bytes from pos are replaced by count copies of the single byte c.
    XString& replace(size_type pos, size_type n, size_type count, char c)
    {
        return _storage.replace(pos, n, count, c), *this;
    }
    XString& replace(iterator i1, iterator i2, size_type count, char c)
    {
        return _storage.replace(i1, i2, count, c), *this;
    }
    XString& replace(size_type pos, size_type n, const wchar_t* s) { return _storage.replace(pos, n, W(s)), *this; }
    XString& replace(iterator i1, iterator i2, const wchar_t* s) { return _storage.replace(i1, i2, W(s)), *this; }
    XString& replace(size_type pos, size_type n, size_type count, wchar_t c)
    {
        // count counts characters, so the bytes of c are repeated count times. For example, a
        // 2-byte character with count 3 puts in 6 bytes.
        return _storage.replace(pos, n, Repeat(W(c), count)), *this;
    }
    XString& replace(iterator i1, iterator i2, size_type count, wchar_t c)
    {
        return _storage.replace(i1, i2, Repeat(W(c), count)), *this;
    }

    // Searches. Each family takes (S, pos), (P, pos, n), (P, pos), (ch, pos), (W, pos, n),
    // (W, pos) and (wch, pos); a wide text with a count converts its first n characters.
#define XSTRING_SEARCH_FAMILY(name, defpos)                                                                            \
    size_type name(const XString& s, size_type pos = defpos) const noexcept                                            \
    {                                                                                                                  \
        return _storage.name(s._storage, pos);                                                                         \
    }                                                                                                                  \
    size_type name(const std::string& s, size_type pos = defpos) const noexcept                                        \
    {                                                                                                                  \
        return _storage.name(s, pos);                                                                                  \
    }                                                                                                                  \
    size_type name(const char* s, size_type pos, size_type n) const                                                    \
    {                                                                                                                  \
        return _storage.name(s, pos, n);                                                                               \
    }                                                                                                                  \
    size_type name(const char* s, size_type pos = defpos) const                                                        \
    {                                                                                                                  \
        return _storage.name(s, pos);                                                                                  \
    }                                                                                                                  \
    size_type name(const wchar_t* s, size_type pos, size_type n) const                                                 \
    {                                                                                                                  \
        return _storage.name(ConvertWideStringToMultiByteString(s, n), pos);                                           \
    }                                                                                                                  \
    size_type name(const wchar_t* s, size_type pos = defpos) const                                                     \
    {                                                                                                                  \
        return _storage.name(W(s), pos);                                                                               \
    }                                                                                                                  \
    size_type name(wchar_t c, size_type pos = defpos) const                                                            \
    {                                                                                                                  \
        return _storage.name(W(c), pos);                                                                               \
    }

    // Each search returns a byte position, or npos. Wide needles are converted first, so they
    // match the UTF-8 bytes of the same characters. For find_first_of and its relatives a
    // converted needle is a set of bytes, so a multi-byte character matches any one of its bytes.
    XSTRING_SEARCH_FAMILY(find, 0)
    XSTRING_SEARCH_FAMILY(rfind, npos)
    XSTRING_SEARCH_FAMILY(find_first_of, 0)
    XSTRING_SEARCH_FAMILY(find_first_not_of, 0)
    XSTRING_SEARCH_FAMILY(find_last_not_of, npos)
    XSTRING_SEARCH_FAMILY(find_last_of, npos)
#undef XSTRING_SEARCH_FAMILY
    size_type find(char c, size_type pos = 0) const noexcept
    {
        // Searches for the single byte c without any conversion.
        return _storage.find(c, pos);
    }
    size_type rfind(char c, size_type pos = npos) const noexcept
    {
        // With the default npos the search starts from the last byte; a match must begin at or
        // before pos.
        return _storage.rfind(c, pos);
    }
    size_type find_first_of(char c, size_type pos = 0) const noexcept
    {
        return _storage.find_first_of(c, pos);
    }
    size_type find_first_not_of(char c, size_type pos = 0) const noexcept
    {
        // Position of the first byte from pos on that differs from c, or npos if every such byte
        // is c.
        return _storage.find_first_not_of(c, pos);
    }
    size_type find_last_not_of(char c, size_type pos = npos) const noexcept
    {
        // For example, "ab  " with ' ' gives 1, the position of 'b'.
        return _storage.find_last_not_of(c, pos);
    }
    size_type find_last_of(char c, size_type pos = npos) const noexcept
    {
        return _storage.find_last_of(c, pos);
    }

    // compare
    int compare(const XString& s) const noexcept
    {
        // Byte-wise comparison giving negative, zero or positive, as std::string::compare does.
        return _storage.compare(s._storage);
    }
    int compare(const std::string& s) const noexcept
    {
        return _storage.compare(s);
    }
    int compare(const char* s) const
    {
        return _storage.compare(s);
    }
    int compare(const wchar_t* s) const
    {
        // Compares against the UTF-8 bytes of s.
        return _storage.compare(W(s));
    }
    int compare(size_type pos, size_type n, const XString& s) const
    {
        // Compares up to n bytes starting at pos with all of s. A pos past size() throws
        // std::out_of_range.
        return _storage.compare(pos, n, s._storage);
    }
    int compare(size_type pos, size_type n, const std::string& s) const
    {
        return _storage.compare(pos, n, s);
    }
    int compare(size_type pos, size_type n, const char* s) const
    {
        return _storage.compare(pos, n, s);
    }
    int compare(size_type pos, size_type n, const wchar_t* s) const
    {
        return _storage.compare(pos, n, W(s));
    }
    int compare(size_type pos, size_type n, const XString& s, size_type pos2, size_type m) const
    {
        return _storage.compare(pos, n, s._storage, pos2, m);
    }
    int compare(size_type pos, size_type n, const std::string& s, size_type pos2, size_type m) const
    {
        return _storage.compare(pos, n, s, pos2, m);
    }
    int compare(size_type pos, size_type n, const char* s, size_type m) const
    {
        return _storage.compare(pos, n, s, m);
    }
    int compare(size_type pos, size_type n, const wchar_t* s, size_type m) const
    {
        // m counts wide characters of s, converted before comparing, so the compared byte length
        // can be larger than m.
        return _storage.compare(pos, n, ConvertWideStringToMultiByteString(s, m));
    }

    XString substr(size_type pos = 0, size_type n = npos) const
    {
        // A new XString holding up to n bytes from pos; the source is not changed.
        return XString(_storage.substr(pos, n));
    }

    // Iterators
    iterator begin() noexcept
    {
        return _storage.begin();
    }
    const_iterator begin() const noexcept
    {
        return _storage.begin();
    }
    iterator end() noexcept
    {
        return _storage.end();
    }
    const_iterator end() const noexcept
    {
        return _storage.end();
    }
    reverse_iterator rbegin() noexcept
    {
        return _storage.rbegin();
    }
    const_reverse_iterator rbegin() const noexcept
    {
        return _storage.rbegin();
    }
    reverse_iterator rend() noexcept
    {
        return _storage.rend();
    }
    const_reverse_iterator rend() const noexcept
    {
        return _storage.rend();
    }

    // Size and storage
    size_type size() const noexcept
    {
        // A byte count; for UTF-8 content it can exceed the number of characters.
        return _storage.size();
    }
    size_type length() const noexcept
    {
        return _storage.length();
    }
    size_type max_size() const noexcept
    {
        return _storage.max_size();
    }
    void resize(size_type n, char c)
    {
        // Growing pads with c. Shrinking cuts at a byte and can split a multi-byte character.
        _storage.resize(n, c);
    }
    void resize(size_type n)
    {
        // Growing pads with zero bytes.
        _storage.resize(n);
    }
    size_type capacity() const noexcept
    {
        return _storage.capacity();
    }
    void reserve(size_type n)
    {
        _storage.reserve(n);
    }
    void clear() noexcept
    {
        _storage.clear();
    }
    bool empty() const noexcept
    {
        return _storage.empty();
    }
    void swap(XString& other) noexcept
    {
        // Exchanges storage with another XString without copying bytes.
        _storage.swap(other._storage);
    }
    void swap(std::string& other) noexcept
    {
        // Exchanges storage directly with a plain std::string.
        _storage.swap(other);
    }

    // Element access
    char& operator[](size_type i)
    {
        // No bounds check. Reading at i == size() gives the terminating zero.
        return _storage[i];
    }
    const char& operator[](size_type i) const
    {
        return _storage[i];
    }
    char& at(size_type i)
    {
        // Bounds-checked: an i at or past size() throws std::out_of_range.
        return _storage.at(i);
    }
    const char& at(size_type i) const
    {
        return _storage.at(i);
    }

    // Operations of its own
    X_SYS bool Contains(const XString& s) const;
    X_SYS bool Contains(const char* s) const;
    X_SYS bool Contains(const wchar_t* s) const;

    // Splits at every non-overlapping occurrence of the delimiter, found from the left,
    // and keeps only the non-empty pieces. An empty delimiter does not split: the result
    // is the whole string as one piece (none when the string is empty).
    X_SYS void Split(char delim, std::vector<XString>& out) const;
    X_SYS void Split(wchar_t delim, std::vector<XString>& out) const;
    X_SYS void Split(const XString& delim, std::vector<XString>& out) const;
    X_SYS void Split(const char* delim, std::vector<XString>& out) const;
    X_SYS void Split(const wchar_t* delim, std::vector<XString>& out) const;
    X_SYS std::vector<XString> Split(char delim) const;
    X_SYS std::vector<XString> Split(const XString& delim) const;
    X_SYS std::vector<XString> Split(const char* delim) const;
    X_SYS std::vector<XString> Split(wchar_t delim) const;
    X_SYS std::vector<XString> Split(const wchar_t* delim) const;

    // A copy without any occurrence of the argument (an empty argument removes nothing).
    X_SYS XString EraseAll(char c) const;
    X_SYS XString EraseAll(wchar_t c) const;
    X_SYS XString EraseAll(const XString& s) const;
    X_SYS XString& EraseAllInPlace(char c);
    X_SYS XString& EraseAllInPlace(wchar_t c);
    X_SYS XString& EraseAllInPlace(const XString& s);

    X_SYS XString ReplaceAll(char from, char to) const;
    X_LIB XString ReplaceAll(const XString& from, const XString& to) const;
    X_LIB XString ReplaceAll(wchar_t from, wchar_t to) const;
    X_LIB XString& ReplaceAllInPlace(char from, char to);
    X_SYS XString& ReplaceAllInPlace(wchar_t from, wchar_t to);
    X_SYS XString& ReplaceAllInPlace(const XString& from, const XString& to);

    // RFC 3986: unreserved characters stay, every other byte becomes %XX.
    X_LIB XString URIEncode() const;
    // %XX (either case) becomes its byte; a % not followed by two hex digits stays.
    X_LIB XString URIDecode() const;
    X_SYS XString& URIEncodeInPlace();
    X_SYS XString& URIDecodeInPlace();

    // RFC 4648 Base64 with padding. FromBase64 gives null for anything that is not
    // valid Base64 (characters outside the alphabet, misplaced or missing padding,
    // whitespace); an empty text decodes to an empty buffer.
    X_LIB XIRef<XMemory> FromBase64() const;
    X_LIB static XString Base64Encode(const void* data, size_t length);

    // printf formatting; "%I64d", "%I64u", "%I64x" read a 64-bit argument.
    X_LIB static XString Format(const char* format, ...);
    X_LIB static XString Format(const char* format, va_list args);
    X_SYS static XString FromDouble(double x);
    // True exactly for tab, line feed, carriage return and space.
    X_SYS static bool IsSpace(char c);

    // UTF-8 conversions (UTF-16 when wchar_t is 16 bits wide). Malformed input becomes
    // U+FFFD. The counted form converts the first `count` wide characters.
    X_LIB static std::string ConvertWideStringToMultiByteString(const wchar_t* text);
    X_LIB static std::string ConvertWideStringToMultiByteString(const wchar_t* text, size_t count);
    X_LIB static std::wstring ConvertMultiByteStringToWideString(const std::string& text);

private:
    // Converts a zero-terminated wide text to UTF-8. Every uncounted wide overload above goes
    // through this or the single-character form below.
    static std::string W(const wchar_t* s)
    {
        return ConvertWideStringToMultiByteString(s);
    }
    static std::string W(wchar_t c)
    {
        // The character is placed in a zero-terminated two-element array so the zero-terminated
        // conversion can take it. A zero c therefore starts with the terminator.
        const wchar_t one[2] = {c, L'\0'};
        return ConvertWideStringToMultiByteString(one);
    }
    static std::string Repeat(const std::string& bytes, size_type count)
    {
        std::string out;
        // Reserves the full size once; for example, 3 bytes repeated 4 times reserves 12.
        out.reserve(bytes.size() * count);
        for (size_type i = 0; i < count; ++i)
            out += bytes;
        return out;
    }

    // The only data member; every operation above acts on it.
    std::string _storage;
};

// Concatenation
inline XString operator+(const XString& a, const XString& b)
{
    // Joins the wrapped strings and wraps the result. The explicit conversion picks the const
    // std::string& operator instead of the non-const one.
    return XString(a.operator const std::string&() + b.operator const std::string&());
}
inline XString operator+(const XString& a, const std::string& b)
{
    return XString(a.operator const std::string&() + b);
}
inline XString operator+(const std::string& a, const XString& b)
{
    return XString(a + b.operator const std::string&());
}
inline XString operator+(const XString& a, const char* b)
{
    return XString(a.operator const std::string&() + b);
}
inline XString operator+(const char* a, const XString& b)
{
    // a must be zero-terminated.
    return XString(a + b.operator const std::string&());
}
inline XString operator+(char a, const XString& b)
{
    // Puts the single byte a in front of b.
    return XString(a + b.operator const std::string&());
}
inline XString operator+(const XString& a, char b)
{
    return XString(a.operator const std::string&() + b);
}
inline XString operator+(const wchar_t* a, const XString& b)
{
    // The wide operand becomes UTF-8 first and is then joined to b byte by byte.
    return XString(a) + b;
}
inline XString operator+(wchar_t a, const XString& b)
{
    return XString(a) + b;
}

// Comparisons, by byte value as std::string compares.
#define XSTRING_COMPARISON(op)                                                                                         \
    inline bool operator op(const XString& a, const XString& b)                                                        \
    {                                                                                                                  \
        return a.compare(b) op 0;                                                                                      \
    }                                                                                                                  \
    inline bool operator op(const XString& a, const std::string& b)                                                    \
    {                                                                                                                  \
        return a.compare(b) op 0;                                                                                      \
    }                                                                                                                  \
    inline bool operator op(const std::string& a, const XString& b)                                                    \
    {                                                                                                                  \
        return 0 op b.compare(a);                                                                                      \
    }                                                                                                                  \
    inline bool operator op(const XString& a, const char* b)                                                           \
    {                                                                                                                  \
        return a.compare(b) op 0;                                                                                      \
    }                                                                                                                  \
    inline bool operator op(const char* a, const XString& b)                                                           \
    {                                                                                                                  \
        return 0 op b.compare(a);                                                                                      \
    }                                                                                                                  \
    inline bool operator op(const wchar_t* a, const XString& b)                                                        \
    {                                                                                                                  \
        return 0 op b.compare(a);                                                                                      \
    }

// The forms with std::string, const char* or wide text on the left swap the operands and compare 0
// against b.compare(a). For example, "a" < XString("b") becomes 0 < "b".compare("a"), which is
// positive, so the result is true.
XSTRING_COMPARISON(==)
XSTRING_COMPARISON(!=)
XSTRING_COMPARISON(<)
XSTRING_COMPARISON(>)
XSTRING_COMPARISON(<=)
XSTRING_COMPARISON(>=)
#undef XSTRING_COMPARISON

METASCOPE_API std::ostream& operator<<(std::ostream& os, const XString& s);
METASCOPE_API std::istream& operator>>(std::istream& is, XString& s);

} // namespace Bedrock

#endif
