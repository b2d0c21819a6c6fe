/*
 * Unit tests for H264MediaParser that build their own input. Sps and Vui write sequence parameter
 * set fields bit by bit through BitWriter, Nal escapes an RBSP and puts a header byte in front,
 * and FrameBuilder joins units behind start codes. Frames then go through Parse, which wraps
 * ParseFrame and whose empty result the tests treat as a failed parse, while ReadSps calls ReadSPS
 * directly and turns its exceptions into no value. Detection, unit splitting, emulation prevention
 * removal and SEI reading are checked against fixed tables and against simple reference walks over
 * seeded random buffers. Tests that check logging create a LogCapture before the call under test.
 */
#include "H264MediaParser.h"

#include <Bedrock/XException.h>
#include <Bedrock/XString.h>

#include <gtest/gtest.h>

#include "FrameWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BitWriter.h"
#include "FrameBuilder.h"
#include "LogCapture.h"

using namespace MEDIA_PARSER;
using Bedrock::XException;
using Bedrock::XString;

namespace
{

using FrameWriter::AddEmulationPrevention;

// The header byte goes in front unescaped; only the RBSP gets emulation prevention bytes, as in a
// real NAL unit.
Bytes Nal(unsigned char header, const Bytes& rbsp)
{
    Bytes nal{header};
    const Bytes payload = AddEmulationPrevention(rbsp);
    nal.insert(nal.end(), payload.begin(), payload.end());
    return nal;
}

// Fields of one HRD: each pair is bit_rate_value_minus1 and cpb_size_value_minus1 for one CPB, so
// the list needs at least one pair, and bitRateScale is a 4-bit field.
struct Hrd
{
    std::vector<std::pair<uint64_t, uint64_t>> bitRateAndCpbSizeMinus1;
    unsigned int bitRateScale = 0;
};

struct Vui
{
    bool extendedSar = false;
    bool overscan = false;
    bool videoSignal = false;
    bool colourDescription = false;
    bool chromaLocation = false;
    std::optional<std::pair<uint32_t, uint32_t>> unitsInTickAndTimeScale;
    std::optional<Hrd> nalHrd;
    std::optional<Hrd> vclHrd;
    bool bitstreamRestriction = false;

    // Writes the VUI fields in the standard's order, and each flag decides whether its optional
    // group follows, so the reader has to skip every group it does not use. Aspect ratio idc 255
    // is Extended_SAR and takes two 16-bit sizes; idc 1 takes none.
    void Write(BitWriter& w) const
    {
        w.Flag(true).U(8, extendedSar ? 255 : 1);
        if (extendedSar)
            w.U(16, 4).U(16, 3);
        w.Flag(overscan);
        if (overscan)
            w.Flag(true);
        w.Flag(videoSignal);
        if (videoSignal)
        {
            w.U(3, 5).Flag(false).Flag(colourDescription);
            if (colourDescription)
                w.U(8, 1).U(8, 1).U(8, 1);
        }
        w.Flag(chromaLocation);
        if (chromaLocation)
            w.UE(1).UE(1);
        w.Flag(unitsInTickAndTimeScale.has_value());
        // num_units_in_tick, time_scale, then fixed_frame_rate_flag set.
        if (unitsInTickAndTimeScale)
            w.U(32, unitsInTickAndTimeScale->first).U(32, unitsInTickAndTimeScale->second).Flag(true);
        // NAL HRD first, then VCL HRD, each behind its own present flag.
        for (const std::optional<Hrd>* hrd : {&nalHrd, &vclHrd})
        {
            w.Flag(hrd->has_value());
            if (*hrd)
            {
                // cpb_cnt_minus1, bit_rate_scale and cpb_size_scale 3; each CPB then ends with
                // cbr_flag 0.
                w.UE((*hrd)->bitRateAndCpbSizeMinus1.size() - 1).U(4, (*hrd)->bitRateScale).U(4, 3);
                for (const auto& [rate, size] : (*hrd)->bitRateAndCpbSizeMinus1)
                    w.UE(rate).UE(size).Flag(false);
                // The three delay length fields and time_offset_length close the HRD.
                w.U(5, 23).U(5, 23).U(5, 23).U(5, 24);
            }
        }
        // low_delay_hrd_flag is written only when at least one HRD was.
        if (nalHrd || vclHrd)
            w.Flag(false);
        w.Flag(false); // pic_struct_present_flag
        w.Flag(bitstreamRestriction);
        if (bitstreamRestriction)
            w.Flag(true).UE(2).UE(1).UE(16).UE(16).UE(0).UE(4);
    }
};

// A sequence parameter set; the defaults describe 1920x1080 Main profile, progressive.
struct Sps
{
    uint32_t profileIdc = 77;
    uint32_t constraintFlags = 0x4; // constraint_set1_flag
    uint32_t reservedBits = 0;
    uint32_t levelIdc = 40;
    uint64_t spsId = 0;
    uint64_t chromaFormatIdc = 1;
    bool separateColourPlane = false;
    // Per scaling list: the deltas to write, or nothing when the list is absent.
    std::optional<std::vector<std::optional<std::vector<int>>>> scalingLists;
    uint64_t pocType = 0;
    std::vector<int> pocCycle;
    // With the defaults, 120 macroblocks give 1920 pixels; 68 map units give 1088 rows, and with
    // 4:2:0 the bottom crop of 4 counts two rows each, so 1088 - 8 = 1080.
    uint64_t widthInMbsMinus1 = 119;
    uint64_t heightInMapUnitsMinus1 = 67;
    // Written with 32 leading zero bits: (2^32 - 1 + this) mod 2^32 is the value.
    std::optional<uint32_t> widthAsLongCode;
    bool frameMbsOnly = true;
    bool crop = true;
    uint64_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 4;
    std::optional<Vui> vui;

