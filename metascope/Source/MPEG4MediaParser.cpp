#include "MPEG4MediaParser.h"

#include "UserDataBlock.h"

#include <MetaScope/PatternSearch.h>

#include <Bedrock/XBitsy.h>
#include <Bedrock/XString.h>

#include <cstdint>
#include <utility>
#include <vector>

using namespace Bedrock;

namespace MEDIA_PARSER
{

namespace
{

const unsigned char kStartCode[3] = {0x00, 0x00, 0x01};

const unsigned char kVideoObjectLayer = 0x20; // layer id 0; 0x21..0x2F are listed, not read
const unsigned char kVisualObjectSequence = 0xB0;
const unsigned char kUserData = 0xB2;
const unsigned char kVisualObject = 0xB5;
const unsigned char kVideoObjectPlane = 0xB6;

// Lower-case hex, two digits per byte.
void AppendHex(XString& text, const unsigned char* begin, const unsigned char* end)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string& out = text;
    out.reserve(out.size() + 2 * static_cast<size_t>(end - begin));
    for (const unsigned char* b = begin; b < end; ++b)
    {
        out += kDigits[*b >> 4];
        out += kDigits[*b & 0x0F];
    }
}

} // namespace

MPEG4MediaParser::MPEG4MediaParser(const unsigned char* frame, size_t length)
    : _frame(frame), _frameLength(frame ? length : 0)
{
}

bool MPEG4MediaParser::IsMPEG4()
{
    PatternSearch search(_frame, _frameLength);
    while (const unsigned char* value = search.find(kStartCode, sizeof kStartCode))
    {
        if (value == search.end())
            return false;
        const unsigned char v = *value;
        if ((v >= 0x20 && v <= 0x2F) || v == kVisualObjectSequence || v == kUserData || v == kVisualObject ||
            v == kVideoObjectPlane)
            return true;
    }
    return false;
}

bool MPEG4MediaParser::Parse(MediaInfo& out)
{
    MPEG4Info info;
    info.SetContainsKeyFrame(false);
    info.SetFrameType(FRAME_TYPE_NON_KEY);
    // Segment lengths are 32-bit.
    if (_frameLength == 0 || _frameLength > 0xFFFFFFFFu || !IsMPEG4())
        return false;

    const unsigned char* const frameEnd = _frame + _frameLength;
    // Where the last segment (and a user-data block in it) stops: the frame's end, or a
    // start code that ends the frame without a value byte.
    const unsigned char* dataEnd = frameEnd;
    const unsigned char* pendingUserData = nullptr;
    const unsigned char* vosStart = nullptr;
    std::vector<NALUnit> segments;
    segments.reserve(8);
    NALUnit current;
    unsigned int index = 0;

    PatternSearch search(_frame, _frameLength);
    while (const unsigned char* p = search.find(kStartCode, sizeof kStartCode))
    {
        const unsigned char* const codeStart = p - sizeof kStartCode;
        if (p == frameEnd)
        {
            dataEnd = codeStart;
            break;
        }
        if (index > 0)
        {
            current.length = static_cast<uint32_t>(codeStart - current.data);
            segments.push_back(current);
        }
        current = NALUnit{p, 0, *p};
        info.SetMediaType(MEDIA_TYPE_MPEG4);

        if (pendingUserData != nullptr)
        {
            info.AddUserData(UserDataEntry(
                CopyUserDataBlock(pendingUserData, static_cast<size_t>(codeStart - pendingUserData)), index - 1));
            pendingUserData = nullptr;
        }

        // The byte after the start-code value, when the frame has one.
        const bool hasNext = p + 1 < frameEnd;
        switch (*p)
        {
        case kVideoObjectLayer:
            ReadVOLHeader(p, vosStart, info);
            break;
        case kVisualObjectSequence:
            info.SetFrameType(FRAME_TYPE_KEY);
            info.SetContainsKeyFrame(true);
            info._profileAndLevel = hasNext ? p[1] : 0;
            vosStart = codeStart;
            break;
        case kVideoObjectPlane:
            // vop_coding_type 00: intra-coded.
            if (hasNext && (p[1] & 0xC0) == 0)
            {
                info.SetFrameType(FRAME_TYPE_KEY);
                info.SetContainsKeyFrame(true);
            }
            break;
        case kUserData:
            pendingUserData = p + 1;
            break;
        default:
            break;
        }
        ++index;
    }

    if (index > 0)
    {
        current.length = static_cast<uint32_t>(dataEnd - current.data);
        segments.push_back(current);
    }
    info.SetNALUnits(std::move(segments));
    if (pendingUserData != nullptr)
    {
        info.AddUserData(UserDataEntry(
            CopyUserDataBlock(pendingUserData, static_cast<size_t>(dataEnd - pendingUserData)), index - 1));
    }

    // Only the MediaInfo part goes to the caller.
    out = std::move(info);
    return true;
}

