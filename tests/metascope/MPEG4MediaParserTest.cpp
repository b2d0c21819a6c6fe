/*
 * Tests the MPEG-4 parser by building frames of start-code segments with FrameBuilder and a
 * bit-packed VOL header with Vol, then checking what MPEG4MediaParser reports through MediaInfo.
 * Detection is checked with IsMPEG4 on raw byte cases. Parsing goes through the local Parse
 * helper, and one direct Parse(out) call checks that a rejected frame leaves the output untouched.
 * Segment expectations are computed from offsets in the built frame: a segment's data points at
 * its type byte just after a three-byte 00 00 01 prefix, and its length counts that byte plus the
 * payload.
 */
#include "MPEG4MediaParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BitWriter.h"
#include "FrameBuilder.h"

using namespace MEDIA_PARSER;

namespace
{

// The fields of a video object layer header after its start code.
struct Vol
{
    bool layerIdentifier = false;
    uint32_t verid = 1;
    uint32_t aspectRatio = 1;
    bool controlParameters = true;
    uint32_t chromaFormat = 1;
    bool vbv = false;
    uint32_t shape = 0;
    // Default 25 with increment 1 gives the 25.0 rate of the first frame-rate case.
    uint32_t resolution = 25;
    bool fixedRate = false;
    uint32_t increment = 1;
    // Width of the increment field, written only when fixedRate is set; callers must pick it to
    // suit resolution, as the frame-rate cases do.
    unsigned int incrementBits = 5;
    // Width and height are written only for shape 0, so every other shape leaves the parser with
    // width 0.
    uint32_t width = 176;
    uint32_t height = 144;

    // Writes the fields in bitstream order, emitting each optional group only when its controlling
    // flag or value calls for it, so the parser must skip exactly the same groups to land on width
    // and height.
    Bytes Get() const
    {
        BitWriter w;
        w.Flag(false).U(8, 1).Flag(layerIdentifier);
        if (layerIdentifier)
            w.U(4, verid).U(3, 1);
        w.U(4, aspectRatio);
        // An aspect ratio of 15 adds two 8-bit values after the 4-bit code.
        if (aspectRatio == 15)
            w.U(8, 12).U(8, 11);
        w.Flag(controlParameters);
        if (controlParameters)
        {
            w.U(2, chromaFormat).Flag(true).Flag(vbv);
            // With vbv set, eleven fields follow, each filled with ones over its width, e.g. 15
            // bits gives 0x7FFF.
            if (vbv)
                for (unsigned int bits : {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1})
                    w.U(bits, (1u << bits) - 1);
        }
        w.U(2, shape);
        // Without a layer identifier the version counts as 0.
        if (shape == 3 && (!layerIdentifier || verid != 1))
            w.U(4, 0xF);
        // A set bit on each side of the 16-bit resolution, then the fixed-rate flag.
        w.Flag(true).U(16, resolution).Flag(true).Flag(fixedRate);
        // The increment appears only for a fixed rate, in exactly incrementBits bits.
        if (fixedRate)
            w.U(incrementBits, increment);
        // Each 13-bit size sits between set bits.
        if (shape == 0)
            w.Flag(true).U(13, width).Flag(true).U(13, height).Flag(true);
        // interlaced, obmc_disable, sprite_enable, not_8_bit, quant_type, ... and padding.
        w.U(8, 0x8F).U(8, 0xFF);
        return w.Bytes();
    }
};

// Runs the parser through the shared ParseFrame helper; the tests assert the result holds a value
// before reading it.
std::optional<MediaInfo> Parse(const Bytes& frame)
{
    return ParseFrame<MPEG4MediaParser>(frame);
}

// Lowercase hex of bytes[from, to), two digits per byte from the high and low nibble, e.g. 0xB0
// gives "b0"; to must not exceed bytes.size().
std::string Hex(const Bytes& bytes, size_t from, size_t to)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = from; i < to; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// Payloads used after a 0xB6 code: frames with kIntraVop are expected to be key frames, frames
// with kPredictedVop not.
const Bytes kIntraVop = {0x10, 0x61, 0x0D, 0x85};
const Bytes kPredictedVop = {0x50, 0xCD, 0x85, 0x08};

} // namespace

