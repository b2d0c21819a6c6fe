/*
 * Tests XString, a byte string whose wide-character overloads convert to UTF-8 before doing the
 * byte operation. The cases cover splitting, searching, erasing and replacing, ordering by
 * unsigned byte value, wide conversion both ways, URI and Base64 coding, and formatting. Null
 * pointer arguments must throw an XException and log exactly one record, which LogCapture
 * collects.
 */
#include <Bedrock/XMemory.h>
#include <Bedrock/XString.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"

using Bedrock::XException;
using Bedrock::XString;

namespace
{

// Converts to std::string so that EXPECT_EQ compares and prints the pieces as ordinary strings.
std::vector<std::string> Plain(const std::vector<XString>& pieces)
{
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

} // namespace

TEST(XStringTest, SplitDropsEmptyPiecesAndDoesNotOverlap)
{
    struct Case
    {
        const char* text;
        const char* delim;
        std::vector<std::string> pieces;
    };
    // Matches are found left to right and never overlap. In "aaa" split by "aa", the match at 0
    // takes two bytes and leaves "a". Empty pieces, whether between adjacent delimiters or at
    // either end, are dropped.
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {",a,", ",", {"a"}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {",,,", ",", {}},
        {"xabyabab", "ab", {"x", "y"}},
        {"aaa", "aa", {"a"}},
        {"abc", "", {"abc"}}, // an empty delimiter does not split
        {"", "", {}},
    };
    // Each case runs through the const char*, XString and output-vector overloads, and through the
    // single-char overload when the delimiter is one byte.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " / " + c.delim);
        const XString text(c.text);
        EXPECT_EQ(Plain(text.Split(c.delim)), c.pieces);
        EXPECT_EQ(Plain(text.Split(XString(c.delim))), c.pieces);
        // Prefilled so the check shows that the output vector is cleared rather than appended to.
        std::vector<XString> out{XString("stale")};
        text.Split(c.delim, out);
        EXPECT_EQ(Plain(out), c.pieces);
        if (std::string(c.delim).size() == 1)
        {
            EXPECT_EQ(Plain(text.Split(c.delim[0])), c.pieces);
        }
    }
}

TEST(XStringTest, WideDelimitersSplitByTheirUtf8Bytes)
{
    const XString text(L"x\u00e9y\u00e9\u00e9z"); // é is two bytes in UTF-8
    // The wide delimiter becomes its two UTF-8 bytes. The two adjacent é leave an empty piece
    // between them, which is dropped.
    EXPECT_EQ(Plain(text.Split(L'\u00e9')), (std::vector<std::string>{"x", "y", "z"}));
    // The two-character delimiter matches in only one place, so the text after it stays whole.
    EXPECT_EQ(Plain(text.Split(L"\u00e9y")), (std::vector<std::string>{"x", "\xc3\xa9\xc3\xa9z"}));
}

TEST(XStringTest, NullArgumentsAreLoggedPlainThrows)
{
    struct Case
    {
        const char* expected;
        void (*call)(const XString&);
    };
    // Each case names one overload. The Split overloads share one message, while the char and wide
    // Contains messages differ.
    const Case cases[] = {
        {"NULL string passed to XString::Contains().",
         [](const XString& s) { (void)s.Contains(static_cast<const char*>(nullptr)); }},
        {"NULL string passed to XString::Contains(const wchar_t* wcstr).",
         [](const XString& s) { (void)s.Contains(static_cast<const wchar_t*>(nullptr)); }},
        {"NULL string passed to XString::Split().",
         [](const XString& s) { (void)s.Split(static_cast<const char*>(nullptr)); }},
        {"NULL string passed to XString::Split().",
         [](const XString& s) { (void)s.Split(static_cast<const wchar_t*>(nullptr)); }},
        {"NULL string passed to XString::Split().",
         [](const XString& s)
         {
             std::vector<XString> out;
             s.Split(static_cast<const char*>(nullptr), out);
         }},
        {"NULL string passed to XString::Split().",
         [](const XString& s)
         {
             std::vector<XString> out;
             s.Split(static_cast<const wchar_t*>(nullptr), out);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        LogCapture log;
        try
        {
            c.call(XString("text"));
            ADD_FAILURE() << "no throw";
        }
        catch (const XException& e)
        {
            EXPECT_STREQ(e.GetMsg(), c.expected);
        }
        // Unlike the QueryInterface throw, each of these writes exactly one record, at level 4.
        const auto messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].level, 4);
        // rfind from position 0 checks that the record starts with this prefix. The location after
        // "At: " varies.
        EXPECT_EQ(messages[0].text.rfind(std::string("Exception thrown. Msg: \"") + c.expected + "\", At: ", 0), 0u);
    }
}

