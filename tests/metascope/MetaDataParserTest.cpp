/*
 * Exercises MetaDataParser by building frames with the FrameWriter and TestFrames helpers, passing
 * them to SetData, and checking what the parser then exposes: section flags, raw and decoded
 * payloads, timestamps, security text and media info. The local helpers assemble "VMTO" containers
 * and "VMTA" security sections by hand, so each length, id and escape byte can be set to the exact
 * value a test needs. ExpectThrow pairs every rejected frame with its exact exception message and
 * the level-4 log line left by the throw. Several tests reuse one parser across SetData calls to
 * pin down what survives a failure or a later frame and what only Clear removes.
 */
#include <MetaScope/MetaDataParser.h>
#include <MetaScope/MetaScopeException.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrameWriter.h"
#include "LogCapture.h"
#include "TestFrames.h"

using namespace MetaScope;
using FrameWriter::Append;
using FrameWriter::AppendBE16;
using FrameWriter::AppendBE32;
using FrameWriter::Bytes;

namespace
{

// Offsets of -60 and 0; TimestampWithAndWithoutOffsets reads the -60 back as 4294967236, its
// unsigned 32-bit form.
const Bytes kTimestamp = FrameWriter::TimestampPayload(1700000000, 123456, -60, 0);
// A 3 by 3 grid whose flags true, false, false, true pack low bit first into 1 + 8, so the first
// bitmask byte reads back as 0x09.
const Bytes kMotion = FrameWriter::MotionPayload(3, 3, {true, false, false, true});

// A container with an already escaped body and a chosen length field.
Bytes RawContainer(const Bytes& escapedBody, int32_t encodedLength)
{
    // The tag is followed by a big-endian 32-bit length; a negative encodedLength is written in
    // two's complement, and the "-5" case shows the parser reads the field as signed.
    Bytes out{'V', 'M', 'T', 'O'};
    AppendBE32(out, static_cast<uint32_t>(encodedLength));
    Append(out, escapedBody);
    return out;
}

Bytes RawContainer(const Bytes& escapedBody)
{
    // The field holds 512 plus the body length: 511 is rejected as "not encoded", and 512 + 8 is
    // reported as a data length of 8, so this default declares exactly the escaped body size.
    return RawContainer(escapedBody, static_cast<int32_t>(escapedBody.size() + 512));
}

// Id and payload size as big-endian 32-bit words, then the payload, with the whole record zero-run
// escaped so it can go straight into a container body.
Bytes Record(uint32_t id, const Bytes& payload)
{
    Bytes out;
    AppendBE32(out, id);
    AppendBE32(out, static_cast<uint32_t>(payload.size()));
    Append(out, payload);
    return FrameWriter::EscapeZeroRuns(out);
}

// Layout: "VMTA", six filler bytes, a big-endian 16-bit id, a 16-bit text length (negative values
// kept as two's complement), then the text with no terminator.
Bytes Security(uint16_t id, int16_t textLength, const std::string& text)
{
    Bytes out{'V', 'M', 'T', 'A', 1, 2, 3, 4, 5, 6};
    AppendBE16(out, id);
    AppendBE16(out, static_cast<uint16_t>(textLength));
    Append(out, text);
    return out;
}

// Id 650 with the text's true length; IgnoresSecuritySectionsSilently shows that a section with id
// 651 is skipped.
Bytes Security(const std::string& text)
{
    return Security(650, static_cast<int16_t>(text.size()), text);
}

// An invalid reference becomes "<null>", so a missing payload shows up as a failed string
// comparison and is never dereferenced.
std::string Str(const Bedrock::XIRef<Bedrock::XMemory>& m)
{
    return m ? std::string(m->begin(), m->end()) : std::string("<null>");
}

void SetFrame(MetaDataParser& parser, const Bytes& frame)
{
    // An empty Bytes gives a length of 0, which the first rejection case relies on.
    parser.SetData(frame.data(), static_cast<unsigned int>(frame.size()));
}

// SetData must throw MetaScopeException with `message`, logged as a typed throw.
void ExpectThrow(const Bytes& frame, const std::string& message)
{
    // The capture is in place before SetData runs, so it holds the log line written by the throw.
    LogCapture log;
    MetaDataParser parser;
    try
    {
        SetFrame(parser, frame);
        // Reached only if SetData returned; an exception of any other type is not caught here and
        // fails the test.
        ADD_FAILURE() << "no throw, expected: " << message;
    }
    catch (const MetaScopeException& e)
    {
        EXPECT_EQ(std::string(e.GetMsg()), message);
        EXPECT_STREQ(e.GetTypeName(), "MetaScopeException");
        const auto messages = log.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().level, 4);
        // rfind with position 0 is a starts-with test: the log line must begin with the quoted
        // message, and anything after it is allowed.
        EXPECT_EQ(messages.back().text.rfind("MetaScopeException thrown. Msg: \"" + message + "\"", 0), 0u);
    }
}

