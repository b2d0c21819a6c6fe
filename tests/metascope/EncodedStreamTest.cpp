// The readers on frames made by real encoders (scripts/make-stream-data), checked against
// what ffprobe, ffmpeg's RTP muxer and ffmpeg's header trace report for the same streams
// (tests/data/media/manifest.json).

#include "H264MediaParser.h"
#include "MPEG4MediaParser.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestData.h"

using namespace MEDIA_PARSER;
using nlohmann::json;

namespace
{

using Bytes = std::vector<unsigned char>;

// Parses the manifest on the first call only; the static local keeps the tree for every later
// call, and C++ runs its initializer once even with concurrent callers.
const json& Manifest()
{
    static const json manifest = []
    {
        const Bytes text = ReadTestData("media/manifest.json");
        return json::parse(text.begin(), text.end());
    }();
    return manifest;
}

// Copies the stream entries whose "codec" field equals codec, in manifest order; an unknown codec
// gives an empty list, which the counts in ManifestListsTheStreams catch.
std::vector<json> Streams(const std::string& codec)
{
    std::vector<json> streams;
    for (const json& stream : Manifest()["streams"])
        if (stream["codec"] == codec)
            streams.push_back(stream);
    return streams;
}

// One packet (access unit or VOP with its headers) of a stream, as ffprobe delimits it.
Bytes Packet(const Bytes& file, const json& packet)
{
    const size_t pos = packet["pos"];
    const size_t size = packet["size"];
    EXPECT_LE(pos + size, file.size());
    // Copies the byte range [pos, pos + size) of the file, so each parser gets a buffer holding
    // exactly one packet.
    return Bytes(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos + size));
}

// Divides the two sides of an ffprobe fraction: "30000/1001" gives about 29.97 and "25/1" gives
// 25.
double Rate(const std::string& fraction)
{
    const size_t slash = fraction.find('/');
    return std::stod(fraction.substr(0, slash)) / std::stod(fraction.substr(slash + 1));
}

// The value of `key` in an fmtp parameter list "a=b; c=d".
std::string FmtpValue(const std::string& fmtp, const std::string& key)
{
    // Walks the ';'-separated items, drops the spaces before each, and returns what follows "key="
    // in the first item starting with it; for "profile-level-id=1; config=000001b0" and key
    // "config" that is "000001b0". The match is anchored at the item's start, so a key that only
    // ends another key's name does not match.
    size_t start = 0;
    while (start < fmtp.size())
    {
        size_t end = fmtp.find(';', start);
        if (end == std::string::npos)
            end = fmtp.size();
        std::string item = fmtp.substr(start, end - start);
        item.erase(0, item.find_first_not_of(' '));
        if (item.rfind(key + "=", 0) == 0)
            return item.substr(key.size() + 1);
        start = end + 1;
    }
    // A missing key is a non-fatal failure; the empty result then fails the comparisons that use
    // it.
    ADD_FAILURE() << "no " << key << " in " << fmtp;
    return {};
}

std::string Lower(std::string text)
{
    // Lets the peer's hex be compared with the reader's config by plain prefix tests; the unsigned
    // char cast keeps std::tolower defined for bytes above 0x7F.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    // Two hex digits per byte, "0a1b" giving {0x0A, 0x1B}; an odd trailing digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Every unit sits right after a start code, in frame order, and the units together with
// their start codes (and zero bytes before four-byte codes) make up the frame from the
// first start code on.
void ExpectUnitsTileTheFrame(const Bytes& frame, const std::vector<NALUnit>& units)
{
    ASSERT_FALSE(units.empty());
    // cursor is the end of the previous unit, starting at the frame's first byte, so the gap
    // before each start code can be checked.
    const unsigned char* cursor = frame.data();
    for (const NALUnit& unit : units)
    {
        // There must be room for a three-byte start code between the previous unit and this one.
        ASSERT_GE(unit.data, cursor + 3);
        // Anything before the three-byte code may only be zero, such as the extra zero of a
        // four-byte code or trailing zeros.
        for (const unsigned char* b = cursor; b < unit.data - 3; ++b)
            EXPECT_EQ(*b, 0) << "only zero bytes between units";
        EXPECT_EQ(unit.data[-3], 0);
        EXPECT_EQ(unit.data[-2], 0);
        EXPECT_EQ(unit.data[-1], 1);
        cursor = unit.data + unit.length;
        ASSERT_LE(cursor, frame.data() + frame.size());
    }
    // The last unit must reach the frame's end, so no byte is left unassigned.
    EXPECT_EQ(cursor, frame.data() + frame.size());
}

// x264 sends a picture timing SEI before each picture when it signals an HRD or field coding.
_FRAME_TYPE H264NonKeyFrameType(const std::string& file)
{
    // Only these two files have an SEI first in their non-key packets; any other file expects
    // FRAME_TYPE_NON_KEY.
    static const std::map<std::string, _FRAME_TYPE> withTiming = {{"h264-main-1080p.264", FRAME_TYPE_SEI},
                                                                  {"h264-interlaced.264", FRAME_TYPE_SEI}};
    const auto it = withTiming.find(file);
    return it == withTiming.end() ? FRAME_TYPE_NON_KEY : it->second;
}

_CHROMA_FORMAT H264Chroma(const json& sps)
{
    // The manifest omits chroma_format_idc when the SPS does not carry it, which the reader
    // reports as not signalled; values 0 to 3 index formats in the order of the standard's
    // chroma_format_idc.
    if (!sps.contains("chroma_format_idc"))
        return CHROMA_FORMAT_NOT_SIGNALLED;
    static const _CHROMA_FORMAT formats[] = {CHROMA_FORMAT_MONOCHROME, CHROMA_FORMAT_YUV420, CHROMA_FORMAT_YUV422,
                                             CHROMA_FORMAT_YUV444};
    return formats[sps["chroma_format_idc"].get<int>()];
}

} // namespace