    // The fields without trailing bits.
    BitWriter Fields() const
    {
        BitWriter w;
        w.U(8, profileIdc).U(4, constraintFlags).U(4, reservedBits).U(8, levelIdc).UE(spsId);
        // Only these profile_idc values carry chroma_format_idc, bit depths and scaling matrices;
        // for the others, such as the default 77, the block is absent and the reader reports the
        // chroma format as not signalled.
        if (profileIdc == 100 || profileIdc == 110 || profileIdc == 122 || profileIdc == 244 || profileIdc == 44 ||
            profileIdc == 83 || profileIdc == 86)
        {
            w.UE(chromaFormatIdc);
            if (chromaFormatIdc == 3)
                w.Flag(separateColourPlane);
            // bit_depth_luma_minus8 and bit_depth_chroma_minus8 are 0 and
            // qpprime_y_zero_transform_bypass_flag is 0, then seq_scaling_matrix_present_flag.
            w.UE(0).UE(0).Flag(false).Flag(scalingLists.has_value());
            if (scalingLists)
            {
                // One present flag per list in the vector; the callers supply 8 lists, or 12 with
                // chroma_format_idc 3.
                for (const auto& list : *scalingLists)
                {
                    w.Flag(list.has_value());
                    if (list)
                        for (int delta : *list)
                            w.SE(delta);
                }
            }
        }
        // log2_max_frame_num_minus4 is 0, then pic_order_cnt_type.
        w.UE(0).UE(pocType);
        // Type 0 adds only log2_max_pic_order_cnt_lsb_minus4; type 1 adds fixed offsets and a
        // cycle whose length the reader has to follow.
        if (pocType == 0)
            w.UE(2);
        else if (pocType == 1)
        {
            w.Flag(false).SE(-1).SE(2).UE(pocCycle.size());
            for (int offset : pocCycle)
                w.SE(offset);
        }
        // max_num_ref_frames 3 and gaps_in_frame_num_value_allowed_flag 0.
        w.UE(3).Flag(false);
        // The long form writes 32 zero bits, the marker 1 and 32 info bits, the longest code
        // ReadSPS accepts.
        if (widthAsLongCode)
            w.U(32, 0).U(1, 1).U(32, *widthAsLongCode);
        else
            w.UE(widthInMbsMinus1);
        w.UE(heightInMapUnitsMinus1).Flag(frameMbsOnly);
        // Field coding adds mb_adaptive_frame_field_flag.
        if (!frameMbsOnly)
            w.Flag(true);
        // direct_8x8_inference_flag set, then frame_cropping_flag.
        w.Flag(true).Flag(crop);
        if (crop)
            w.UE(cropLeft).UE(cropRight).UE(cropTop).UE(cropBottom);
        w.Flag(vui.has_value());
        if (vui)
            vui->Write(w);
        return w;
    }

    Bytes Rbsp() const { return Fields().Trailing().Bytes(); }

    // 0x67 is nal_ref_idc 3 with nal_unit_type 7.
    Bytes Unit() const { return Nal(0x67, Rbsp()); }
};

// 0x68 heads a PPS, 0x65 an IDR slice and 0x41 a non-IDR slice; kIdr and kNonIdr hold no two zeros
// in a row, so they need no escaping.
const Bytes kPps = Nal(0x68, {0xEB, 0xE3, 0xCB, 0x22, 0xC0});
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00, 0x33, 0xFF};
const Bytes kNonIdr = {0x41, 0x9A, 0x21, 0x6C};

// An SEI unit with one user-data-unregistered message: a 16-byte UUID and the text.
Bytes UserDataSei(const std::string& text)
{
    // payloadType 5 (user data unregistered) and a one-byte payloadSize, so the size fits only
    // while the text stays under 240 bytes.
    Bytes rbsp{0x05, static_cast<unsigned char>(16 + text.size())};
    // A recognizable UUID, whose first byte the tests look for at the block's start.
    for (int i = 0; i < 16; ++i)
        rbsp.push_back(static_cast<unsigned char>(0xA0 + i));
    rbsp.insert(rbsp.end(), text.begin(), text.end());
    // rbsp_trailing_bits after the single message.
    rbsp.push_back(0x80);
    return Nal(0x06, rbsp);
}

std::optional<MediaInfo> Parse(const Bytes& frame)
{
    return ParseFrame<H264MediaParser>(frame);
}

// Both exception types ReadSPS may throw become no value, so cases can assert success or failure
// alone.
std::optional<H264MediaParser::SPSResult> ReadSps(const Sps& sps)
{
    const Bytes rbsp = sps.Rbsp();
    try
    {
        return H264MediaParser::ReadSPS(rbsp.data(), rbsp.size());
    }
    catch (const ParsingException&)
    {
        return std::nullopt;
    }
    catch (const XException&)
    {
        return std::nullopt;
    }
}

// The NAL splitting rules written out position by position, as a reference for the
// memchr-driven search.
bool ReferenceNextUnit(const unsigned char* d, size_t n, size_t& start, size_t& length)
{
    // threeByte and fourByte look for a start code at i; endCode matches 00 00 00 or 00 00 01 at
    // j, either of which ends a unit.
    auto threeByte = [&](size_t i) { return i + 3 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1; };
    auto fourByte = [&](size_t i)
    { return i + 4 <= n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1; };
    auto endCode = [&](size_t j) { return j + 3 <= n && d[j] == 0 && d[j + 1] == 0 && d[j + 2] <= 1; };

    size_t i = 0;
    // Position 0 is tested without a bound; after that the search stops as soon as at most four
    // bytes remain from i.
    while (!threeByte(i) && !fourByte(i))
    {
        ++i;
        if (i + 4 >= n)
            return false;
    }
    // A four-byte code is a zero followed by a three-byte one, so the unit starts after 00 00 01
    // either way.
    if (fourByte(i))
        ++i;
    const size_t s = i + 3;
    size_t j = s;
    // After the first position a terminator counts only if a byte follows it; one in the last
    // three bytes stays inside the unit, which then runs to the buffer's end. For
    // {0,0,1,0x06,0,0,1} the unit is 06 00 00 01, length 4.
    while (!endCode(j))
    {
        ++j;
        if (j + 3 >= n)
        {
            j = n;
            break;
        }
    }
    // An empty unit, as with two start codes back to back, counts as none found.
    if (j == s)
        return false;
    start = s;
    length = j - s;
    return true;
}

} // namespace