// Only the text of each captured record is kept, in log order, so a test can compare the whole log
// with one vector.
std::vector<std::string> Texts(const LogCapture& log)
{
    std::vector<std::string> out;
    for (const auto& r : log.Messages())
        out.push_back(r.text);
    return out;
}

} // namespace

TEST(MetaDataParserTest, RejectsFramesThatCannotBeParsed)
{
    // Empty input, three bytes, and eight bytes with no start code each give a different message.
    ExpectThrow(Bytes{}, "MetaDataParser: The buffer set on the metadata parser was either NULL or the length was 0");
    ExpectThrow(Bytes{0, 0, 1}, "MetaDataParser: Buffer was too small");
    ExpectThrow(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, "MetaDataParser: Not valid H.264 or MPEG-4 data.");

    MetaDataParser parser;
    LogCapture log;
    // A null pointer with a nonzero length is also rejected; the capture absorbs the log line that
    // the throw writes.
    EXPECT_THROW(parser.SetData(nullptr, 10), MetaScopeException);
}

TEST(MetaDataParserTest, FindsSectionsInH264AndMpeg4UserData)
{
    // The unknown id 999 sits between known sections, and the later motion and timestamp sections
    // are still found.
    const Bytes container = FrameWriter::Container({{FrameWriter::kDrawingSection, {5, 6, 7, 8, 9}},
                                                    {999, {1, 2, 3}},
                                                    {FrameWriter::kMotionSection, kMotion},
                                                    {FrameWriter::kTimestampSection, kTimestamp}});
    // The same container is carried in an H.264 SEI and in MPEG-4 user data, and both must give
    // the same results.
    for (const Bytes& frame : {TestFrames::H264WithUserData(container), TestFrames::Mpeg4WithUserData(container)})
    {
        MetaDataParser parser;
        SetFrame(parser, frame);
        EXPECT_TRUE(parser.HasTimestamp());
        EXPECT_TRUE(parser.HasMotionData());
        EXPECT_TRUE(parser.HasDrawingPrimitives());
        EXPECT_FALSE(parser.HasSignature());
        EXPECT_EQ(Str(parser.GetDrawingDataRaw()), std::string("\5\6\7\x8\x9"));
        auto motion = parser.GetMotionData();
        ASSERT_TRUE(motion.IsValid());
        EXPECT_EQ(motion->Columns(), 3);
        // The flags true, false, false, true in kMotion set bits 0 and 3: 0x01 + 0x08 = 0x09.
        EXPECT_EQ(motion->Bitmask()[0], 0x09);
        EXPECT_TRUE(parser.GetDrawingData().IsValid());
        // Four sections arrive in one user data block, and media info counts the block once.
        EXPECT_EQ(parser.GetMediaInfo().GetUserData().size(), 1u);
    }
}