TEST(EncodedStreamTest, ManifestListsTheStreams)
{
    // Lower bounds guard against a manifest that lost streams, which would let the loops below
    // pass while testing less.
    EXPECT_GE(Streams("h264").size(), 7u);
    EXPECT_GE(Streams("mpeg4").size(), 3u);
}

TEST(EncodedStreamTest, H264FramesMatchWhatThePeerReports)
{
    for (const json& stream : Streams("h264"))
    {
        const std::string file = stream["file"];
        SCOPED_TRACE(file);
        const Bytes bytes = ReadTestData("media/" + file);
        const json& probe = stream["ffprobe"];
        const json& sps = stream["sps"];
        // Set by any packet of the stream, so at least one SEI somewhere in it must carry the
        // encoder's text.
        bool sawEncoderUserData = false;

        for (const json& packet : stream["packets"])
        {
            SCOPED_TRACE("packet at " + packet["pos"].dump());
            const Bytes frame = Packet(bytes, packet);
            const bool key = packet["key"];
            H264MediaParser parser(frame.data(), frame.size());
            ASSERT_TRUE(parser.IsH264());
            MediaInfo info;
            // Created before Parse so it records every message logged during that call; key frames
            // check the count below.
            LogCapture log;
            ASSERT_TRUE(parser.Parse(info));

            EXPECT_EQ(info.GetMediaType(), MEDIA_TYPE_H264);
            EXPECT_EQ(info.ContainsKeyFrame(), key);
            ExpectUnitsTileTheFrame(frame, info.GetNALUnits());
            // Each user data block names the index of the unit it came from, which must be an SEI
            // unit (type 6).
            for (const auto& [block, index] : info.GetUserData())
            {
                ASSERT_LT(index, info.GetNALUnits().size());
                EXPECT_EQ(info.GetNALUnits()[index].type, 6u);
                const std::string text(block->begin(), block->end());
                sawEncoderUserData |= text.find("x264 - core") != std::string::npos;
            }
            if (!key)
            {
                EXPECT_EQ(info.GetFrameType(), H264NonKeyFrameType(file));
                EXPECT_FALSE(info.HasStreamInfo());
                EXPECT_TRUE(info.GetSDPCodecData().empty());
                continue;
            }

            // A missing chroma_format_idc counts as 4:2:0 (value 1), so only streams that state 3
            // expect the single YUV 444 log message.
            const bool yuv444 = sps.value("chroma_format_idc", 1) == 3;
            EXPECT_EQ(log.Messages().size(), yuv444 ? 1u : 0u) << "the YUV 444 record, once per SPS";

            // x264 repeats SPS and PPS in front of every IDR picture.
            EXPECT_EQ(info.GetFrameType(), FRAME_TYPE_SPS);
            ASSERT_TRUE(info.HasStreamInfo());
            EXPECT_EQ(info.GetFrameWidth(), probe["width"].get<unsigned int>());
            EXPECT_EQ(info.GetFrameHeight(), probe["height"].get<unsigned int>());
            EXPECT_NEAR(info.GetFrameRate(), Rate(probe["r_frame_rate"]), 1e-9);
            EXPECT_EQ(info.GetChromaFormat(), H264Chroma(sps));
            // Streams without a NAL HRD have no nal_hrd_bit_rate in the manifest and expect 0.
            EXPECT_EQ(info.GetBitRate(), sps.value("nal_hrd_bit_rate", 0u));
            EXPECT_EQ(info.GetSDPCodecData(),
                      "sprop-parameter-sets=" + FmtpValue(stream["fmtp"], "sprop-parameter-sets"));

            const auto& units = info.GetNALUnits();
            // Reads the level from the first SPS unit directly: skip the one-byte NAL header, undo
            // emulation prevention, then pass the RBSP to ReadSPS.
            const auto spsUnit = std::find_if(units.begin(), units.end(), [](const NALUnit& u) { return u.type == 7; });
            ASSERT_NE(spsUnit, units.end());
            const Bytes rbsp = H264MediaParser::RemoveEmulationPrevention(spsUnit->data + 1, spsUnit->length - 1);
            EXPECT_EQ(H264MediaParser::ReadSPS(rbsp.data(), rbsp.size()).levelIdc,
                      sps["level_idc"].get<unsigned int>());
        }
        EXPECT_TRUE(sawEncoderUserData) << "x264's SEI user data";
    }
}