// Only the byte after a 00 00 01 prefix decides, and one qualifying byte anywhere is enough, even
// after a code that does not qualify.
TEST(MPEG4DetectionTest, AnyQualifyingStartCode)
{
    struct Case
    {
        const char* what;
        Bytes frame;
        bool mpeg4;
    };
    // 0x27 passes because it lies in the VOL range that 0x2F also belongs to, while 0x67 does not;
    // a prefix with no byte after it counts for nothing.
    const Case cases[] = {
        {"VOP", {0, 0, 1, 0xB6, 0x10}, true},
        {"VOL with layer id 15", {0, 0, 1, 0x2F, 0x00}, true},
        {"VOS", {0, 0, 1, 0xB0, 0x01}, true},
        {"user data", {0, 0, 1, 0xB2, 0x41}, true},
        {"visual object", {0, 0, 1, 0xB5, 0x89}, true},
        {"group of VOPs only", {0, 0, 1, 0xB3, 0x00, 0x10}, false},
        {"qualifying code after another", {0, 0, 1, 0xC4, 0x11, 0, 0, 1, 0xB6, 0x10}, true},
        {"start code ends the frame", {0, 0, 1, 0xB3, 0, 0, 1}, false},
        {"H.264 SPS with nal_ref_idc 1", {0, 0, 0, 1, 0x27, 0x42}, true},
        {"H.264 SPS", {0, 0, 0, 1, 0x67, 0x42}, false},
        {"no start code", {0x12, 0x00, 0x00, 0x02, 0xB6}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
    {
        // Built straight on the vector, so the empty case passes data() of an empty vector, which
        // may be null, with size 0.
        MPEG4MediaParser parser(c.frame.data(), c.frame.size());
        EXPECT_EQ(parser.IsMPEG4(), c.mpeg4) << c.what;
    }
}

TEST(MPEG4ParseTest, KeyFrameWithHeadersGivesSizeAndConfig)
{
    Vol vol;
    const Bytes frame = FrameBuilder()
                            .Code(0xB0, {0x01})
                            .Code(0xB5, {0x89, 0x13})
                            .Code(0x00)
                            .Code(0x20, vol.Get())
                            .Code(0xB6, kIntraVop)
                            .Get();
    const auto info = Parse(frame);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetMediaType(), MEDIA_TYPE_MPEG4);
    EXPECT_EQ(info->GetFrameType(), FRAME_TYPE_KEY);
    EXPECT_TRUE(info->ContainsKeyFrame());
    EXPECT_TRUE(info->HasStreamInfo());
    EXPECT_EQ(info->GetFrameWidth(), 176u);
    EXPECT_EQ(info->GetFrameHeight(), 144u);
    EXPECT_EQ(info->GetChromaFormat(), CHROMA_FORMAT_YUV420);
    EXPECT_FALSE(info->HasUserData());

    const auto& segments = info->GetNALUnits();
    ASSERT_EQ(segments.size(), 5u);
    const unsigned int types[] = {0xB0, 0xB5, 0x00, 0x20, 0xB6};
    // Each length is the type byte plus payload: the 0x00 code has no payload, so 1; the VOS has
    // one value byte, so 2.
    const unsigned int lengths[] = {2, 3, 1, static_cast<unsigned int>(1 + vol.Get().size()), 1 + 4};
    // The first type byte follows the opening prefix; each later one sits length + 3 bytes on,
    // past the previous payload and the next prefix.
    size_t offset = 3;
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(segments[i].type, types[i]) << i;
        EXPECT_EQ(segments[i].data, frame.data() + offset) << i;
        EXPECT_EQ(segments[i].length, lengths[i]) << i;
        offset += lengths[i] + 3;
    }

    // The VOP segment takes its prefix, type byte and four payload bytes, 8 in all, so config must
    // be every byte before the VOP's start code.
    const size_t vopStart = frame.size() - 8;
    EXPECT_EQ(info->GetSDPCodecData(), "profile-level-id=1;config=" + Hex(frame, 0, vopStart));
    // The first 26 characters are the fixed text and the next 10 the VOS code with its 0x01 value,
    // which is also where profile-level-id=1 comes from.
    EXPECT_EQ(info->GetSDPCodecData().substr(0, 36), "profile-level-id=1;config=000001b001");
}