TEST(XStringTest, ContainsEraseAllAndReplaceAll)
{
    // An empty needle is found even in an empty string.
    EXPECT_TRUE(XString("").Contains(""));
    EXPECT_TRUE(XString("abc").Contains(XString()));
    EXPECT_TRUE(XString("abc").Contains(L"bc"));
    EXPECT_FALSE(XString("abc").Contains("cb"));

    EXPECT_EQ(XString("banana").EraseAll('a'), "bnn");
    // Erasing never overlaps, so only one "aa" is removed from "aaa".
    EXPECT_EQ(XString("aaa").EraseAll(XString("aa")), "a");
    EXPECT_EQ(XString("caf\xc3\xa9!").EraseAll(L'\u00e9'), "caf!");
    EXPECT_EQ(XString("abc").EraseAll(XString()), "abc");
    XString s("a-b-c");
    // The in-place variants return the same object, so calls can be chained.
    EXPECT_EQ(&s.EraseAllInPlace('-'), &s);
    EXPECT_EQ(s, "abc");

    EXPECT_EQ(XString("a.b.c").ReplaceAll('.', '/'), "a/b/c");
    EXPECT_EQ(XString("aXbXXc").ReplaceAll(XString("X"), XString("--")), "a--b----c");
    // Replaced text is not scanned again: "aaaa" holds two matches of "aa", and each becomes "a".
    EXPECT_EQ(XString("aaaa").ReplaceAll(XString("aa"), XString("a")), "aa");
    // An empty pattern changes nothing rather than matching between every byte.
    EXPECT_EQ(XString("abc").ReplaceAll(XString(""), XString("z")), "abc");
    XString t("x\xc3\xa9y");
    t.ReplaceAllInPlace(L'\u00e9', L'e');
    EXPECT_EQ(t, "xey");
}

TEST(XStringTest, ComparesByByteValue)
{
    // Comparison is by unsigned byte value, which is why "\xe9" sorts after "\x7f".
    EXPECT_LT(XString("a"), XString("b"));
    EXPECT_FALSE(XString("b") < XString("ab"));
    EXPECT_LT(XString("ab"), "abc"); // a proper prefix orders first
    EXPECT_GT(XString("\xe9"), XString("\x7f"));
    EXPECT_GT(XString("\xe9"), std::string("z"));
    // The operators also accept std::string, C strings and wide strings on either side.
    EXPECT_TRUE(std::string("a") < XString("b"));
    EXPECT_TRUE("a" <= XString("a"));
    EXPECT_TRUE(L"\u00e9" == XString("\xc3\xa9"));
    EXPECT_TRUE(XString("x") != "y");
    EXPECT_TRUE(XString("b") >= std::string("a"));
}

TEST(XStringTest, WideOverloadsConvertBeforeTheByteOperation)
{
    XString s;
    s.push_back(L'\u20ac'); // three bytes
    EXPECT_EQ(s, "\xe2\x82\xac");
    s += L"x";
    s.append(L'\U0001F600'); // four bytes, a surrogate pair where wchar_t is 16 bits
    EXPECT_EQ(s, "\xe2\x82\xacx\xf0\x9f\x98\x80");
    // Positions are byte offsets. x follows the three bytes of the first character, so it is found
    // at 3.
    EXPECT_EQ(s.find(L'x'), 3u);
    EXPECT_EQ(s.find(L"xyz", 0, 1), 3u); // only the first wide character counts
    EXPECT_EQ(s.find(L'q'), std::string::npos);
    EXPECT_EQ(s.rfind(L"\u20ac"), 0u);

    XString r("abcd");
    // Replaces bytes 1 and 2 with two copies of the wide character's UTF-8 bytes.
    r.replace(1, 2, 2, L'\u00e9');
    EXPECT_EQ(r, "a\xc3\xa9\xc3\xa9"
                 "d");
    XString i("ad");
    // insert returns an iterator to the first inserted byte, here offset 1.
    auto it = i.insert(i.begin() + 1, L'\u00e9');
    EXPECT_EQ(it - i.begin(), 1);
    EXPECT_EQ(i, "a\xc3\xa9"
                 "d");
    // The count counts wide characters, so "ab" is compared with the first two bytes and matches.
    EXPECT_EQ(XString("abc").compare(0, 2, L"abz", 2), 0);
    // The count takes one wide character, stored as its two bytes.
    EXPECT_EQ(XString(L"\u00e9t\u00e9", 1), "\xc3\xa9");
}