TEST(MetaDataParserTest, DecodesZeroRunEscapedBodies)
{
    // Section 1460 with a 4-byte payload, header escaped; then the escaped payload bytes.
    const Bytes header{0x00, 0x02, 0x05, 0xB4, 0x00, 0x03, 0x04};
    struct Case
    {
        const char* name;
        Bytes escapedPayload;
        Bytes decodedPayload;
    };
    // The header decodes as 00 00 05 B4 00 00 00 04, giving id 0x5B4 = 1460 and length 4. A zero
    // followed by a count n writes n zeros, so a count of 0 writes none. A zero at the very end,
    // with no count after it, is copied as a single zero.
    const Case cases[] = {
        {"run of three", {0x41, 0x00, 0x03}, {0x41, 0, 0, 0}},
        {"run of zero writes nothing", {0x41, 0x00, 0x00, 0x42, 0x43, 0x44}, {0x41, 0x42, 0x43, 0x44}},
        {"final lone zero", {0x41, 0x42, 0x43, 0x00}, {0x41, 0x42, 0x43, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes body = header;
        Append(body, c.escapedPayload);
        MetaDataParser parser;
        // The default length field matches the escaped body size plus 512, not the decoded size.
        SetFrame(parser, TestFrames::Mpeg4WithUserData(RawContainer(body)));
        EXPECT_EQ(Str(parser.GetDrawingDataRaw()), std::string(c.decodedPayload.begin(), c.decodedPayload.end()));
    }
}

TEST(MetaDataParserTest, ContainerErrorsCarryTheirValues)
{
    const Bytes record = Record(640, kTimestamp);
    struct Case
    {
        Bytes block;
        std::string message;
    };
    // Traces: {1,0,0,2,0,0,3,0,0} decodes to 1,2,3, three bytes, too few for the 8-byte id and
    // length. {1,1,1,1,0,3,5,9,9} decodes to id 0x01010101 and length 5 with two payload bytes, so
    // the record would need to end at 8 + 5 = 13 in a 10-byte decoded buffer. "Buffer was too
    // small 8" counts the bytes from the tag to the end of the block. The frame boundary of
    // record.size() + 8 is the body plus the tag and length bytes.
    const Case cases[] = {
        {Bytes{'x', 'V', 'M', 'T', 'O', 0, 0, 2, 9}, "MetaDataParser: Buffer was too small 8"},
        {RawContainer(record, 511), "MetaDataParser: Length was not encoded 511"},
        {RawContainer(record, -5), "MetaDataParser: Length was not encoded -5"},
        {RawContainer(record, 512 + 8), "MetaDataParser: Invalid data length of 8"},
        {RawContainer(Bytes(70000, 1), 512 + 65536), "MetaDataParser: Invalid data length of 65536"},
        {RawContainer(record, 512 + 100),
         "MetaDataParser: Data length 100 larger than frame boundry " + std::to_string(record.size() + 8)},
        {RawContainer(Bytes{1, 0, 0, 2, 0, 0, 3, 0, 0}),
         "MetaDataParser: Remaining buffer length is too small to fit data id and data length 3"},
        {RawContainer(Bytes(10, 0)), // only empty runs: nothing decoded at all
         "MetaDataParser: Remaining buffer length is too small to fit data id and data length 0"},
        {RawContainer(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}), "MetaDataParser: Bad data"},
        {RawContainer(Bytes{1, 1, 1, 1, 0, 4, 9, 9, 9}), "MetaDataParser: Bad data"},
        {RawContainer(Bytes{1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 9}), "MetaDataParser: Bad data"},
        {RawContainer(Bytes{1, 1, 1, 1, 0, 3, 5, 9, 9}), "MetaDataParser: Would overrun buffer 13 10"},
        {Bytes{'V', 'M', 'T', 'A', 1, 2, 3, 4, 5, 6, 2, 0x8A, 0},
         "MetaDataParser: Could not parse security, buffer was too small 13"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // In an SEI, where emulation prevention keeps arbitrary bytes intact.
        ExpectThrow(TestFrames::H264WithUserData(c.block), c.message);
    }
}

TEST(MetaDataParserTest, SectionsStoredBeforeAFailureStay)
{
    // The three trailing bytes are too few for another 8-byte id and length, so parsing throws
    // after the timestamp record has been stored.
    Bytes body = Record(640, kTimestamp);
    Append(body, Bytes{7, 7, 7}); // cannot hold another record header
    MetaDataParser parser;
    LogCapture log;
    try
    {
        SetFrame(parser, TestFrames::Mpeg4WithUserData(RawContainer(body)));
        FAIL() << "no throw";
    }
    catch (const MetaScopeException& e)
    {
        EXPECT_STREQ(e.GetMsg(),
                     "MetaDataParser: Remaining buffer length is too small to fit data id and data length 3");
    }
    // The section decoded before the throw stays on the parser; only Clear removes it.
    EXPECT_TRUE(parser.HasTimestamp());
    parser.Clear();
    EXPECT_FALSE(parser.HasTimestamp());
}

TEST(MetaDataParserTest, LaterSectionsOfAnIdWinAndOldSectionsStayUntilClear)
{
    // Two containers back to back in one block, both carrying 640; the second is parsed later and
    // replaces the first.
    Bytes block = FrameWriter::Container({{640, FrameWriter::TimestampPayload(1, 0, 0, 0)}});
    Append(block, FrameWriter::Container({{640, FrameWriter::TimestampPayload(2, 0, 0, 0)}}));
    MetaDataParser parser;
    SetFrame(parser, TestFrames::H264WithUserData(block));
    timeval tv{};
    // Null outputs are skipped; only the seconds are checked, and they come from the later
    // section.
    parser.GetTimestamp(false, &tv, nullptr, nullptr, nullptr);
    EXPECT_EQ(tv.tv_sec, 2);

    // A new frame with no 640 section does not drop the timestamp stored from the previous
    // SetData.
    SetFrame(parser, TestFrames::H264WithUserData(FrameWriter::Container({{760, kMotion}})));
    EXPECT_TRUE(parser.HasTimestamp()) << "kept until Clear";
    EXPECT_TRUE(parser.HasMotionData());
}

TEST(MetaDataParserTest, TagsAreFoundAnywhereButNeedAByteAfterThem)
{
    MetaDataParser parser;
    // A tag at the very end of a block, with no byte after it, is passed over with no section and
    // no throw.
    SetFrame(parser, TestFrames::Mpeg4WithUserData(Bytes{'a', 'V', 'M', 'T', 'O'}));
    EXPECT_FALSE(parser.HasTimestamp());
    // One byte after the tag is enough to start parsing, which then fails with the 5 bytes counted
    // from the tag.
    ExpectThrow(TestFrames::Mpeg4WithUserData(Bytes{'V', 'M', 'T', 'O', 9}), "MetaDataParser: Buffer was too small 5");

    // A container inside a security text is found as well.
    Bytes text = Security("{HASH=SHA1;SIG=QUJD;}" + std::string(40, ' '));
    const Bytes inner = FrameWriter::Container({{760, kMotion}});
    ASSERT_LE(inner.size(), 40u);
    // The container overwrites the last 40 bytes of the text, after the closing brace, and is
    // still found by the tag search.
    std::copy(inner.begin(), inner.end(), text.end() - 40);
    SetFrame(parser, TestFrames::H264WithUserData(text));
    EXPECT_TRUE(parser.HasMotionData());
    EXPECT_TRUE(parser.HasSignature());
}

TEST(MetaDataParserTest, ReadsTheSecurityText)
{
    const std::string longValue(512, 'A');
    struct Case
    {
        const char* name;
        Bytes section;
        std::string hash;
        std::string sig;
    };
    // A value counts only when it is followed by a semicolon: a 512-byte value is dropped but a
    // 511-byte value is kept. An embedded NUL cuts the hash to "SH". The 16-bit text length field,
    // even when negative, does not bound how far the text is read.
    const Case cases[] = {
        {"plain", Security("{HASH=SHA1;SIG=QUJD;}"), "SHA1", "QUJD"},
        {"other keys around", Security("{UUID=1-2;ENC=NONE;SIG=eHl6;HASH=MD5;}"), "MD5", "eHl6"},
        {"missing key", Security("{HASH=SHA1;}"), "SHA1", ""},
        {"no semicolon after the value", Security("{HASH=SHA1;SIG=QUJD}"), "SHA1", ""},
        {"value of 512 bytes", Security("{HASH=SHA1;SIG=" + longValue + ";}"), "SHA1", ""},
        {"value of 511 bytes", Security("{HASH=SHA1;SIG=" + longValue.substr(1) + ";}"), "SHA1", longValue.substr(1)},
        {"NUL ends a value", Security(std::string("{HASH=SH\0A1;SIG=QUJD;}", 22)), "SH", "QUJD"},
        {"text length is not a limit", Security(650, 3, "{HASH=MD5;SIG=QUJD;}"), "MD5", "QUJD"},
        {"negative text length", Security(650, -3, "{HASH=MD5;SIG=QUJD;}"), "MD5", "QUJD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetaDataParser parser;
        SetFrame(parser, TestFrames::Mpeg4WithUserData(c.section));
        EXPECT_EQ(std::string(parser.GetHashName()), c.hash);
        EXPECT_EQ(std::string(parser.GetSignatureText()), c.sig);
        // HasSignature follows whether a signature text was kept, not whether a VMTA section was
        // seen.
        EXPECT_EQ(parser.HasSignature(), !c.sig.empty());
        parser.Clear();
        EXPECT_FALSE(parser.HasSignature());
        EXPECT_TRUE(parser.GetHashName().empty());
    }
}

TEST(MetaDataParserTest, IgnoresSecuritySectionsSilently)
{
    // Each of these leaves no signature and writes nothing to the log.
    const Bytes ignored[] = {
        Security(651, 21, "{HASH=SHA1;SIG=QUJD;}"),  // another id
        Security(650, 200, "{HASH=SHA1;SIG=QUJD;}"), // text runs past the block
        Security("HASH=SHA1;SIG=QUJD;"),             // no closing brace
    };
    for (const Bytes& section : ignored)
    {
        MetaDataParser parser;
        LogCapture log;
        SetFrame(parser, TestFrames::Mpeg4WithUserData(section));
        EXPECT_FALSE(parser.HasSignature());
        EXPECT_TRUE(log.Messages().empty());
    }
}

TEST(MetaDataParserTest, LogsASecondSecuritySectionAndOneInTheLastH264Unit)
{
    const Bytes section = Security("{HASH=SHA1;SIG=QUJD;}");
    {
        // Two VMTA sections in one block: one log line, and the second section's hash is the one
        // kept.
        Bytes twice = section;
        Append(twice, Security("{HASH=MD5;SIG=eHl6;}"));
        MetaDataParser parser;
        LogCapture log;
        SetFrame(parser, TestFrames::Mpeg4WithUserData(twice));
        EXPECT_EQ(Texts(log),
                  (std::vector<std::string>{
                      "Multiple VMTA sections in a single frame. MetaScope assumes that there's only one."}));
        EXPECT_EQ(std::string(parser.GetHashName()), "MD5");
    }
    {
        // A frame whose SEI carrying the section is the final NAL unit, after the IDR slice.
        Bytes frame = TestFrames::IdrSlice();
        Append(frame, FrameWriter::SeiUserDataUnit(section));
        MetaDataParser parser;
        LogCapture log;
        SetFrame(parser, frame);
        EXPECT_EQ(Texts(log), (std::vector<std::string>{"SEI unit with VMTA section is the last NAL unit in an H.264 "
                                                        "frame. MetaScope assumes that it's not."}));
        // That section is only logged, not read.
        EXPECT_FALSE(parser.HasSignature());
        for (const auto& r : log.Messages())
            EXPECT_EQ(r.level, 4);
    }
}

TEST(MetaDataParserTest, TimestampWithAndWithoutOffsets)
{
    struct Case
    {
        bool apply;
        int16_t a, b;
        long seconds;
    };
    // With apply set, the seconds gain (b - a) * 60. For -60, 0: +60 * 60 = +3600. For 30, 90: +60
    // * 60 = +3600. For 0, -120: -120 * 60 = -7200. Without apply the raw 1700000000 is returned.
    const Case cases[] = {
        {false, -60, 0, 1700000000},
        {true, -60, 0, 1700003600},
        {true, 30, 90, 1700003600},
        {true, 0, -120, 1699992800},
    };
    for (const Case& c : cases)
    {
        MetaDataParser parser;
        SetFrame(parser, TestFrames::H264WithUserData(FrameWriter::Container(
                             {{640, FrameWriter::TimestampPayload(1700000000, 999999, c.a, c.b)}})));
        timeval tv{};
        tm broken{};
        unsigned int outA = 1, outB = 1;
        // The fourth argument receives b and the fifth receives a; both come back bit for bit as
        // unsigned values of the signed 16-bit inputs.
        parser.GetTimestamp(c.apply, &tv, &broken, &outB, &outA);
        EXPECT_EQ(tv.tv_sec, c.seconds);
        EXPECT_EQ(tv.tv_usec, 999999);
        EXPECT_EQ(outA, static_cast<unsigned int>(static_cast<int>(c.a)));
        EXPECT_EQ(outB, static_cast<unsigned int>(static_cast<int>(c.b)));
        const time_t asTime = c.seconds;
        tm expected{};
        gmtime_r(&asTime, &expected);
        EXPECT_EQ(broken.tm_year, expected.tm_year);
        EXPECT_EQ(broken.tm_hour, expected.tm_hour);
        EXPECT_EQ(broken.tm_min, expected.tm_min);
        parser.GetTimestamp(c.apply, nullptr, nullptr, nullptr, nullptr); // every output optional
    }
    unsigned int minusSixty = 0;
    MetaDataParser parser;
    SetFrame(parser, TestFrames::H264WithUserData(FrameWriter::Container({{640, kTimestamp}})));
    parser.GetTimestamp(false, nullptr, nullptr, nullptr, &minusSixty);
    // -60 as unsigned 32-bit is 2^32 - 60 = 4294967236.
    EXPECT_EQ(minusSixty, 4294967236u);
}

TEST(MetaDataParserTest, TimestampWithoutAWholePayloadReadsAsZero)
{
    // A frame with no section, and an 11-byte 640 payload that does not hold a whole timestamp.
    for (const Bytes& frame :
         {TestFrames::IdrSlice(), TestFrames::H264WithUserData(FrameWriter::Container({{640, Bytes(11, 0x7F)}}))})
    {
        MetaDataParser parser;
        SetFrame(parser, frame);
        timeval tv{5, 5};
        tm broken{};
        broken.tm_year = 99;
        unsigned int a = 5, b = 5;
        parser.GetTimestamp(true, &tv, &broken, &b, &a);
        EXPECT_EQ(tv.tv_sec, 0);
        EXPECT_EQ(tv.tv_usec, 0);
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 0u);
        // Every output is overwritten with zero; the broken-down time is the epoch, year 70,
        // replacing the 99 set above.
        EXPECT_EQ(broken.tm_year, 70);
    }
}

TEST(MetaDataParserTest, RawPayloadsAreCopies)
{
    MetaDataParser parser;
    SetFrame(parser, TestFrames::H264WithUserData(FrameWriter::Container({{760, kMotion}})));
    // The raw getter returns a buffer that the test can change without affecting the parser.
    auto raw = parser.GetMotionDataRaw();
    ASSERT_TRUE(raw.IsValid());
    // Writing into the returned buffer leaves the parser's decoded bitmask at 0x09.
    raw->Index(2) = 0xFF;
    EXPECT_EQ(parser.GetMotionData()->Bitmask()[0], 0x09);
    // With no drawing section, both the raw and the decoded drawing getters return invalid
    // references.
    EXPECT_FALSE(parser.GetDrawingDataRaw().IsValid());
    EXPECT_FALSE(parser.GetDrawingData().IsValid());
}

TEST(MetaDataParserTest, AFailedMediaParseLeavesNoStaleDescription)
{
    MetaDataParser parser;
    SetFrame(parser, TestFrames::H264WithUserData(FrameWriter::Container({{760, kMotion}})));
    // The SEI carrying the container plus the slice it precedes gives two NAL units.
    EXPECT_EQ(parser.GetMediaInfo().GetNALUnits().size(), 2u);

    LogCapture log;
    Bytes withDelimiter = TestFrames::IdrSlice();
    // A unit with NAL type 9 and one payload byte after the IDR slice makes the H.264 parse fail.
    Append(withDelimiter, Bytes{0, 0, 0, 1, 0x09, 0xF0});
    SetFrame(parser, withDelimiter);
    // The failed parse is logged rather than thrown, and the description from the earlier frame is
    // cleared instead of kept.
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"Invalid H.264 header."}));
    EXPECT_TRUE(parser.GetMediaInfo().GetNALUnits().empty());
    EXPECT_EQ(parser.GetMediaInfo().GetMediaType(), MEDIA_PARSER::MEDIA_TYPE_NONE);

    // A buffer too small to parse throws and also leaves media info empty.
    EXPECT_THROW(SetFrame(parser, Bytes{0, 1, 2}), MetaScopeException);
    EXPECT_TRUE(parser.GetMediaInfo().GetNALUnits().empty());
}