TEST(EncodedStreamTest, Mpeg4FramesMatchWhatThePeerReports)
{
    // The frame rate follows the reader's rule, which is not always the peer's figure.
    struct Expected
    {
        double frameRate;
        const char* why;
    };
    const std::map<std::string, Expected> rates = {
        {"mpeg4-stream.m4v",
         {0.0, "ffmpeg's encoder writes fixed_vop_rate 0; ffprobe's 25/1 comes from the time base, not the VOL"}},
        {"mpeg4-xvid-16fps.m4v",
         {16.0, "as ffprobe; the resolution 16 is a power of two and the increment takes 4 bits"}},
        {"mpeg4-xvid-29.97.m4v", {29.0, "the integer quotient 30000 / 1001; ffprobe says 30000/1001"}},
    };

    for (const json& stream : Streams("mpeg4"))
    {
        const std::string file = stream["file"];
        SCOPED_TRACE(file);
        // Every MPEG-4 stream in the manifest needs a row in rates; the ASSERT stops this stream
        // before rates.at could throw.
        ASSERT_EQ(rates.count(file), 1u) << "add the expected frame rate of a new stream";
        const Expected& expected = rates.at(file);
        const Bytes bytes = ReadTestData("media/" + file);
        const json& probe = stream["ffprobe"];

        // The peer's config runs on through the user data after the VOL; the documented
        // one stops at the first start code after the VOL.
        const std::string peerConfig = Lower(FmtpValue(stream["fmtp"], "config"));
        // ffmpeg's RTP muxer always writes profile-level-id=1; the reader takes
        // profile_and_level_indication from the VOS, which the config starts with.
        ASSERT_EQ(peerConfig.rfind("000001b0", 0), 0u);
        // The two hex digits after the eight of the VOS start code are
        // profile_and_level_indication, written in decimal for the SDP: "08" becomes "8".
        const std::string peerProfile = std::to_string(std::stoi(peerConfig.substr(8, 2), nullptr, 16));
        // Counts packets that carried a VOL; each stream needs at least one.
        int keyFramesWithHeaders = 0;

        for (const json& packet : stream["packets"])
        {
            SCOPED_TRACE("packet at " + packet["pos"].dump());
            const Bytes frame = Packet(bytes, packet);
            const bool key = packet["key"];
            MPEG4MediaParser parser(frame.data(), frame.size());
            ASSERT_TRUE(parser.IsMPEG4());
            MediaInfo info;
            ASSERT_TRUE(parser.Parse(info));

            EXPECT_EQ(info.GetMediaType(), MEDIA_TYPE_MPEG4);
            EXPECT_EQ(info.ContainsKeyFrame(), key);
            EXPECT_EQ(info.GetFrameType(), key ? FRAME_TYPE_KEY : FRAME_TYPE_NON_KEY);
            ExpectUnitsTileTheFrame(frame, info.GetNALUnits());
            // Packets without VOL headers must carry no user data either.
            if (!info.HasStreamInfo())
            {
                EXPECT_FALSE(info.HasUserData());
                continue;
            }

            ++keyFramesWithHeaders;
            EXPECT_TRUE(key);
            EXPECT_EQ(info.GetFrameWidth(), probe["width"].get<unsigned int>());
            EXPECT_EQ(info.GetFrameHeight(), probe["height"].get<unsigned int>());
            // An exact comparison, since the table holds the reader's own rule; why explains a
            // mismatch.
            EXPECT_EQ(info.GetFrameRate(), expected.frameRate) << expected.why;
            EXPECT_EQ(info.GetChromaFormat(), CHROMA_FORMAT_YUV420);

            const std::string sdp = info.GetSDPCodecData();
            // With profile 8 this is "profile-level-id=8;config=".
            const std::string prefix = "profile-level-id=" + peerProfile + ";config=";
            ASSERT_EQ(sdp.rfind(prefix, 0), 0u) << sdp;
            const std::string config = sdp.substr(prefix.size());
            // The reader's config must be a leading part of the peer's; what remains is the user
            // data the peer runs on into.
            ASSERT_EQ(peerConfig.rfind(config, 0), 0u) << config << " is not where " << peerConfig << " starts";
            const std::string rest = peerConfig.substr(config.size());
            ASSERT_EQ(rest.rfind("000001b2", 0), 0u) << rest;

            // The encoder's user data block, as the peer's config carries it.
            ASSERT_EQ(info.GetUserData().size(), 1u);
            const auto& [block, index] = info.GetUserData()[0];
            // substr(8) drops the eight hex digits of the user data start code, leaving the
            // block's bytes.
            EXPECT_EQ(Bytes(block->begin(), block->end()), FromHex(rest.substr(8)));
            ASSERT_LT(index, info.GetNALUnits().size());
            // 0xB2 is the last byte of the user data start code, so the block's index must name
            // that unit.
            EXPECT_EQ(info.GetNALUnits()[index].type, 0xB2u);
        }
        EXPECT_GE(keyFramesWithHeaders, 1);
    }
}