TEST(MPEG4ParseTest, UserDataBlocks)
{
    struct Case
    {
        const char* what;
        FrameBuilder frame;
        // Each expected block is its payload bytes paired with the index of its segment in
        // GetNALUnits.
        std::vector<std::pair<Bytes, unsigned int>> blocks;
        size_t segments;
        bool key;
    };
    // A block ends at the next 00 00 01 or at the frame end, and a code with no payload still
    // yields an empty block.
    const Case cases[] = {
        {"user data before a P-VOP",
         FrameBuilder().Code(0xB2, {0xAA, 0xBB, 0xCC}).Code(0xB6, kPredictedVop),
         {{{0xAA, 0xBB, 0xCC}, 0}},
         2,
         false},
        {"user data as the last segment",
         FrameBuilder().Code(0xB6, kPredictedVop).Code(0xB2, {'V', 'M', 'T', 'O', 0x00}),
         {{{'V', 'M', 'T', 'O', 0x00}, 1}},
         2,
         false},
        {"two blocks",
         FrameBuilder().Code(0xB2, {0x01}).Code(0xB6, kIntraVop).Code(0xB2, {0x02, 0x03}),
         {{{0x01}, 0}, {{0x02, 0x03}, 2}},
         3,
         true},
        {"empty block", FrameBuilder().Code(0xB2).Code(0xB6, kPredictedVop), {{{}, 0}}, 2, false},
        {"a trailing start code ends the block",
         FrameBuilder().Code(0xB6, kPredictedVop).Code(0xB2, {0x44, 0x55}).Raw({0, 0, 1}),
         {{{0x44, 0x55}, 1}},
         2,
         false},
    };
    for (const Case& c : cases)
    {
        const auto info = Parse(c.frame.Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameType(), c.key ? FRAME_TYPE_KEY : FRAME_TYPE_NON_KEY) << c.what;
        EXPECT_EQ(info->ContainsKeyFrame(), c.key) << c.what;
        EXPECT_EQ(info->GetNALUnits().size(), c.segments) << c.what;
        ASSERT_EQ(info->GetUserData().size(), c.blocks.size()) << c.what;
        for (size_t i = 0; i < c.blocks.size(); ++i)
        {
            const auto& [block, index] = info->GetUserData()[i];
            EXPECT_EQ(Bytes(block->begin(), block->end()), c.blocks[i].first) << c.what;
            EXPECT_EQ(index, c.blocks[i].second) << c.what;
            const NALUnit& unit = info->GetNALUnits()[index];
            EXPECT_EQ(unit.type, 0xB2u) << c.what;
            // The block holds only the bytes after the type byte, so its segment is one byte
            // longer.
            EXPECT_EQ(unit.length, 1 + c.blocks[i].first.size()) << c.what;
        }
    }
}

TEST(MPEG4ParseTest, SegmentsCoverTheFrameFromTheFirstStartCode)
{
    // Two leading bytes come before the first prefix, so the first type byte is at offset 5; each
    // VOP segment is its type byte plus four bytes, length 5.
    const Bytes frame =
        FrameBuilder().Raw({0xAB, 0xCD}).Code(0xB6, kPredictedVop).Code(0xB6, kPredictedVop).Raw({0, 0, 1}).Get();
    const auto info = Parse(frame);
    ASSERT_TRUE(info);
    const auto& segments = info->GetNALUnits();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].data, frame.data() + 5) << "leading bytes belong to no segment";
    EXPECT_EQ(segments[0].length, 5u);
    EXPECT_EQ(segments[1].length, 5u) << "the trailing start code is not part of the last segment";
}

TEST(MPEG4ParseTest, ValueByteAtTheEndOfTheFrame)
{
    // A VOP code with nothing after it is no intra VOP; a VOS code still marks a key frame.
    const auto vop = Parse(FrameBuilder().Code(0xB6, kPredictedVop).Code(0xB6).Get());
    ASSERT_TRUE(vop);
    EXPECT_FALSE(vop->ContainsKeyFrame());
    EXPECT_EQ(vop->GetNALUnits().size(), 2u);
    // The bare VOP code still forms a segment holding only its type byte.
    EXPECT_EQ(vop->GetNALUnits()[1].length, 1u);

    const auto vos = Parse(FrameBuilder().Code(0xB6, kPredictedVop).Code(0xB0).Get());
    ASSERT_TRUE(vos);
    EXPECT_TRUE(vos->ContainsKeyFrame());
    EXPECT_EQ(vos->GetFrameType(), FRAME_TYPE_KEY);
}