// Only the header byte after the first four-byte start code counts; three-byte codes before it are
// passed over and units after it are not read.
TEST(H264DetectionTest, OnlyTheFirstFourByteStartCodeDecides)
{
    struct Case
    {
        const char* what;
        Bytes frame;
        bool h264;
    };
    const Case cases[] = {
        {"three-byte start codes only", {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x65, 0x88}, false},
        {"non-IDR slice with nal_ref_idc 1", {0, 0, 0, 1, 0x21, 0x9A}, false},
        {"IDR slice", {0, 0, 0, 1, 0x65, 0x88}, true},
        {"start code ends the frame", {0x11, 0, 0, 0, 1}, false},
        {"three-byte code passed over", {0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x67, 0x42}, true},
        {"later codes are not examined", {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x65, 0x88}, false},
        {"IDR with nal_ref_idc 1 is not listed", {0, 0, 0, 1, 0x25, 0x88}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
    {
        H264MediaParser parser(c.frame.data(), c.frame.size());
        EXPECT_EQ(parser.IsH264(), c.h264) << c.what;
    }
    // Header bytes that must be accepted behind a four-byte code, each followed by one payload
    // byte.
    for (unsigned char header : {0x27, 0x47, 0x67, 0x28, 0x48, 0x68, 0x01, 0x41, 0x65, 0x06})
    {
        const Bytes frame{0, 0, 0, 1, header, 0x80};
        EXPECT_TRUE(H264MediaParser(frame.data(), frame.size()).IsH264()) << int(header);
    }
    // A null buffer is rejected even with a non-zero size.
    H264MediaParser null(nullptr, 10);
    EXPECT_FALSE(null.IsH264());
}

TEST(H264SplittingTest, FindsExactlyTheUnitsOfTheRules)
{
    // Short buffers of start-code-like bytes hit every boundary of the rules.
    std::mt19937 random(20240611);
    // A fixed seed keeps failures reproducible by round; the alphabet is weighted to zeros so
    // start codes, four-byte codes and zero runs turn up often in buffers of 0 to 19 bytes.
    const unsigned char alphabet[] = {0, 0, 0, 0, 0, 1, 1, 3, 0x65, 0x41};
    for (int round = 0; round < 200000; ++round)
    {
        Bytes data(random() % 20);
        for (auto& b : data)
            b = alphabet[random() % sizeof alphabet];
        size_t refStart = 0, refLength = 0, start = 0, length = 0;
        const bool expected = ReferenceNextUnit(data.data(), data.size(), refStart, refLength);
        const bool found = H264MediaParser::FindNextUnit(data.data(), data.size(), start, length);
        ASSERT_EQ(found, expected) << "round " << round;
        if (expected)
        {
            ASSERT_EQ(start, refStart) << "round " << round;
            ASSERT_EQ(length, refLength) << "round " << round;
        }
    }
}

TEST(H264SplittingTest, WalksLongBuffersLikeTheRules)
{
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round)
    {
        // Mostly payload bytes, with zero runs and start codes scattered in.
        Bytes data(200 + random() % 300);
        for (auto& b : data)
        {
            const unsigned r = random() % 100;
            // About 15 percent zeros and 5 percent ones, the rest any byte.
            b = r < 15 ? 0 : r < 20 ? 1 : static_cast<unsigned char>(random());
        }
        size_t position = 0;
        while (position < data.size())
        {
            size_t refStart = 0, refLength = 0, start = 0, length = 0;
            const size_t n = data.size() - position;
            const bool expected = ReferenceNextUnit(data.data() + position, n, refStart, refLength);
            ASSERT_EQ(H264MediaParser::FindNextUnit(data.data() + position, n, start, length), expected);
            if (!expected)
                break;
            ASSERT_EQ(start, refStart);
            ASSERT_EQ(length, refLength);
            // start and length are relative to position, so this moves just past the unit; the
            // zeros that ended it are searched again from there.
            position += start + length;
        }
    }
}

TEST(H264SplittingTest, UnitsEndBeforeZeroRunsAndStartCodes)
{
    FrameBuilder frame;
    // The extra zero byte after the SPS must stay outside that unit; the frame opens with a
    // four-byte code, so the first unit begins at offset 4.
    frame.Add(Sps().Unit()).Raw({0x00}).Add(kPps, false).Add(kIdr);
    const auto info = Parse(frame.Get());
    ASSERT_TRUE(info);
    const auto& units = info->GetNALUnits();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].data, frame.Get().data() + 4);
    EXPECT_EQ(units[0].length, Sps().Unit().size()) << "trailing zero byte is not part of the unit";
    EXPECT_EQ(units[0].type, 7u);
    EXPECT_EQ(units[1].length, kPps.size());
    EXPECT_EQ(units[1].type, 8u);
    EXPECT_EQ(units[2].length, kIdr.size());
    EXPECT_EQ(units[2].data + units[2].length, frame.Get().data() + frame.Get().size());
}

