/*
 * Scans an Annex B H.264 frame for NAL units and fills an H264Info with what they carry. Parse
 * first checks for a four-byte start code followed by a known header byte. It then repeatedly
 * finds the next start code and unit end, records each unit and passes it to HandleUnit.
 * HandleUnit sets the frame type from the first unit, decodes sequence parameter sets into size,
 * rate, bit rate and chroma format, and extracts unregistered user data from SEI. Payloads are
 * unescaped before any bit reading. The last SPS and PPS stay as pointers into the caller's frame,
 * which must outlive Parse, and become the SDP string.
 */
#include "H264MediaParser.h"

#include "UserDataBlock.h"

#include <MetaScope/PatternSearch.h>

#include <Bedrock/XBitsy.h>
#include <Bedrock/XException.h>
#include <Bedrock/XLog.h>
#include <Bedrock/XString.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

using namespace Bedrock;

namespace MEDIA_PARSER
{

// The message carries this source file and the line passed in, which callers give as __LINE__ at
// the failed check.
ParsingException::ParsingException(unsigned int line)
    : _text(XString::Format("%s(%u): H264 Media Parsing Exception.", __FILE__, line))
{
}

namespace
{

// Bit reading for parameter sets: every read is exact, so a truncated unit throws
// instead of reading invented zeros.
class RbspReader
{
public:
    RbspReader(const unsigned char* data, size_t length) : _bits(data, length) {}

    uint32_t U(unsigned int n) { return _bits.GetExactBits(n); }
    bool Flag() { return _bits.GetExactBits(1) != 0; }

    // ue(v). Kept modulo 2^32 like the 32-bit fields it fills.
    uint32_t UE()
    {
        // Counts leading zeros, then reads that many bits: 00101 has two zeros, giving 2^2 - 1 +
        // 0b01 = 4. More than 32 zeros is rejected, and at 32 zeros the sum can exceed 32 bits and
        // is truncated.
        unsigned int zeros = 0;
        while (_bits.GetExactBits(1) == 0)
        {
            if (++zeros > 32)
                X_THROW("H264MediaParser: Exp-Golomb code with more than 32 leading zero bits");
        }
        uint64_t value = (uint64_t{1} << zeros) - 1;
        if (zeros > 0)
            value += _bits.GetExactBits(zeros);
        return static_cast<uint32_t>(value);
    }