TEST(MPEG4VolTest, FrameRateIsTheIntegerQuotientOfAFixedRate)
{
    struct Case
    {
        const char* what;
        uint32_t resolution;
        bool fixedRate;
        uint32_t increment;
        unsigned int bits; // the ISO width: enough for 0 .. resolution - 1
        double frameRate;
    };
    // The rate is resolution / increment with the remainder dropped, so 30000 / 1001 gives 29, not
    // 29.97; increment 0 and a variable rate both give 0.
    const Case cases[] = {
        {"25 / 1", 25, true, 1, 5, 25.0},
        {"30000 / 1001", 30000, true, 1001, 15, 29.0},
        {"increment 0", 25, true, 0, 5, 0.0},
        {"no fixed rate", 25, false, 0, 0, 0.0},
        {"power of two: 16 / 1 in 4 bits", 16, true, 1, 4, 16.0},
        {"power of two: 1024 / 32 in 10 bits", 1024, true, 32, 10, 32.0},
        {"resolution 1 takes one bit", 1, true, 1, 1, 1.0},
        {"resolution 2 takes one bit", 2, true, 1, 1, 2.0},
    };
    for (const Case& c : cases)
    {
        Vol vol;
        vol.resolution = c.resolution;
        vol.fixedRate = c.fixedRate;
        vol.increment = c.increment;
        vol.incrementBits = c.bits;
        const auto info = Parse(FrameBuilder().Code(0x20, vol.Get()).Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameRate(), c.frameRate) << c.what;
        // Width and height still read 176 by 144, so the parser consumed the increment in exactly
        // the given number of bits.
        EXPECT_EQ(info->GetFrameWidth(), 176u) << c.what;
        EXPECT_EQ(info->GetFrameHeight(), 144u) << c.what;
    }
}