TEST(H264ParseTest, ParameterSetsSeiAndIdr)
{
    const Bytes sps = Sps().Unit();
    FrameBuilder frame;
    frame.Add(sps).Add(kPps).Add(UserDataSei("camera says hello")).Add(kIdr);
    const auto info = Parse(frame.Get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetMediaType(), MEDIA_TYPE_H264);
    // The first unit is the SPS, so the frame type is FRAME_TYPE_SPS while the IDR still makes it
    // a key frame; profile 77 carries no chroma_format_idc.
    EXPECT_EQ(info->GetFrameType(), FRAME_TYPE_SPS);
    EXPECT_TRUE(info->ContainsKeyFrame());
    EXPECT_TRUE(info->HasStreamInfo());
    EXPECT_EQ(info->GetFrameWidth(), 1920u);
    EXPECT_EQ(info->GetFrameHeight(), 1080u);
    EXPECT_EQ(info->GetChromaFormat(), CHROMA_FORMAT_NOT_SIGNALLED);
    ASSERT_EQ(info->GetNALUnits().size(), 4u);
    ASSERT_EQ(info->GetUserData().size(), 1u);
    // The SEI is the third unit, index 2.
    EXPECT_EQ(info->GetUserData()[0].second, 2u);
    const auto& block = info->GetUserData()[0].first;
    // 16 UUID bytes plus the 17 characters of the text.
    ASSERT_EQ(block->GetDataSize(), 16u + 17u);
    EXPECT_EQ(block->Index(0), 0xA0) << "the block starts with the UUID";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->Map()) + 16, 17), "camera says hello");
    // The SDP holds the base64 of whole NAL units, header byte included, SPS first and PPS after a
    // comma.
    const XString expected = XString("sprop-parameter-sets=") + XString::Base64Encode(sps.data(), sps.size()) + "," +
                             XString::Base64Encode(kPps.data(), kPps.size());
    EXPECT_EQ(info->GetSDPCodecData(), expected);
}

TEST(H264ParseTest, SdpUsesTheLastParameterSetsAndNeedsBoth)
{
    Sps small;
    small.widthInMbsMinus1 = 10;
    small.heightInMapUnitsMinus1 = 8;
    small.crop = false;
    const Bytes secondPps = Nal(0x68, {0xCE, 0x38, 0x80});
    FrameBuilder frame;
    frame.Add(Sps().Unit()).Add(kPps).Add(small.Unit()).Add(secondPps).Add(kIdr);
    const auto info = Parse(frame.Get());
    ASSERT_TRUE(info);
    // small is 11 macroblocks wide and uncropped: 11 x 16 = 176.
    EXPECT_EQ(info->GetFrameWidth(), 176u) << "the last SPS describes the frame";
    EXPECT_EQ(info->GetSDPCodecData(), XString("sprop-parameter-sets=") +
                                           XString::Base64Encode(small.Unit().data(), small.Unit().size()) + "," +
                                           XString::Base64Encode(secondPps.data(), secondPps.size()));

    FrameBuilder noPps;
    noPps.Add(Sps().Unit()).Add(kIdr);
    const auto withoutPps = Parse(noPps.Get());
    ASSERT_TRUE(withoutPps);
    // Without a PPS there is no SDP, though the SPS still gives stream info.
    EXPECT_TRUE(withoutPps->GetSDPCodecData().empty());
    EXPECT_TRUE(withoutPps->HasStreamInfo());
}

TEST(H264ParseTest, FrameTypeComesFromTheFirstUnit)
{
    struct Case
    {
        const char* what;
        FrameBuilder frame;
        _FRAME_TYPE type;
        bool key;
    };
    // The frame type names only the first unit, while ContainsKeyFrame is true when any unit is an
    // IDR slice; no case has an SPS, so none has stream info.
    const Case cases[] = {
        {"IDR first", FrameBuilder().Add(kIdr).Add(kNonIdr), FRAME_TYPE_KEY, true},
        {"non-IDR first", FrameBuilder().Add(kNonIdr), FRAME_TYPE_NON_KEY, false},
        {"non-IDR then IDR", FrameBuilder().Add(kNonIdr).Add(kIdr), FRAME_TYPE_NON_KEY, true},
        {"data partition A behind a three-byte code", FrameBuilder().Add({0x22, 0x11}, false).Add(kIdr),
         FRAME_TYPE_NON_KEY, true},
        {"PPS first", FrameBuilder().Add(kPps).Add(kIdr), FRAME_TYPE_PPS, true},
        {"SEI first", FrameBuilder().Add(UserDataSei("x")).Add(kNonIdr), FRAME_TYPE_SEI, false},
    };
    for (const Case& c : cases)
    {
        const auto info = Parse(c.frame.Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameType(), c.type) << c.what;
        EXPECT_EQ(info->ContainsKeyFrame(), c.key) << c.what;
        EXPECT_FALSE(info->HasStreamInfo()) << c.what;
    }
}

TEST(H264ParseTest, UnsupportedOrTooShortUnitsFailAndLeaveTheOutputAlone)
{
    struct Case
    {
        const char* what;
        FrameBuilder frame;
    };
    // Each frame holds one unit the parser rejects (types 9, 10, 12, 0, 13 and 23) or a unit of
    // only a header byte, and the whole Parse fails.
    const Case cases[] = {
        {"access unit delimiter after the IDR", FrameBuilder().Add(kIdr).Add({0x09, 0xF0})},
        {"end of sequence", FrameBuilder().Add(kIdr).Add({0x0A, 0x80})},
        {"filler data", FrameBuilder().Add(kNonIdr).Add({0x0C, 0xFF, 0x80})},
        {"unspecified type 0", FrameBuilder().Add(kIdr).Add({0x00, 0x80})},
        {"SPS extension", FrameBuilder().Add(kIdr).Add({0x0D, 0x80})},
        {"reserved type 23", FrameBuilder().Add(kIdr).Add({0x17, 0x80})},
        {"one-byte unit", FrameBuilder().Add(kIdr).Raw({0, 0, 0, 1, 0x41})},
    };
    for (const Case& c : cases)
    {
        // Preset values show that a failed Parse writes nothing to out.
        MediaInfo out;
        out.SetFrameWidth(77);
        out.SetSDPCodecData("kept");
        H264MediaParser parser(c.frame.Get().data(), c.frame.Get().size());
        EXPECT_FALSE(parser.Parse(out)) << c.what;
        EXPECT_EQ(out.GetFrameWidth(), 77u) << c.what;
        EXPECT_EQ(out.GetSDPCodecData(), "kept") << c.what;
        EXPECT_EQ(out.GetMediaType(), MEDIA_TYPE_NONE) << c.what;
    }

    MediaInfo out;
    EXPECT_FALSE(H264MediaParser(nullptr, 0).Parse(out));
    // Only a three-byte start code, which IsH264 rejects, so Parse fails too.
    const Bytes notH264{0, 0, 1, 0x65, 0x88};
    EXPECT_FALSE(H264MediaParser(notH264.data(), notH264.size()).Parse(out));
}

