// The stream splitter on real encoder streams (read in chunks of every size) and on
// hand-made streams that show each rule that ends a frame.

#include "FrameSplitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestData.h"
#include "ToolRun.h"

using namespace MetaScopeTool;

namespace
{

using Bytes = std::vector<unsigned char>;

// What the tests compare about one frame, copied out of Frame so that whole runs can be checked
// with a single ==.
struct Piece
{
    uint64_t offset;
    uint64_t size;
    bool delimiterDropped;
    Bytes parserInput;
    std::string error;

    bool operator==(const Piece&) const = default;
};

// A reader over `bytes` handing out at most `chunk` bytes a call.
ReadFunction FromMemory(const Bytes& bytes, size_t chunk)
{
    // The position lives in a shared_ptr, so every copy of the returned function advances one
    // shared read position. bytes is captured by reference, so the vector must outlive the
    // splitter.
    auto position = std::make_shared<size_t>(0);
    return [&bytes, chunk, position](unsigned char* buffer, size_t size)
    {
        // Each call hands out the smallest of what was asked, the chunk and what remains. With 10
        // bytes left, chunk 3 and a 4096-byte buffer, that is 3; once everything is handed out it
        // is 0.
        const size_t n = std::min({size, chunk, bytes.size() - *position});
        if (n > 0)
            std::memcpy(buffer, bytes.data() + *position, n);
        *position += n;
        return n;
    };
}

std::vector<Piece> Split(const Bytes& bytes, size_t chunk = 1 << 20, size_t maxFrame = size_t{64} << 20,
                         StreamKind kind = StreamKind::Unknown, StreamKind* detected = nullptr)
{
    // The same chunk size goes both to the reader and into the splitter's limits.
    FrameSplitter splitter(FromMemory(bytes, chunk), kind, SplitterLimits{chunk, maxFrame});
    std::vector<Piece> pieces;
    Frame frame;
    while (splitter.Next(frame))
    {
        // Only error-free frames are checked byte for byte against the input at their offset. A
        // frame over the limit carries an error and, per the tests below, no parser input.
        if (frame.error.empty())
        {
            EXPECT_TRUE(std::equal(frame.bytes.begin(), frame.bytes.end(), bytes.begin() + long(frame.offset)));
        }
        pieces.push_back(Piece{frame.offset, frame.size, frame.delimiterDropped,
                               Bytes(frame.parserInput.begin(), frame.parserInput.end()), frame.error});
    }
    // The kind is read only after the loop, once every frame has been taken.
    if (detected)
        *detected = splitter.Kind();
    return pieces;
}

// A NAL unit or MPEG-4 segment: start code (four bytes when `longCode`), then `body`.
Bytes Unit(std::initializer_list<unsigned char> body, bool longCode = true)
{
    Bytes out = longCode ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
    out.insert(out.end(), body);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Where each frame starts, as offsets.
std::vector<uint64_t> Starts(const std::vector<Piece>& pieces)
{
    std::vector<uint64_t> starts;
    for (const Piece& p : pieces)
        starts.push_back(p.offset);
    return starts;
}

// The stream made of `units` splits into frames starting at the units numbered in
// `frameStarts`, read whole or a byte at a time.
void ExpectFrameStarts(const std::vector<Bytes>& units, const std::vector<size_t>& frameStarts, StreamKind kind)
{
    Bytes stream;
    std::vector<uint64_t> unitOffsets;
    for (const Bytes& u : units)
    {
        // unitOffsets[k] is where unit k starts, so the expected frame starts are unit offsets.
        // Units of 6 and 8 bytes, for example, give 0 and 6.
        unitOffsets.push_back(stream.size());
        stream.insert(stream.end(), u.begin(), u.end());
    }
    std::vector<uint64_t> expected;
    for (const size_t k : frameStarts)
        expected.push_back(unitOffsets[k]);
    // Reading whole and a byte at a time must give the same starts, so boundary decisions cannot
    // depend on where a read happens to end.
    EXPECT_EQ(Starts(Split(stream, 1 << 20, 64 << 20, kind)), expected);
    EXPECT_EQ(Starts(Split(stream, 1, 64 << 20, kind)), expected) << "read a byte at a time";
}

// H.264 units. A slice's second byte opens first_mb_in_slice: 0x80 reads 0, 0x40 reads 1.
const Bytes kAud = Unit({0x09, 0xF0});
// The low five bits of the first body byte are the H.264 unit type: 0x67 is 7 (SPS), 0x68 is 8
// (PPS) and 0x06 is 6 (SEI).
const Bytes kSps = Unit({0x67, 0x64, 0x00, 0x1E});
const Bytes kPps = Unit({0x68, 0xEE, 0x3C, 0x80});
const Bytes kSei = Unit({0x06, 0x05, 0x01, 0xAA, 0x80});
// Type 5, an IDR slice. 0x88 begins with a 1 bit, so first_mb_in_slice is 0 and the slice opens a
// picture.
const Bytes kIdrFirst = Unit({0x65, 0x88, 0x84, 0x21});
// The same slice type with first_mb_in_slice 1, behind a three-byte start code, so it continues
// the picture before it.
const Bytes kIdrSecond = Unit({0x65, 0x40, 0x84, 0x21}, false);
// Type 1, a non-IDR slice; kPSecond is its continuation in the same way as kIdrSecond.
const Bytes kPFirst = Unit({0x41, 0x9A, 0x02, 0x04});
const Bytes kPSecond = Unit({0x41, 0x41, 0x02, 0x04}, false);

} // namespace

// Each committed stream must split identically for chunk sizes 1, 2, 3, 7 and 4093, so reads end
// at many different offsets inside units and start codes. The two samples must also give exactly
// 75 frames.
TEST(FrameSplitterTest, CommittedStreamsSplitTheSameWhateverTheChunkSize)
{
    for (const std::string& file :
         {std::string("media/h264-stream.264"), std::string("media/mpeg4-stream.m4v"),
          std::string("media/h264-interlaced.264"), std::string("media/mpeg4-xvid-16fps.m4v")})
    {
        SCOPED_TRACE(file);
        const Bytes bytes = ReadTestData(file);
        const std::vector<Piece> whole = Split(bytes);
        ASSERT_GT(whole.size(), 1u);
        for (const size_t chunk : {1, 2, 3, 7, 4093})
            EXPECT_EQ(Split(bytes, chunk), whole) << "chunk " << chunk;
    }
    for (const std::string& sample : {std::string("samples/sample-h264.264"), std::string("samples/sample-mpeg4.m4v")})
    {
        SCOPED_TRACE(sample);
        const Bytes bytes = ReadFile(SourcePath(sample));
        const std::vector<Piece> whole = Split(bytes);
        EXPECT_EQ(whole.size(), 75u);
        EXPECT_EQ(Split(bytes, 5), whole);
    }
}

TEST(FrameSplitterTest, TellsTheStreamKindFromItsStartCodes)
{
    struct Case
    {
        std::string file;
        StreamKind kind;
    } cases[] = {{"media/h264-baseline.264", StreamKind::H264},
                 {"media/h264-gray.264", StreamKind::H264},
                 {"media/mpeg4-xvid-29.97.m4v", StreamKind::Mpeg4},
                 {"media/mpeg4-stream.m4v", StreamKind::Mpeg4}};
    for (const Case& c : cases)
    {
        // Starting from Unknown, a splitter that never settles on a kind fails the check.
        StreamKind detected = StreamKind::Unknown;
        // The kind is passed as Unknown, so the splitter has to tell it from the stream itself.
        Split(ReadTestData(c.file), 1 << 20, 64 << 20, StreamKind::Unknown, &detected);
        EXPECT_EQ(detected, c.kind) << c.file;
    }
}

TEST(FrameSplitterTest, H264AccessUnitBoundaries)
{
    // In these cases unit types 14 and 18 after a slice open a frame, while 12 (filler) and 10
    // (end of sequence) stay with it. In the last case the byte after 0x41 is 0x00, so
    // first_mb_in_slice starts with zero bits and cannot be 0, even though the bytes 00 00 03 look
    // like a start-code prefix.
    struct Case
    {
        const char* what;
        std::vector<Bytes> units;
        std::vector<size_t> frameStarts; // index of the unit each frame starts with
    } cases[] = {
        {"parameter sets and SEI before the first slice stay", {kSps, kPps, kSei, kIdrFirst, kSei, kPFirst}, {0, 4}},
        {"a slice with first_mb_in_slice 0 after a slice", {kIdrFirst, kPFirst, kPFirst}, {0, 1, 2}},
        {"further slices of a picture stay", {kIdrFirst, kIdrSecond, kPFirst, kPSecond, kPSecond}, {0, 2}},
        {"a delimiter after a slice", {kAud, kSps, kPps, kIdrFirst, kAud, kPFirst, kAud, kPFirst}, {0, 4, 6}},
        {"parameter sets after a slice", {kIdrFirst, kSps, kPps, kIdrFirst}, {0, 1}},
        {"units 14 to 18 after a slice",
         {kPFirst, Unit({0x0E, 0x80}), kPSecond, Unit({0x12, 0x80}), kPFirst},
         {0, 1, 3}},
        {"end of sequence and filler after a slice stay",
         {kPFirst, Unit({0x0C, 0xFF, 0x80}), Unit({0x0A}), kPFirst},
         {0, 3}},
        {"first_mb_in_slice with emulation prevention is not 0",
         {kPFirst, Unit({0x41, 0x00, 0x00, 0x03, 0x01, 0x80}), kPFirst},
         {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectFrameStarts(c.units, c.frameStarts, StreamKind::H264);
    }
}

TEST(FrameSplitterTest, H264ParserInputLeavesOutTheLeadingDelimiter)
{
    const Bytes shortSps = Unit({0x67, 0x64, 0x00, 0x1E}, false);
    // The frames are [AUD, SPS, IDR], [AUD, shortSps, IDR] and [P], the P slice opening a picture
    // of its own.
    const Bytes stream = Join({kAud, kSps, kIdrFirst, kAud, shortSps, kIdrFirst, kPFirst});
    const std::vector<Piece> pieces = Split(stream);
    ASSERT_EQ(pieces.size(), 3u);

    EXPECT_TRUE(pieces[0].delimiterDropped);
    EXPECT_EQ(pieces[0].parserInput, Join({kSps, kIdrFirst}));
    // A three-byte start code after the delimiter gets the zero byte the parser looks for.
    EXPECT_TRUE(pieces[1].delimiterDropped);
    // The padded zero changes only the parser input: the frame's size below still counts the
    // three-byte start code as it appears in the stream.
    EXPECT_EQ(pieces[1].parserInput, Join({Bytes{0}, shortSps, kIdrFirst}));
    EXPECT_EQ(pieces[1].size, kAud.size() + shortSps.size() + kIdrFirst.size());
    // With no delimiter to drop, the parser input is the frame's bytes unchanged.
    EXPECT_FALSE(pieces[2].delimiterDropped);
    EXPECT_EQ(pieces[2].parserInput, kPFirst);
}

TEST(FrameSplitterTest, Mpeg4SignatureUserDataStaysWithItsPicture)
{
    const Bytes vos = Unit({0xB0, 0x01}, false);
    const Bytes vol = Unit({0x20, 0x08, 0xC8}, false);
    const Bytes metadata = Unit({0xB2, 'V', 'M', 'T', 'O', 1, 2}, false);
    // Per the cases, user data starting this way stays with the VOP before it, while any other
    // user data after a VOP, the metadata segment included, opens the next frame.
    const Bytes signature = Unit({0xB2, 'x', 'V', 'M', 'T', 'A', 3}, false);
    const Bytes other = Unit({0xB2, 'L', 'a', 'v', 'c'}, false);
    const Bytes gov = Unit({0xB3, 0x00, 0x10}, false);
    const Bytes vop = Unit({0xB6, 0x10, 0x20}, false);

    struct Case
    {
        const char* what;
        std::vector<Bytes> segments;
        std::vector<size_t> frameStarts;
    } cases[] = {
        {"headers and user data go with the VOP after them", {vos, vol, other, metadata, vop, metadata, vop}, {0, 5}},
        {"a signature after the VOP stays", {metadata, vop, signature, metadata, vop, signature}, {0, 3}},
        {"a signature at the end stays", {vop, signature}, {0}},
        {"other user data after a VOP opens the next frame", {vop, other, vop, other}, {0, 1, 3}},
        {"a GOV after a VOP opens the next frame", {vop, signature, gov, vop}, {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectFrameStarts(c.segments, c.frameStarts, StreamKind::Mpeg4);
    }
}

TEST(FrameSplitterTest, AFrameOverTheLimitIsReportedAndSkipped)
{
    struct Case
    {
        size_t bigSize;
        size_t limit;
        size_t chunk;
    } cases[] = {
        {5000, 1000, 64},             // noticed when the frame ends
        {3 << 20, 1 << 20, 64 << 10}, // noticed while reading: never held whole
        {3 << 20, 1 << 20, 1 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bigSize << " bytes, limit " << c.limit << ", chunk " << c.chunk);
        // The P slice is padded with 0x55 bytes, which hold no zero bytes and so no start code,
        // making the whole padding one oversized frame.
        Bytes big = kPFirst;
        big.resize(big.size() + c.bigSize, 0x55);
        const Bytes stream = Join({kIdrFirst, big, kPFirst, kPFirst});
        const std::vector<Piece> pieces = Split(stream, c.chunk, c.limit, StreamKind::H264);
        // The frame over the limit still comes out as a piece of its own with an error, and
        // splitting resumes right after it.
        ASSERT_EQ(pieces.size(), 4u);
        EXPECT_EQ(pieces[0].parserInput, kIdrFirst);
        EXPECT_EQ(pieces[1].offset, kIdrFirst.size());
        EXPECT_NE(pieces[1].error.find("longer than " + std::to_string(c.limit) + " bytes"), std::string::npos)
            << pieces[1].error;
        EXPECT_TRUE(pieces[1].parserInput.empty());
        // The next frame starts right after the big one, so none of its bytes are lost even though
        // they are not kept.
        EXPECT_EQ(pieces[2].offset, kIdrFirst.size() + big.size());
        EXPECT_EQ(pieces[2].parserInput, kPFirst);
        EXPECT_EQ(pieces[3].parserInput, kPFirst);
    }
}

TEST(FrameSplitterTest, BytesBeforeTheFirstStartCodeAreSkipped)
{
    // The zero byte in front of a four-byte start code belongs to it; one more does not.
    const Bytes stream = Join({Bytes{'a', 'b', 'c', 0}, kIdrFirst, kPFirst});
    // Chunks of 1 and 2 split the run of zeros and the start code across several reads.
    for (const size_t chunk : {1, 2, 100})
    {
        FrameSplitter splitter(FromMemory(stream, chunk));
        Frame frame;
        ASSERT_TRUE(splitter.Next(frame));
        // The bytes 'a', 'b', 'c' and the extra zero make 4 skipped bytes, so the frame begins at
        // offset 4 with its own 00 00 00 01.
        EXPECT_EQ(splitter.SkippedLeadingBytes(), 4u);
        EXPECT_EQ(frame.offset, 4u);
        EXPECT_EQ(frame.size, kIdrFirst.size());
    }
}

TEST(FrameSplitterTest, InputWithoutStartCodesHasNoFrames)
{
    // Empty input, plain text and a lone 00 00 all lack a full start code: every byte counts as
    // skipped and the kind stays Unknown.
    for (const Bytes& input : {Bytes{}, Bytes{'n', 'o', 't', ' ', 'v', 'i', 'd', 'e', 'o'}, Bytes{0, 0}})
    {
        FrameSplitter splitter(FromMemory(input, 4));
        Frame frame;
        EXPECT_FALSE(splitter.Next(frame));
        EXPECT_EQ(splitter.Kind(), StreamKind::Unknown);
        EXPECT_EQ(splitter.SkippedLeadingBytes(), input.size());
    }
}

TEST(FrameSplitterTest, ReadErrorsReachTheCaller)
{
    const Bytes stream = Join({kIdrFirst, kPFirst, kPFirst});
    int calls = 0;
    FrameSplitter splitter(
        [&](unsigned char* buffer, size_t) -> size_t
        {
            // The first read gives the 8-byte IDR unit and the start code of the next unit; the
            // second read throws.
            if (++calls > 1)
                throw std::runtime_error("device gone");
            // 12 bytes also matches the chunk given in the limits below.
            std::memcpy(buffer, stream.data(), 12);
            return 12;
        },
        StreamKind::H264, SplitterLimits{12, 1000});
    Frame frame;
    // The exception must come out of Next rather than end the stream quietly; the loop allows
    // frames to be returned before it comes.
    EXPECT_THROW(
        {
            while (splitter.Next(frame))
            {
            }
        },
        std::runtime_error);
}