TEST(XStringTest, WideConversionsRoundTrip)
{
    const std::wstring wide = L"plain \u00e9\u4e2d\U0001F600";
    const XString bytes(wide.c_str());
    EXPECT_EQ(bytes, "plain \xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    // Converting back yields the original wide string, including the character beyond 16 bits.
    EXPECT_EQ(bytes.get_wide_string(), wide);

    // Conversion stops at the first zero byte.
    const XString embedded(std::string("ab\0c", 4));
    EXPECT_EQ(embedded.get_wide_string(), L"ab");

    // Broken UTF-8 becomes U+FFFD, one per broken sequence.
    EXPECT_EQ(XString::ConvertMultiByteStringToWideString("a\xff"
                                                          "b\xe2\x82"),
              L"a\ufffdb\ufffd");
    EXPECT_EQ(XString::ConvertMultiByteStringToWideString("\xed\xa0\x80"), L"\ufffd"); // encoded surrogate
}

TEST(XStringTest, UriCoding)
{
    // Letters, digits and ~_.- pass through. Every other byte becomes % followed by two uppercase
    // hex digits.
    EXPECT_EQ(XString("a b/c?d=e&f~_.-").URIEncode(), "a%20b%2Fc%3Fd%3De%26f~_.-");
    EXPECT_EQ(XString("\xc3\xa9").URIEncode(), "%C3%A9");
    // Decoding accepts lowercase hex. A % not followed by two hex digits is left as written.
    EXPECT_EQ(XString("a%20b%2fc%zz%4").URIDecode(), "a b/c%zz%4");
    XString s("x y");
    // The in-place versions return the changed string, so encoding and then decoding restores it.
    EXPECT_EQ(s.URIEncodeInPlace(), "x%20y");
    EXPECT_EQ(s.URIDecodeInPlace(), "x y");
}

TEST(XStringTest, Base64RoundTripsAndRejectsWhatIsNotBase64)
{
    const std::string samples[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)};
    // Paired by index with samples. Padding fills out the last group of four.
    const char* encoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy", "AP8Q"};
    for (size_t i = 0; i < std::size(samples); ++i)
    {
        SCOPED_TRACE(encoded[i]);
        // Encoding takes a pointer and a length, so the sample with an embedded zero is encoded
        // whole.
        EXPECT_EQ(XString::Base64Encode(samples[i].data(), samples[i].size()), encoded[i]);
        // FromBase64 returns an XMemory holder that is valid on success. The decoded bytes are
        // read back through its begin and end.
        auto decoded = XString(encoded[i]).FromBase64();
        ASSERT_TRUE(decoded.IsValid());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), samples[i]);
    }
    // These are rejected, each giving an empty holder: lengths that are not a multiple of four,
    // too much padding, padding before the end, whitespace, and characters outside the alphabet.
    for (const char* bad :
         {"Zg=", "Zg", "Z===", "====", "Zm9v=", "Zm9v YmFy", "Zm9v\nYmFy", "Zg==Zg==", "Zm$v", "=Zm9"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(XString(bad).FromBase64().IsValid());
    }
}

TEST(XStringTest, FormattingAndSmallHelpers)
{
    // Fixed notation with six decimal places, keeping the sign.
    EXPECT_EQ(XString::FromDouble(-0.125), "-0.125000");
    EXPECT_EQ(XString::FromDouble(2.5), "2.500000");
    // The %I64 length modifier works for signed, unsigned and hex output, with a width. %% emits a
    // plain %, so the I64d after it stays literal.
    EXPECT_EQ(XString::Format("%I64d|%5I64u|%I64x|%%I64d", -9000000000LL, 7ULL, 255ULL), "-9000000000|    7|ff|%I64d");
    // A 300-character argument comes through whole.
    EXPECT_EQ(XString::Format("%s", std::string(300, 'x').c_str()).size(), 300u);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(XString::IsSpace(static_cast<char>(c)), c == 9 || c == 10 || c == 13 || c == 32) << c;

    std::istringstream in("word rest");
    XString w;
    in >> w;
    // Extraction stops at whitespace, as with std::string, and insertion writes the bytes back.
    std::ostringstream out;
    out << w;
    EXPECT_EQ(out.str(), "word");
    EXPECT_EQ(XString("hello").substr(1, 3), "ell");
    EXPECT_EQ(XString(3, 'z') + 'y', "zzzy");
    EXPECT_EQ(L"\u00e9" + XString("!"), "\xc3\xa9!");
}