TEST(H264EmulationPreventionTest, RemovesOnlyWholeEscapes)
{
    struct Case
    {
        Bytes payload;
        Bytes rbsp;
    };
    // 00 00 03 loses its 03; 00 00 01 ends the output there; a lone 00 03 is kept; in 00 00 00 03
    // the escape is the last three of those bytes; 00 00 03 03 keeps the second 03 as data.
    const Case cases[] = {
        {{0x00, 0x00, 0x03, 0x01}, {0x00, 0x00, 0x01}},
        {{0x00, 0x00, 0x03, 0x00, 0x00, 0x03}, {0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x00, 0x03}, {0x00, 0x00}},
        {{0x00, 0x03}, {0x00, 0x03}},
        {{0x00, 0x00}, {0x00, 0x00}},
        {{0xAA, 0x00, 0x00, 0x01, 0xBB}, {0xAA}},
        {{0x00, 0x00, 0x00, 0x03, 0x02}, {0x00, 0x00, 0x00, 0x02}},
        {{0x00, 0x00, 0x03, 0x03, 0x00, 0x00, 0x03, 0x02}, {0x00, 0x00, 0x03, 0x00, 0x00, 0x02}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H264MediaParser::RemoveEmulationPrevention(c.payload.data(), c.payload.size()), c.rbsp);
}

TEST(H264EmulationPreventionTest, MatchesAByteByByteWalk)
{
    std::mt19937 random(99);
    // Weighted to zeros and threes so escapes and start codes are frequent.
    const unsigned char alphabet[] = {0, 0, 0, 1, 2, 3, 3, 0x80};
    for (int round = 0; round < 50000; ++round)
    {
        Bytes payload(random() % 16);
        for (auto& b : payload)
            b = alphabet[random() % sizeof alphabet];
        Bytes expected;
        for (size_t i = 0; i < payload.size();)
        {
            // A triple needs two zeros and a third byte; after an escape the walk resumes past the
            // 03, so a following escape needs two fresh zeros.
            const bool triple = i + 2 < payload.size() && payload[i] == 0 && payload[i + 1] == 0;
            if (triple && payload[i + 2] == 3)
            {
                expected.insert(expected.end(), {0, 0});
                i += 3;
            }
            else if (triple && payload[i + 2] == 1)
                break;
            else
                expected.push_back(payload[i++]);
        }
        ASSERT_EQ(H264MediaParser::RemoveEmulationPrevention(payload.data(), payload.size()), expected)
            << "round " << round;
    }
}

TEST(H264EmulationPreventionTest, SpsIsReadAfterRemovingEscapes)
{
    // Level 0 and seq_parameter_set_id 127 put 00 00 01 into the RBSP.
    Sps sps;
    sps.constraintFlags = 0;
    sps.levelIdc = 0;
    sps.spsId = 127;
    // Profile 77 is followed by two zero bytes (no constraint flags, level 0), and ue(127) is
    // seven zeros then 10000000, so the next byte is 01; the writer must have escaped this as 00
    // 00 03 01.
    const Bytes unit = sps.Unit();
    const Bytes escaped{0x00, 0x00, 0x03, 0x01};
    ASSERT_NE(std::search(unit.begin(), unit.end(), escaped.begin(), escaped.end()), unit.end());

    const auto info = Parse(FrameBuilder().Add(unit).Add(kIdr).Get());
    ASSERT_TRUE(info);
    // The right size shows ReadSPS saw the unescaped fields.
    EXPECT_EQ(info->GetFrameWidth(), 1920u);
    EXPECT_EQ(info->GetFrameHeight(), 1080u);
}

TEST(H264SeiTest, FirstMessageOnlyAndMalformedMessagesAreLoggedErrors)
{
    struct Case
    {
        const char* what;
        Bytes rbsp;
        const char* error; // null: no error
        Bytes block;       // expected block; empty with `noBlock`
        bool noBlock;
    };
    // A 256-byte payload codes its size as FF then 01, 255 + 1.
    Bytes longPayload(256, 0x5A);
    Bytes longMessage{0x05, 0xFF, 0x01};
    longMessage.insert(longMessage.end(), longPayload.begin(), longPayload.end());
    longMessage.push_back(0x80);
    // Payload type and size add 255 for each FF byte plus the final byte, so FF 05 is type 260,
    // not 5; only the first message is read, and only type 5 yields a block.
    const Case cases[] = {
        {"empty", {}, "RBSP data missing for SEI unit", {}, true},
        {"type runs off the end", {0xFF, 0xFF}, "Malformed SEI payload type", {}, true},
        {"nothing after the type", {0x05}, "Malformed SEI payload size", {}, true},
        {"size runs off the end", {0x05, 0xFF}, "Malformed SEI payload size", {}, true},
        {"nothing after the size", {0x05, 0x03}, "Malformed SEI payload", {}, true},
        {"payload shorter than its size", {0x05, 0x03, 0xAA, 0xBB}, "Malformed SEI payload", {}, true},
        {"first message not user data", {0x04, 0x02, 0xAA, 0xBB, 0x05, 0x01, 0xCC, 0x80}, nullptr, {}, true},
        {"type 260 is not 5", {0xFF, 0x05, 0x01, 0xCC, 0x80}, nullptr, {}, true},
        {"user data", {0x05, 0x03, 0xAA, 0xBB, 0xCC, 0x80}, nullptr, {0xAA, 0xBB, 0xCC}, false},
        {"empty user data", {0x05, 0x00, 0x80}, nullptr, {}, false},
        {"size over 255", longMessage, nullptr, longPayload, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        try
        {
            const auto block = H264MediaParser::ReadSEIUserData(c.rbsp.data(), c.rbsp.size());
            // Getting here means nothing was thrown, which is right only for cases without an
            // error.
            EXPECT_EQ(c.error, nullptr) << c.what << ": expected " << c.error;
            if (c.noBlock)
            {
                EXPECT_FALSE(block) << c.what;
            }
            else
            {
                ASSERT_TRUE(block) << c.what;
                EXPECT_EQ(Bytes(block->begin(), block->end()), c.block) << c.what;
            }
            EXPECT_TRUE(log.Messages().empty()) << c.what;
        }
        catch (const XException& e)
        {
            // A thrown error must be expected, match the message, and be logged once at level 4
            // with that text.
            ASSERT_NE(c.error, nullptr) << c.what << ": " << e.GetMsg();
            EXPECT_STREQ(e.GetMsg(), c.error) << c.what;
            const auto messages = log.Messages();
            ASSERT_EQ(messages.size(), 1u) << c.what;
            EXPECT_EQ(messages[0].level, 4);
            EXPECT_NE(messages[0].text.find(c.error), std::string::npos) << messages[0].text;
        }
    }
}

TEST(H264SeiTest, MalformedOrForeignSeiInAFrame)
{
    // The first message is a recovery point (type 6); the user data after it is not looked at.
    const Bytes secondMessage =
        Nal(0x06, {0x06, 0x01, 0x84, 0x05, 0x11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0x77, 0x80});
    const auto info = Parse(FrameBuilder().Add(secondMessage).Add(kIdr).Get());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->HasUserData());

    LogCapture log;
    // payloadSize 0x20 claims 32 bytes where far fewer follow, so the frame fails and logs.
    EXPECT_FALSE(Parse(FrameBuilder().Add(kIdr).Add(Nal(0x06, {0x05, 0x20, 0xAA, 0x80})).Get()));
    // An SEI unit holding only a start code tail reads as empty.
    EXPECT_FALSE(Parse(FrameBuilder().Add(kIdr).Raw({0, 0, 0, 1, 0x06, 0, 0, 1}).Get()));
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("Malformed SEI payload"), std::string::npos);
    EXPECT_NE(messages[1].text.find("RBSP data missing for SEI unit"), std::string::npos);
}