void MPEG4MediaParser::ReadVOLHeader(const unsigned char* value, const unsigned char* vosStart, MPEG4Info& info) const
{
    info.SetStreamInfo(true);
    info.SetFrameType(FRAME_TYPE_KEY);
    info.SetContainsKeyFrame(true);

    const unsigned char* const frameEnd = _frame + _frameLength;
    // A header cut off by the frame's end reads zero bits from there on; the bit reader
    // never reads outside the frame.
    XBitsy bits(value + 1, static_cast<size_t>(frameEnd - (value + 1)));

    bits.GetBits(1); // random_accessible_vol
    bits.GetBits(8); // video_object_type_indication
    uint32_t verid = 0;
    if (bits.GetBits(1)) // is_object_layer_identifier
    {
        verid = bits.GetBits(4);
        bits.GetBits(3); // video_object_layer_priority
    }
    if (bits.GetBits(4) == 15) // aspect_ratio_info: extended PAR
    {
        bits.GetBits(8);
        bits.GetBits(8);
    }

    info.SetChromaFormat(CHROMA_FORMAT_UNSPECIFIED);
    if (bits.GetBits(1)) // vol_control_parameters
    {
        if (bits.GetBits(2) == 1)
            info.SetChromaFormat(CHROMA_FORMAT_YUV420);
        bits.GetBits(1);     // low_delay
        if (bits.GetBits(1)) // vbv_parameters
        {
            static const unsigned int kVbvFields[] = {15, 1, 15, 1, 15, 1, 3, 11, 1, 15, 1};
            for (unsigned int width : kVbvFields)
                bits.GetBits(width);
        }
    }

    const uint32_t shape = bits.GetBits(2);
    info._layerShape = static_cast<int32_t>(shape);
    if (shape == 3 && verid != 1) // grayscale
        bits.GetBits(4);          // video_object_layer_shape_extension

    bits.GetBits(1); // marker
    const uint32_t resolution = bits.GetBits(16);
    info._timeIncrementResolution = resolution;
    bits.GetBits(1); // marker
    info._fixedRate = bits.GetBits(1) != 0;
    if (info._fixedRate)
    {
        // Wide enough for 0 .. resolution - 1, at least one bit: one bit more for a
        // power-of-two resolution would shift every field after it.
        const uint32_t increment = bits.GetBits(XBitsy::NeededBits(resolution > 0 ? resolution - 1 : 0));
        info._fixedTimeIncrement = increment;
        if (increment != 0)
            info.SetFrameRate(static_cast<double>(resolution / increment));
    }

    if (shape == 0) // rectangular
    {
        bits.GetBits(1); // marker
        const uint32_t width = bits.GetBits(13);
        bits.GetBits(1); // marker
        const uint32_t height = bits.GetBits(13);
        bits.GetBits(1); // marker
        info.SetFrameWidth(width);
        info.SetFrameHeight(height);
    }

    if (vosStart == nullptr)
        return;
    // The configuration runs from the VOS start code to the next start code after this
    // VOL; a start code needs its value byte, so the frame's last byte is not searched.
    PatternSearch search(value, static_cast<size_t>(frameEnd - 1 - value));
    const unsigned char* const after = search.find(kStartCode, sizeof kStartCode);
    if (after == nullptr)
        return;
    XString sdp("profile-level-id=");
    sdp += XString::Format("%d;config=", static_cast<int>(info._profileAndLevel));
    AppendHex(sdp, vosStart, after - sizeof kStartCode);
    info.SetSDPCodecData(sdp);
}

} // namespace MEDIA_PARSER