    // se(v), wide enough for every ue value.
    int64_t SE()
    {
        // Maps codes 1, 2, 3, 4 to 1, -1, 2, -2: odd codes are positive, even ones negative.
        const int64_t k = UE();
        if (k == 0)
            return 0;
        return (k & 1) ? (k + 1) / 2 : -(k / 2);
    }

private:
    XBitsy _bits;
};

void SkipScalingList(RbspReader& bits, unsigned int size)
{
    // The list is only skipped, but its deltas must still be read because it is variable-length;
    // reading stops once nextScale reaches 0.
    int64_t lastScale = 8;
    int64_t nextScale = 8;
    for (unsigned int j = 0; j < size; ++j)
    {
        // For lastScale 8 and delta -20 the new scale is 244. For delta -300 the inner % gives
        // -36, and the outer + 256 brings it to 220.
        if (nextScale != 0)
        {
            // A true modulo: a malformed delta may be far outside -128..127.
            nextScale = ((lastScale + bits.SE() + 256) % 256 + 256) % 256;
        }
        if (nextScale != 0)
            lastScale = nextScale;
    }
}

// hrd_parameters(). With a bit rate to fill (the NAL HRD), the last scheduling index wins.
void ReadHRD(RbspReader& bits, unsigned int* bitRate)
{
    // cpb_cnt_minus1 + 1 is computed in 64 bits, so a value of 2^32 - 1 does not wrap to zero
    // iterations.
    const uint64_t cpbCount = uint64_t{bits.UE()} + 1;
    const uint32_t bitRateScale = bits.U(4);
    bits.U(4); // cpb_size_scale
    for (uint64_t i = 0; i < cpbCount; ++i)
    {
        const uint64_t valueMinus1 = bits.UE();
        bits.UE();   // cpb_size_value_minus1
        bits.Flag(); // cbr_flag
        // With bit_rate_value_minus1 999 and scale 4, the rate is 1000 << 10 = 1,024,000.
        if (bitRate)
        {
            // Up to 2^32 * 2^21: saturate rather than wrap into a small, wrong rate.
            const uint64_t rate = (valueMinus1 + 1) << (6 + bitRateScale);
            *bitRate = rate > std::numeric_limits<unsigned int>::max() ? std::numeric_limits<unsigned int>::max()
                                                                       : static_cast<unsigned int>(rate);
        }
    }
    // These four fixed-length fields must be consumed so that the VUI reading that follows stays
    // aligned.
    bits.U(5); // initial_cpb_removal_delay_length_minus1
    bits.U(5); // cpb_removal_delay_length_minus1
    bits.U(5); // dpb_output_delay_length_minus1
    bits.U(5); // time_offset_length
}

void ReadVUI(RbspReader& bits, H264MediaParser::SPSResult& result)
{
    // Each optional VUI field is read even when unused, since later fields come after it in the
    // bit stream.
    if (bits.Flag()) // aspect_ratio_info_present_flag
    {
        if (bits.U(8) == 255) // Extended_SAR
        {
            bits.U(16);
            bits.U(16);
        }
    }
    if (bits.Flag()) // overscan_info_present_flag
        bits.Flag();
    if (bits.Flag()) // video_signal_type_present_flag
    {
        bits.U(3);
        bits.Flag();
        if (bits.Flag()) // colour_description_present_flag
        {
            bits.U(8);
            bits.U(8);
            bits.U(8);
        }
    }
    if (bits.Flag()) // chroma_loc_info_present_flag
    {
        bits.UE();
        bits.UE();
    }
    if (bits.Flag()) // timing_info_present_flag
    {
        // For 1001 units per tick and a time scale of 60000, the reported rate is 60000 / 1001 /
        // 2, about 29.97.
        const uint32_t numUnitsInTick = bits.U(32);
        const uint32_t timeScale = bits.U(32);
        bits.Flag(); // fixed_frame_rate_flag
        // A tick of 0 says nothing about the rate; report none rather than infinity.
        result.frameRate =
            numUnitsInTick == 0 ? 0.0 : static_cast<double>(timeScale) / static_cast<double>(numUnitsInTick) / 2.0;
    }
    // Only the NAL HRD fills the bit rate; the VCL HRD is read just to stay aligned.
    const bool nalHrd = bits.Flag();
    if (nalHrd)
        ReadHRD(bits, &result.bitRate);
    const bool vclHrd = bits.Flag();
    if (vclHrd)
        ReadHRD(bits, nullptr);
    if (nalHrd || vclHrd)
        bits.Flag(); // low_delay_hrd_flag
    bits.Flag();     // pic_struct_present_flag
    // The restriction block is the last VUI field read, so nothing after it is consumed.
    if (bits.Flag()) // bitstream_restriction_flag
    {
        bits.Flag();
        for (int i = 0; i < 6; ++i)
            bits.UE();
    }
}

// These are the profiles whose SPS carries chroma_format_idc, bit depths and scaling matrices
// before log2_max_frame_num.
bool IsHighProfile(uint32_t profileIdc)
{
    switch (profileIdc)
    {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
        return true;
    default:
        return false;
    }
}

// Start of the next unit in d[0..n). Position 0 is always tried; later positions only
// while i + 4 < n. Both start-code forms begin with two zero bytes, so only zero bytes
// found by memchr are examined.
bool FindUnitStart(const unsigned char* d, size_t n, size_t& unitStart)
{
    // For example, 00 00 01 67 gives unitStart 3, and 00 00 00 01 67 gives 4.
    if (n >= 3 && d[0] == 0 && d[1] == 0)
    {
        if (d[2] == 1)
        {
            unitStart = 3;
            return true;
        }
        if (n >= 4 && d[2] == 0 && d[3] == 1)
        {
            unitStart = 4;
            return true;
        }
    }
    // Later candidates start at i = 1 and need i + 4 < n, so fewer than six bytes leave none.
    if (n < 6)
        return false;
    const size_t last = n - 5;
    size_t i = 1;
    while (i <= last)
    {
        // Pair starts are capped at n - 5, so d[i + 3] is always readable.
        const unsigned char* pair = FindZeroPair(d + i, d + last);
        if (pair == nullptr)
            return false;
        i = static_cast<size_t>(pair - d);
        // i + 4 < n: both forms lie inside the data.
        if (d[i + 2] == 1)
        {
            unitStart = i + 3;
            return true;
        }
        if (d[i + 2] == 0 && d[i + 3] == 1)
        {
            unitStart = i + 4;
            return true;
        }
        // After 00 00 00 x a start code may begin one byte on. After 00 00 y with y above 1, no
        // pair can begin at i + 1 or i + 2, so three bytes are skipped.
        i += d[i + 2] == 0 ? 1 : 3;
    }
    return false;
}

// End of the unit starting at s: the first 00 00 00 or 00 00 01. Position s is always
// tried; later positions only while j + 3 < n; otherwise the unit runs to n.
size_t FindUnitEnd(const unsigned char* d, size_t n, size_t s)
{
    // A unit that opens with its own terminator has length 0, which FindNextUnit turns into
    // failure.
    if (s + 3 <= n && d[s] == 0 && d[s + 1] == 0 && d[s + 2] <= 1)
        return s;
    if (s + 4 >= n)
        return n;
    const size_t last = n - 4;
    size_t j = s + 1;
    while (j <= last)
    {
        const unsigned char* pair = FindZeroPair(d + j, d + last);
        if (pair == nullptr)
            return n;
        j = static_cast<size_t>(pair - d);
        // Both 00 00 00 and 00 00 01 end the unit; 00 00 02 and above do not.
        if (d[j + 2] <= 1)
            return j;
        // A byte d[j + 2] above 1 rules out pairs starting at j + 1 and j + 2.
        j += 3;
    }
    return n;
}

} // namespace

// A null frame gets length 0, which makes Parse return false.
H264MediaParser::H264MediaParser(const unsigned char* frame, size_t length)
    : _frame(frame), _frameLength(frame ? length : 0)
{
}

bool H264MediaParser::IsH264()
{
    static const unsigned char kStartCode[4] = {0x00, 0x00, 0x00, 0x01};
    PatternSearch search(_frame, _frameLength);
    // Only the first 00 00 00 01 is looked for; the byte at the returned position is then matched
    // against NAL header bytes.
    const unsigned char* header = search.find(kStartCode, sizeof kStartCode);
    if (header == nullptr || header == search.end())
        return false;
    // A header byte holds nal_ref_idc in bits 5-6 and the unit type in the low five: 0x67 is type
    // 7 with idc 3, 0x47 the same type with idc 2, and 0x27 with idc 1.
    switch (*header)
    {
    case 0x27: // sequence parameter set
    case 0x47:
    case 0x67:
    case 0x28: // picture parameter set
    case 0x48:
    case 0x68:
    case 0x01: // non-IDR slice
    case 0x41:
    case 0x65: // IDR slice
    case 0x06: // SEI
        return true;
    default:
        return false;
    }
}

bool H264MediaParser::FindNextUnit(const unsigned char* d, size_t n, size_t& unitStart, size_t& unitLength)
{
    // d is the rest of the frame; unitStart is relative to it and points just past the start code.
    size_t start = 0;
    if (!FindUnitStart(d, n, start))
        return false;
    const size_t length = FindUnitEnd(d, n, start) - start;
    // An empty unit is treated as the end of the frame, which stops Parse's loop.
    if (length == 0)
        return false;
    unitStart = start;
    unitLength = length;
    return true;
}

std::vector<unsigned char> H264MediaParser::RemoveEmulationPrevention(const unsigned char* payload, size_t length)
{
    // Escapes and start codes begin with a zero byte: copy the runs between zero bytes whole.
    std::vector<unsigned char> rbsp;
    rbsp.reserve(length);
    size_t copyFrom = 0;
    size_t i = 0;
    while (i < length)
    {
        const void* zero = std::memchr(payload + i, 0, length - i);
        if (zero == nullptr)
            break;
        const size_t k = static_cast<size_t>(static_cast<const unsigned char*>(zero) - payload);
        // For example, 12 00 00 03 01 becomes 12 00 00 01: the run up to the 03 is copied, and
        // copying resumes after it.
        if (k + 2 < length && payload[k + 1] == 0)
        {
            if (payload[k + 2] == 3)
            {
                rbsp.insert(rbsp.end(), payload + copyFrom, payload + k + 2);
                copyFrom = k + 3;
                // Scanning resumes past the 03, so the escaped zeros cannot pair with the bytes
                // after it.
                i = k + 3;
                continue;
            }
            if (payload[k + 2] == 1)
            {
                // A start code inside the payload ends it, and everything from that point on is
                // dropped.
                length = k;
                break;
            }
        }
        i = k + 1;
    }
    rbsp.insert(rbsp.end(), payload + copyFrom, payload + length);
    return rbsp;
}

XIRef<XMemory> H264MediaParser::ReadSEIUserData(const unsigned char* rbsp, size_t length)
{
    if (length == 0)
        X_THROW("RBSP data missing for SEI unit");

    size_t i = 0;
    uint64_t payloadType = 0;
    // Each 0xFF adds 255, and the first other byte ends the value, so FF 05 means 260.
    while (i < length && rbsp[i] == 0xFF)
    {
        payloadType += 0xFF;
        ++i;
    }
    if (i == length)
        X_THROW("Malformed SEI payload type");
    payloadType += rbsp[i++];
    if (i == length)
        X_THROW("Malformed SEI payload size");

    // Only the first message counts, and only user data unregistered.
    if (payloadType != 5)
        return nullptr;

    uint64_t payloadSize = 0;
    while (i < length && rbsp[i] == 0xFF)
    {
        payloadSize += 0xFF;
        ++i;
    }
    if (i == length)
        X_THROW("Malformed SEI payload size");
    payloadSize += rbsp[i++];
    // The payload must fit in the bytes that remain, and at least one byte must follow the size
    // field.
    if (i == length || length - i < payloadSize)
        X_THROW("Malformed SEI payload");

    // The 16-byte UUID and the user data behind it.
    return CopyUserDataBlock(rbsp + i, static_cast<size_t>(payloadSize));
}

H264MediaParser::SPSResult H264MediaParser::ReadSPS(const unsigned char* rbsp, size_t length)
{
    SPSResult result;
    RbspReader bits(rbsp, length);

    const uint32_t profileIdc = bits.U(8);
    bits.U(4);          // constraint_set0_flag .. constraint_set3_flag
    if (bits.U(4) != 0) // constraint_set4_flag, constraint_set5_flag, reserved_zero_2bits
        throw ParsingException(__LINE__);
    result.levelIdc = bits.U(8);
    bits.UE(); // seq_parameter_set_id

    uint32_t chromaFormatIdc = 1; // inferred when the profile does not carry it
    bool separateColourPlane = false;
    if (IsHighProfile(profileIdc))
    {
        chromaFormatIdc = bits.UE();
        switch (chromaFormatIdc)
        {
        case 0:
            result.chromaFormat = CHROMA_FORMAT_MONOCHROME;
            break;
        case 1:
            result.chromaFormat = CHROMA_FORMAT_YUV420;
            break;
        case 2:
            result.chromaFormat = CHROMA_FORMAT_YUV422;
            break;
        case 3:
            result.chromaFormat = CHROMA_FORMAT_YUV444;
            XLog::Write(X_DEFAULT_MODULE, 4, __LINE__, __FILE__,
                        "Attempting to process frame using YUV 444. It _should_ work but YUV 444 is rare and not "
                        "properly tested, so it may not.");
            // separate_colour_plane_flag exists only for 4:4:4; when it is set, the crop below
            // uses ChromaArrayType 0.
            separateColourPlane = bits.Flag();
            break;
        default:
            result.chromaFormat = CHROMA_FORMAT_UNSPECIFIED;
            break;
        }
        bits.UE();       // bit_depth_luma_minus8
        bits.UE();       // bit_depth_chroma_minus8
        bits.Flag();     // qpprime_y_zero_transform_bypass_flag
        if (bits.Flag()) // seq_scaling_matrix_present_flag
        {
            // 4:4:4 carries twelve lists. The first six are 4x4 lists of 16 entries, the rest 8x8
            // lists of 64.
            const unsigned int lists = chromaFormatIdc == 3 ? 12 : 8;
            for (unsigned int i = 0; i < lists; ++i)
            {
                if (bits.Flag())
                    SkipScalingList(bits, i < 6 ? 16 : 64);
            }
        }
    }
    else
    {
        result.chromaFormat = CHROMA_FORMAT_NOT_SIGNALLED;
    }

    bits.UE(); // log2_max_frame_num_minus4
    const uint32_t picOrderCntType = bits.UE();
    if (picOrderCntType == 0)
    {
        bits.UE(); // log2_max_pic_order_cnt_lsb_minus4
    }
    else if (picOrderCntType == 1)
    {
        bits.Flag(); // delta_pic_order_always_zero_flag
        bits.SE();   // offset_for_non_ref_pic
        bits.SE();   // offset_for_top_to_bottom_field
        const uint32_t cycle = bits.UE();
        for (uint32_t i = 0; i < cycle; ++i)
            bits.SE();
    }

    bits.UE();   // max_num_ref_frames
    bits.Flag(); // gaps_in_frame_num_value_allowed_flag
    const uint64_t widthInMbs = uint64_t{bits.UE()} + 1;
    const uint64_t heightInMapUnits = uint64_t{bits.UE()} + 1;
    const bool frameMbsOnly = bits.Flag();
    if (!frameMbsOnly)
        bits.Flag(); // mb_adaptive_frame_field_flag
    bits.Flag();     // direct_8x8_inference_flag

    // For example, 120 macroblocks wide and 68 map units high, frame-only, gives 1920 x 1088; a
    // bottom crop of 4 in 4:2:0 removes 2 * 4 = 8 rows, leaving 1080.
    const uint64_t fieldFactor = frameMbsOnly ? 1 : 2;
    uint64_t width = widthInMbs * 16;
    uint64_t height = fieldFactor * heightInMapUnits * 16;

    if (bits.Flag()) // frame_cropping_flag
    {
        const uint64_t left = bits.UE();
        const uint64_t right = bits.UE();
        const uint64_t top = bits.UE();
        const uint64_t bottom = bits.UE();
        const uint32_t chromaArrayType = separateColourPlane ? 0 : chromaFormatIdc;
        // For other ChromaArrayType values the crop offsets are read but not applied.
        if (chromaArrayType <= 3)
        {
            uint64_t cropUnitX = 1;
            uint64_t cropUnitY = fieldFactor;
            if (chromaArrayType != 0)
            {
                // (SubWidthC, SubHeightC): 4:2:0 (2, 2), 4:2:2 (2, 1), 4:4:4 (1, 1).
                cropUnitX = chromaArrayType == 3 ? 1 : 2;
                cropUnitY = (chromaArrayType == 1 ? 2 : 1) * fieldFactor;
            }
            const uint64_t cropWidth = cropUnitX * (left + right);
            const uint64_t cropHeight = cropUnitY * (top + bottom);
            // Cropping the whole picture away would wrap the unsigned size.
            if (cropWidth >= width || cropHeight >= height)
                throw ParsingException(__LINE__);
            width -= cropWidth;
            height -= cropHeight;
        }
    }
    // Sizes are built from 32-bit ue values multiplied by up to 32, so they can exceed the
    // unsigned int range.
    if (width > std::numeric_limits<unsigned int>::max() || height > std::numeric_limits<unsigned int>::max())
        throw ParsingException(__LINE__);
    result.frameWidth = static_cast<unsigned int>(width);
    result.frameHeight = static_cast<unsigned int>(height);

    // Without VUI, the frame rate and bit rate keep their SPSResult defaults.
    if (bits.Flag()) // vui_parameters_present_flag
        ReadVUI(bits, result);
    return result;
}

bool H264MediaParser::HandleUnit(const unsigned char* unit, size_t length, unsigned int index, H264Info& info)
{
    // A unit needs its header byte and at least one payload byte.
    if (length < 2)
        return false;
    // Only the first unit of the frame decides its frame type; later units only add information.
    const bool first = index == 0;
    switch (unit[0] & 0x1F)
    {
    case 1: // non-IDR slice
    case 2: // slice data partitions A, B, C
    case 3:
    case 4:
        if (first)
            info.SetFrameType(FRAME_TYPE_NON_KEY);
        return true;

    case 5: // IDR slice
        if (first)
            info.SetFrameType(FRAME_TYPE_KEY);
        info.SetContainsKeyFrame(true);
        return true;

    case 6: // SEI
    {
        if (first)
            info.SetFrameType(FRAME_TYPE_SEI);
        // The header byte is skipped, and the SEI is read from the unescaped payload.
        const std::vector<unsigned char> rbsp = RemoveEmulationPrevention(unit + 1, length - 1);
        try
        {
            // Null means the first SEI message is not unregistered user data, so nothing is added.
            XIRef<XMemory> block = ReadSEIUserData(rbsp.data(), rbsp.size());
            if (block)
                info.AddUserData(UserDataEntry(block, index));
        }
        catch (const XException&)
        {
            // A malformed SEI makes the whole Parse fail.
            return false;
        }
        return true;
    }

    case 7: // sequence parameter set
    {
        if (first)
            info.SetFrameType(FRAME_TYPE_SPS);
        // These point into the frame, which must still be alive when Parse builds the SDP string
        // from them.
        _lastSPS = unit;
        _lastSPSLength = length;
        const std::vector<unsigned char> rbsp = RemoveEmulationPrevention(unit + 1, length - 1);
        SPSResult sps;
        try
        {
            sps = ReadSPS(rbsp.data(), rbsp.size());
        }
        catch (const ParsingException&)
        {
            return false;
        }
        catch (const XException&)
        {
            return false;
        }
        // A later valid SPS in the same frame overwrites these values.
        info.SetFrameWidth(sps.frameWidth);
        info.SetFrameHeight(sps.frameHeight);
        info.SetFrameRate(sps.frameRate);
        info.SetBitRate(sps.bitRate);
        info.SetChromaFormat(sps.chromaFormat);
        info._levelIdc = sps.levelIdc;
        info.SetStreamInfo(true);
        return true;
    }

    case 8: // picture parameter set
        if (first)
            info.SetFrameType(FRAME_TYPE_PPS);
        _lastPPS = unit;
        _lastPPSLength = length;
        return true;

    // Returning false here makes Parse reject the whole frame.
    default: // unspecified, access unit delimiter, end of sequence, filler, extensions...
        return false;
    }
}

bool H264MediaParser::Parse(MediaInfo& out)
{
    H264Info info;
    // NAL unit lengths are 32-bit.
    if (_frameLength == 0 || _frameLength > 0xFFFFFFFFu || !IsH264())
        return false;

    // Reset so that the SDP string reflects only units found in this call.
    _lastSPS = nullptr;
    _lastSPSLength = 0;
    _lastPPS = nullptr;
    _lastPPSLength = 0;
    info.SetMediaType(MEDIA_TYPE_H264);

    std::vector<NALUnit> units;
    units.reserve(8);
    size_t position = 0;
    unsigned int index = 0;
    while (position < _frameLength)
    {
        size_t start = 0;
        size_t length = 0;
        if (!FindNextUnit(_frame + position, _frameLength - position, start, length))
            break;
        const unsigned char* unit = _frame + position + start;
        // The length fits in 32 bits because the frame length was checked above.
        units.push_back(NALUnit{unit, static_cast<uint32_t>(length), static_cast<uint32_t>(unit[0] & 0x1F)});
        if (!HandleUnit(unit, length, index, info))
            return false;
        // position moves past the start code and the unit, so the next search begins at the unit's
        // terminator.
        position += start + length;
        ++index;
    }
    info.SetNALUnits(std::move(units));

    // Both parameter sets are needed. Each is base64-encoded as its whole unit, header byte
    // included and still escaped, SPS first.
    if (_lastSPS != nullptr && _lastSPSLength != 0 && _lastPPS != nullptr && _lastPPSLength != 0)
    {
        XString sdp("sprop-parameter-sets=");
        sdp += XString::Base64Encode(_lastSPS, _lastSPSLength);
        sdp += ',';
        sdp += XString::Base64Encode(_lastPPS, _lastPPSLength);
        info.SetSDPCodecData(sdp);
    }

    // Only the MediaInfo part goes to the caller.
    out = std::move(info);
    return true;
}

} // namespace MEDIA_PARSER