TEST(H264SpsTest, SizeWithCroppingAndFieldCoding)
{
    struct Case
    {
        const char* what;
        Sps sps;
        unsigned int width;
        unsigned int height;
        _CHROMA_FORMAT chroma;
    };
    // make turns macroblock and map unit counts into the minus1 fields, and a crop of all zeros
    // clears frame_cropping_flag.
    auto make = [](uint32_t profile, uint64_t chroma, bool frameMbsOnly, uint64_t wMbs, uint64_t hUnits,
                   std::array<uint64_t, 4> crop, bool separatePlane = false)
    {
        Sps s;
        s.profileIdc = profile;
        s.chromaFormatIdc = chroma;
        s.separateColourPlane = separatePlane;
        s.frameMbsOnly = frameMbsOnly;
        s.widthInMbsMinus1 = wMbs - 1;
        s.heightInMapUnitsMinus1 = hUnits - 1;
        s.crop = crop != std::array<uint64_t, 4>{};
        s.cropLeft = crop[0];
        s.cropRight = crop[1];
        s.cropTop = crop[2];
        s.cropBottom = crop[3];
        return s;
    };
    // 4:2:0 crops columns by 2 and rows by 2, or 4 for fields: 320 - (1 + 2) x 2 = 314, 192 - (3 +
    // 3) x 2 = 180; fields double the map units, 6 x 32 - 3 x 4 = 180, and 34 x 32 - 2 x 4 = 1080.
    // 4:2:2 crops rows by 1 (192 - 12); 4:4:4, separate planes and monochrome crop by 1 per frame
    // row, 2 per field row.
    const Case cases[] = {
        {"1080p Main", Sps(), 1920, 1080, CHROMA_FORMAT_NOT_SIGNALLED},
        {"1080 fields, Main", make(77, 1, false, 120, 34, {0, 0, 0, 2}), 1920, 1080, CHROMA_FORMAT_NOT_SIGNALLED},
        {"no cropping", make(66, 1, true, 11, 9, {}), 176, 144, CHROMA_FORMAT_NOT_SIGNALLED},
        {"4:2:0 crops by 2", make(100, 1, true, 20, 12, {1, 2, 3, 3}), 320 - 6, 192 - 12, CHROMA_FORMAT_YUV420},
        {"4:2:0 fields crop by 4 rows", make(100, 1, false, 20, 6, {0, 0, 0, 3}), 320, 180, CHROMA_FORMAT_YUV420},
        {"4:2:2 crops rows by 1", make(122, 2, true, 20, 12, {2, 0, 0, 12}), 316, 180, CHROMA_FORMAT_YUV422},
        {"4:2:2 fields crop rows by 2", make(122, 2, false, 20, 6, {0, 0, 1, 5}), 320, 180, CHROMA_FORMAT_YUV422},
        {"4:4:4 crops by 1", make(244, 3, true, 13, 8, {0, 8, 0, 8}), 200, 120, CHROMA_FORMAT_YUV444},
        {"4:4:4 separate planes", make(244, 3, false, 13, 4, {0, 8, 0, 4}, true), 200, 120, CHROMA_FORMAT_YUV444},
        {"monochrome crops by 1", make(100, 0, true, 7, 5, {0, 12, 0, 10}), 100, 70, CHROMA_FORMAT_MONOCHROME},
        {"monochrome fields crop rows by 2", make(100, 0, false, 7, 3, {0, 12, 0, 13}), 100, 70,
         CHROMA_FORMAT_MONOCHROME},
        {"chroma_format_idc 4 crops nothing", make(100, 4, true, 7, 5, {0, 12, 0, 10}), 112, 80,
         CHROMA_FORMAT_UNSPECIFIED},
    };
    for (const Case& c : cases)
    {
        const auto result = ReadSps(c.sps);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->frameWidth, c.width) << c.what;
        EXPECT_EQ(result->frameHeight, c.height) << c.what;
        EXPECT_EQ(result->chromaFormat, c.chroma) << c.what;

        // The same SPS inside a frame must give the same result through Parse.
        const auto info = Parse(FrameBuilder().Add(c.sps.Unit()).Add(kIdr).Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameWidth(), c.width) << c.what;
        EXPECT_EQ(info->GetFrameHeight(), c.height) << c.what;
        EXPECT_EQ(info->GetChromaFormat(), c.chroma) << c.what;
    }
}

