#ifndef METASCOPE_MEDIAINFO_H
#define METASCOPE_MEDIAINFO_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XString.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace MEDIA_PARSER
{

// The values are part of the interface: hosts store and compare them.
enum _MEDIA_TYPE
{
    MEDIA_TYPE_NONE = 0,
    MEDIA_TYPE_MPEG4 = 1,
    MEDIA_TYPE_H264 = 2
};

enum _FRAME_TYPE
{
    FRAME_TYPE_NONE = 0,
    FRAME_TYPE_KEY = 1,
    FRAME_TYPE_NON_KEY = 2,
    FRAME_TYPE_SPS = 4,
    FRAME_TYPE_PPS = 5,
    FRAME_TYPE_SEI = 6
};

enum _CHROMA_FORMAT
{
    CHROMA_FORMAT_UNSPECIFIED = 0,
    CHROMA_FORMAT_NOT_SIGNALLED = 1,
    CHROMA_FORMAT_MONOCHROME = 2,
    CHROMA_FORMAT_YUV420 = 4,
    CHROMA_FORMAT_YUV422 = 5,
    CHROMA_FORMAT_YUV444 = 6
};

// One H.264 NAL unit or MPEG-4 start-code segment. `data` points into the parsed frame
// (just after the start code), so the unit is valid only while that frame lives.
struct NALUnit
{
    const unsigned char* data = nullptr;
    uint32_t length = 0;
    // H.264: nal_unit_type; MPEG-4: the whole start-code value byte.
    uint32_t type = 0;
};

// A copy of one user-data block and the index, in the NAL unit list, of the unit it came from.
using UserDataEntry = std::pair<Bedrock::XIRef<Bedrock::XMemory>, unsigned int>;

// Description of one compressed frame. A value: copies share the user-data buffers and
// the NAL unit pointers, never the bytes behind them.
class METASCOPE_API MediaInfo
{
public:
    MediaInfo();
    MediaInfo(const MediaInfo& other);
    MediaInfo& operator=(const MediaInfo& other);
    MediaInfo(MediaInfo&& other) noexcept;
    MediaInfo& operator=(MediaInfo&& other) noexcept;
    virtual ~MediaInfo();

    bool HasStreamInfo() const { return _hasStreamInfo; }
    void SetStreamInfo(bool hasStreamInfo) { _hasStreamInfo = hasStreamInfo; }

    _FRAME_TYPE GetFrameType() const { return _frameType; }
    void SetFrameType(_FRAME_TYPE frameType) { _frameType = frameType; }

    unsigned int GetFrameWidth() const { return _frameWidth; }
    void SetFrameWidth(unsigned int width) { _frameWidth = width; }
    unsigned int GetFrameHeight() const { return _frameHeight; }
    void SetFrameHeight(unsigned int height) { _frameHeight = height; }

    double GetFrameRate() const { return _frameRate; }
    void SetFrameRate(double frameRate) { _frameRate = frameRate; }

    unsigned int GetBitRate() const { return _bitRate; }
    void SetBitRate(unsigned int bitRate) { _bitRate = bitRate; }

    _MEDIA_TYPE GetMediaType() const { return _mediaType; }
    void SetMediaType(_MEDIA_TYPE mediaType) { _mediaType = mediaType; }

    _CHROMA_FORMAT GetChromaFormat() const { return _chromaFormat; }
    void SetChromaFormat(_CHROMA_FORMAT chromaFormat) { _chromaFormat = chromaFormat; }

    bool ContainsKeyFrame() const { return _containsKeyFrame; }
    void SetContainsKeyFrame(bool containsKeyFrame) { _containsKeyFrame = containsKeyFrame; }

    const std::vector<NALUnit>& GetNALUnits() const { return _nalUnits; }
    void SetNALUnits(const std::vector<NALUnit>& units) { _nalUnits = units; }
    void SetNALUnits(std::vector<NALUnit>&& units) { _nalUnits = std::move(units); }

    bool HasUserData() const { return !_userData.empty(); }
    const std::vector<UserDataEntry>& GetUserData() const { return _userData; }
    void SetUserData(const std::vector<UserDataEntry>& userData) { _userData = userData; }
    void AddUserData(const UserDataEntry& entry) { _userData.push_back(entry); }

    Bedrock::XString GetSDPCodecData() const { return _sdpCodecData; }
    void SetSDPCodecData(const Bedrock::XString& sdp) { _sdpCodecData = sdp; }

private:
    bool _hasStreamInfo = false;
    _FRAME_TYPE _frameType = FRAME_TYPE_NONE;
    unsigned int _frameWidth = 0;
    unsigned int _frameHeight = 0;
    double _frameRate = 0.0;
    unsigned int _bitRate = 0;
    _MEDIA_TYPE _mediaType = MEDIA_TYPE_NONE;
    _CHROMA_FORMAT _chromaFormat = CHROMA_FORMAT_UNSPECIFIED;
    bool _containsKeyFrame = false;
    std::vector<NALUnit> _nalUnits;
    std::vector<UserDataEntry> _userData;
    Bedrock::XString _sdpCodecData;
};

class H264MediaParser;
class MPEG4MediaParser;

// What the H.264 reader keeps beyond MediaInfo. Only the reader reads or writes it.
class METASCOPE_API H264Info : public MediaInfo
{
public:
    H264Info();
    ~H264Info() override;

private:
    friend class H264MediaParser;

    // level_idc of the last sequence parameter set read.
    unsigned int _levelIdc = 0;
};

// What the MPEG-4 reader keeps beyond MediaInfo: the VOL fields it reads.
class MPEG4Info : public MediaInfo
{
public:
    MPEG4Info() = default;
    ~MPEG4Info() override = default;

    uint8_t GetProfileAndLevel() const { return _profileAndLevel; }

private:
    friend class MPEG4MediaParser;

    int32_t _layerShape = 0;
    unsigned int _timeIncrementResolution = 0;
    bool _fixedRate = false;
    unsigned int _fixedTimeIncrement = 0;
    uint8_t _profileAndLevel = 0;
};

} // namespace MEDIA_PARSER

#endif