TEST(MPEG4VolTest, OptionalFieldsAreSkippedInOrder)
{
    struct Case
    {
        const char* what;
        Vol vol;
        _CHROMA_FORMAT chroma;
        unsigned int width;
        double frameRate;
    };
    // Every case starts from a fixed rate with increment 5 over the default resolution 25, so the
    // expected rate is 25 / 5 = 5.
    auto with = [](auto change)
    {
        Vol vol;
        vol.fixedRate = true;
        vol.increment = 5;
        change(vol);
        return vol;
    };
    // Chroma is YUV420 only when control parameters are present with value 1, and unspecified
    // without them or with 2. Grayscale with version 1 writes no extra 4 bits, unlike version 2 or
    // no identifier. Non-zero shapes carry no size, so width is 0.
    const Case cases[] = {
        {"plain", with([](Vol&) {}), CHROMA_FORMAT_YUV420, 176, 5.0},
        {"no control parameters", with([](Vol& v) { v.controlParameters = false; }), CHROMA_FORMAT_UNSPECIFIED, 176,
         5.0},
        {"chroma format 2", with([](Vol& v) { v.chromaFormat = 2; }), CHROMA_FORMAT_UNSPECIFIED, 176, 5.0},
        {"VBV parameters", with([](Vol& v) { v.vbv = true; }), CHROMA_FORMAT_YUV420, 176, 5.0},
        {"layer identifier", with([](Vol& v) { v.layerIdentifier = true, v.verid = 2; }), CHROMA_FORMAT_YUV420, 176,
         5.0},
        {"extended pixel aspect ratio", with([](Vol& v) { v.aspectRatio = 15; }), CHROMA_FORMAT_YUV420, 176, 5.0},
        {"grayscale shape, version 2", with([](Vol& v) { v.shape = 3, v.layerIdentifier = true, v.verid = 2; }),
         CHROMA_FORMAT_YUV420, 0, 5.0},
        {"grayscale shape, version 1", with([](Vol& v) { v.shape = 3, v.layerIdentifier = true, v.verid = 1; }),
         CHROMA_FORMAT_YUV420, 0, 5.0},
        {"grayscale shape, no version", with([](Vol& v) { v.shape = 3; }), CHROMA_FORMAT_YUV420, 0, 5.0},
        {"binary shape", with([](Vol& v) { v.shape = 1; }), CHROMA_FORMAT_YUV420, 0, 5.0},
    };
    for (const Case& c : cases)
    {
        const auto info = Parse(FrameBuilder().Code(0x20, c.vol.Get()).Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_TRUE(info->HasStreamInfo()) << c.what;
        EXPECT_EQ(info->GetChromaFormat(), c.chroma) << c.what;
        EXPECT_EQ(info->GetFrameWidth(), c.width) << c.what;
        EXPECT_EQ(info->GetFrameRate(), c.frameRate) << c.what;
    }
}

TEST(MPEG4VolTest, ConfigNeedsAVosAndAStartCodeAfterTheVol)
{
    const Bytes vol = Vol().Get();
    struct Case
    {
        const char* what;
        FrameBuilder frame;
        bool sdp;
    };
    // Config needs a VOS and a complete start code after the VOL; a bare 00 00 01 at the frame end
    // does not count.
    const Case cases[] = {
        {"VOL without VOS", FrameBuilder().Code(0x20, vol).Code(0xB6, kIntraVop), false},
        {"nothing after the VOL", FrameBuilder().Code(0xB0, {0x08}).Code(0x20, vol), false},
        {"a start code on the last bytes", FrameBuilder().Code(0xB0, {0x08}).Code(0x20, vol).Raw({0, 0, 1}), false},
        {"a start code with its value byte", FrameBuilder().Code(0xB0, {0x08}).Code(0x20, vol).Code(0xB3), true},
    };
    for (const Case& c : cases)
    {
        const auto info = Parse(c.frame.Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameWidth(), 176u) << c.what;
        if (c.sdp)
            EXPECT_EQ(info->GetSDPCodecData(),
                      "profile-level-id=8;config=000001b008" + Hex(c.frame.Get(), 5, 9 + vol.size()))
                << c.what;
        else
            EXPECT_TRUE(info->GetSDPCodecData().empty()) << c.what;
    }
}

TEST(MPEG4VolTest, LayerIdsAboveZeroAreListedOnly)
{
    // 0x21 is a VOL code with layer id 1: it is kept as a segment but its header is not read, so
    // there is no size, stream info or key frame.
    const auto info = Parse(FrameBuilder().Code(0x21, Vol().Get()).Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetMediaType(), MEDIA_TYPE_MPEG4);
    ASSERT_EQ(info->GetNALUnits().size(), 1u);
    EXPECT_EQ(info->GetNALUnits()[0].type, 0x21u);
    EXPECT_FALSE(info->HasStreamInfo());
    EXPECT_EQ(info->GetFrameWidth(), 0u);
    EXPECT_EQ(info->GetFrameType(), FRAME_TYPE_NON_KEY);
    EXPECT_FALSE(info->ContainsKeyFrame());
}

TEST(MPEG4VolTest, ACutOffHeaderReadsZerosAndStaysInTheFrame)
{
    Vol vol;
    vol.fixedRate = true;
    vol.increment = 5;
    // The first 9 bytes are the VOS code with its value and the VOL start code with no body; every
    // longer prefix of the frame must still parse.
    const Bytes full = FrameBuilder().Code(0xB0, {0x01}).Code(0x20, vol.Get()).Get();
    for (size_t length = 9; length <= full.size(); ++length)
    {
        // An exact-size heap copy, so a read past the frame is caught by the sanitizer.
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
        const auto info = Parse(cut);
        ASSERT_TRUE(info) << length;
        EXPECT_TRUE(info->HasStreamInfo()) << length;
        // The VOS code alone marks the key frame, whatever part of the VOL remains.
        EXPECT_TRUE(info->ContainsKeyFrame()) << length;
        // Config stays empty because no start code follows the VOL in any cut.
        EXPECT_TRUE(info->GetSDPCodecData().empty()) << length;
        // Missing bits read as zeros, so a cut size can only come out at or below the full 176.
        EXPECT_LE(info->GetFrameWidth(), 176u) << length;
    }
    const auto headerOnly = Parse(Bytes(full.begin(), full.begin() + 9));
    ASSERT_TRUE(headerOnly);
    EXPECT_EQ(headerOnly->GetFrameWidth(), 0u);
    EXPECT_EQ(headerOnly->GetFrameRate(), 0.0);
}

TEST(MPEG4ParseTest, NotMpeg4LeavesTheOutputAlone)
{
    MediaInfo out;
    out.SetFrameWidth(99);
    const Bytes h264{0, 0, 0, 1, 0x67, 0x42, 0x00};
    // Neither an H.264 frame nor a null, zero-length input is accepted; both return false without
    // writing to out, so the width stays 99 and the media type NONE.
    EXPECT_FALSE(MPEG4MediaParser(h264.data(), h264.size()).Parse(out));
    EXPECT_FALSE(MPEG4MediaParser(nullptr, 0).Parse(out));
    EXPECT_EQ(out.GetFrameWidth(), 99u);
    EXPECT_EQ(out.GetMediaType(), MEDIA_TYPE_NONE);
}