TEST(H264SpsTest, Yuv444IsLogged)
{
    Sps sps;
    sps.profileIdc = 244;
    sps.chromaFormatIdc = 3;
    sps.crop = false;
    LogCapture log;
    // Parse logs one level-4 message for the 4:4:4 SPS under the default module.
    ASSERT_TRUE(Parse(FrameBuilder().Add(sps.Unit()).Add(kIdr).Get()));
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, 4);
    EXPECT_EQ(messages[0].module, "Bedrock:DefaultModule");
    EXPECT_EQ(messages[0].text, "Attempting to process frame using YUV 444. It _should_ work but YUV 444 is rare and "
                                "not properly tested, so it may not.");
}

TEST(H264SpsTest, ScalingListsAndPictureOrderCycleAreSkipped)
{
    std::vector<std::optional<std::vector<int>>> eight(8);
    eight[0] = std::vector<int>(16, 1);  // every entry coded
    eight[2] = std::vector<int>{3, -11}; // next becomes 0: the rest repeat the last scale
    eight[6] = std::vector<int>(64, 0);  // an 8x8 list
    eight[7] = std::vector<int>{-8};     // 0 at the first entry: the default list
    std::vector<std::optional<std::vector<int>>> twelve(12);
    twelve[1] = std::vector<int>(16, 2);
    twelve[9] = std::vector<int>(64, 1);
    twelve[11] = std::vector<int>{120, 128}; // 128 + 128 wraps to 0

    struct Case
    {
        const char* what;
        uint64_t chroma;
        std::vector<std::optional<std::vector<int>>> lists;
    };
    // The reader must skip exactly 8 lists for 4:2:0, 12 for 4:4:4 and the three cycle offsets, or
    // the size fields after them come out wrong.
    const Case cases[] = {{"4:2:0, eight lists", 1, eight}, {"4:4:4, twelve lists", 3, twelve}};
    for (const Case& c : cases)
    {
        Sps sps;
        sps.profileIdc = 100;
        sps.chromaFormatIdc = c.chroma;
        sps.scalingLists = c.lists;
        sps.pocType = 1;
        sps.pocCycle = {1, -1, 5};
        sps.crop = false;
        const auto result = ReadSps(sps);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->frameWidth, 1920u) << c.what;
        // Cropping is off, so 68 x 16 = 1088 rows.
        EXPECT_EQ(result->frameHeight, 1088u) << c.what;
    }
}

TEST(H264SpsTest, VuiTimingAndHrd)
{
    struct Case
    {
        const char* what;
        Vui vui;
        double frameRate;
        unsigned int bitRate;
    };
    Vui everything;
    everything.extendedSar = true;
    everything.overscan = true;
    everything.videoSignal = true;
    everything.colourDescription = true;
    everything.chromaLocation = true;
    // 50 / (2 x 1) gives 25 frames per second; ntsc gives 60000 / 2002, about 29.97; a zero tick
    // gives 0.
    everything.unitsInTickAndTimeScale = {{1, 50}};
    // The bit rate comes from the NAL HRD's last CPB: (31249 + 1) x 2^(6 + 1) = 31250 x 128; a VCL
    // HRD alone gives 0.
    everything.nalHrd = Hrd{{{15624, 15624}, {31249, 31249}}, 1};
    everything.vclHrd = Hrd{{{999, 999}}, 2};
    everything.bitstreamRestriction = true;

    Vui ntsc;
    ntsc.unitsInTickAndTimeScale = {{1001, 60000}};
    Vui zeroTick;
    zeroTick.unitsInTickAndTimeScale = {{0, 60000}};
    Vui vclOnly;
    vclOnly.vclHrd = Hrd{{{15624, 1}}, 1};
    Vui largeRate;
    // (0xFFFFFFFE + 1) x 2^(6 + 15) exceeds 32 bits and is capped at 0xFFFFFFFF.
    largeRate.nalHrd = Hrd{{{0xFFFFFFFEu, 0}}, 15};

    const Case cases[] = {
        {"every optional part", everything, 25.0, 31250u * 128u},
        {"29.97", ntsc, 30000.0 / 1001.0, 0},
        {"num_units_in_tick 0", zeroTick, 0.0, 0},
        {"VCL HRD only", vclOnly, 0.0, 0},
        {"rate beyond 32 bits saturates", largeRate, 0.0, 0xFFFFFFFFu},
        {"no timing", Vui(), 0.0, 0},
    };
    for (const Case& c : cases)
    {
        Sps sps;
        sps.vui = c.vui;
        const auto result = ReadSps(sps);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->frameRate, c.frameRate) << c.what;
        EXPECT_EQ(result->bitRate, c.bitRate) << c.what;
        EXPECT_EQ(result->frameWidth, 1920u) << c.what;

        // An SPS alone, no slice; Parse must still report the same rate and bit rate.
        const auto info = Parse(FrameBuilder().Add(sps.Unit()).Get());
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->GetFrameRate(), c.frameRate) << c.what;
        EXPECT_EQ(info->GetBitRate(), c.bitRate) << c.what;
    }
}

TEST(H264SpsTest, LevelIsRead)
{
    Sps sps;
    sps.levelIdc = 51;
    const auto result = ReadSps(sps);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->levelIdc, 51u);
}

TEST(H264SpsTest, ReservedConstraintBitsFailTheParse)
{
    // Each of the four bits after the constraint flags must on its own make ReadSPS throw a
    // ParsingException naming the parser's source file, and fail the whole frame.
    for (uint32_t reserved : {0x8u, 0x4u, 0x2u, 0x1u})
    {
        Sps sps;
        sps.reservedBits = reserved;
        const Bytes rbsp = sps.Rbsp();
        try
        {
            H264MediaParser::ReadSPS(rbsp.data(), rbsp.size());
            ADD_FAILURE() << "reserved bits " << reserved << " accepted";
        }
        catch (const ParsingException& e)
        {
            const std::string text = e.what();
            EXPECT_NE(text.find("H264MediaParser.cpp("), std::string::npos) << text;
            EXPECT_NE(text.find("): H264 Media Parsing Exception."), std::string::npos) << text;
        }
        MediaInfo out;
        const Bytes frame = FrameBuilder().Add(sps.Unit()).Add(kPps).Add(kIdr).Get();
        EXPECT_FALSE(H264MediaParser(frame.data(), frame.size()).Parse(out)) << reserved;
        EXPECT_EQ(out.GetMediaType(), MEDIA_TYPE_NONE);
    }
}

TEST(H264SpsTest, EveryTruncationFails)
{
    Sps sps;
    Vui vui;
    vui.unitsInTickAndTimeScale = {{1001, 60000}};
    vui.nalHrd = Hrd{{{15624, 15624}}, 1};
    vui.bitstreamRestriction = true;
    sps.vui = vui;
    const BitWriter writer = sps.Fields();
    const Bytes& fields = writer.Bytes();
    // Fields() lacks trailing bits, so every cut below ends before the SPS does, including one
    // that drops only the last partial byte.
    const size_t bitCount = writer.BitCount();
    ASSERT_GT(bitCount, 100u);
    // Runs while fewer than all bits are kept; 130 bits give cuts of 0 to 16 bytes.
    for (size_t bytes = 0; bytes * 8 < bitCount; ++bytes)
    {
        // A heap copy of exactly the bytes kept, so a read past them is caught.
        const Bytes cut(fields.begin(), fields.begin() + static_cast<long>(bytes));
        EXPECT_THROW(H264MediaParser::ReadSPS(cut.data(), cut.size()), XException) << bytes << " bytes";
        // A zero-byte cut would leave a unit of only its header byte.
        if (bytes > 0)
        {
            Bytes unit{0x67};
            unit.insert(unit.end(), cut.begin(), cut.end());
            EXPECT_FALSE(Parse(FrameBuilder().Add(unit).Add(kIdr).Get())) << bytes << " bytes";
        }
    }
}

TEST(H264SpsTest, ExpGolombTakesAtMost32LeadingZeros)
{
    Sps longCode;
    longCode.widthAsLongCode = 120; // (2^32 - 1 + 120) mod 2^32 = 119
    const auto result = ReadSps(longCode);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameWidth, 1920u);
    EXPECT_EQ(result->frameHeight, 1080u);

    // 33 zero bits where seq_parameter_set_id starts.
    BitWriter w;
    // Profile 77, the constraint byte and level 40, then 33 zeros where seq_parameter_set_id
    // begins, one more than the long form above; the read must throw and log once at level 4.
    w.U(8, 77).U(8, 0x40).U(8, 40).U(33, 0).U(1, 1).U(33, 0).U(8, 0xFF);
    LogCapture log;
    EXPECT_THROW(H264MediaParser::ReadSPS(w.Bytes().data(), w.Bytes().size()), XException);
    const auto messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, 4);
}

TEST(H264SpsTest, ImpossibleSizesFail)
{
    struct Case
    {
        const char* what;
        Sps sps;
    };
    Sps cropAll;
    cropAll.cropBottom = 544; // 2 * 544 = the whole 1088 rows
    Sps cropWide;
    // Each offset counts twice for 4:2:0, so the sum runs past 32 bits.
    cropWide.cropLeft = 0x80000000u;
    cropWide.cropRight = 0x80000000u;
    Sps tooWide;
    // 0xFFFFFFFF macroblocks of 16 pixels run past 32 bits.
    tooWide.widthInMbsMinus1 = 0xFFFFFFFEu;
    tooWide.crop = false;
    Sps constraintSet4;
    // The first of the four bits written after the constraint flags.
    constraintSet4.reservedBits = 0x8;
    const Case cases[] = {
        {"cropped to nothing", cropAll},
        {"crop offsets beyond 32 bits", cropWide},
        {"width beyond 32 bits", tooWide},
        {"constraint_set4_flag", constraintSet4},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Parse(FrameBuilder().Add(c.sps.Unit()).Add(kIdr).Get())) << c.what;
}
