#ifndef METASCOPE_H264MEDIAPARSER_H
#define METASCOPE_H264MEDIAPARSER_H

#include <MetaScope/MediaInfo.h>

#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

namespace MEDIA_PARSER
{

// A malformed sequence parameter set. Raised and caught inside H264MediaParser only.
class ParsingException : public std::exception
{
public:
    explicit ParsingException(unsigned int line);
    const char* what() const noexcept override { return _text.c_str(); }

private:
    std::string _text;
};

// Reads one H.264 access unit in Annex B byte-stream form (start codes) into a MediaInfo.
// The frame is not copied: it must outlive the parser and the NAL units it reports.
class H264MediaParser
{
public:
    H264MediaParser(const unsigned char* frame, size_t length);

    // True when the first four-byte start code is followed by a supported NAL header byte.
    bool IsH264();

    // Describes the frame into `out`. On failure returns false and leaves `out` as it was.
    // Never throws for malformed content; allocation failures pass through.
    bool Parse(MediaInfo& out);

    // What one sequence parameter set yields.
    struct SPSResult
    {
        unsigned int frameWidth = 0;
        unsigned int frameHeight = 0;
        double frameRate = 0.0;
        unsigned int bitRate = 0;
        _CHROMA_FORMAT chromaFormat = CHROMA_FORMAT_UNSPECIFIED;
        unsigned int levelIdc = 0;
    };

    // The building blocks of Parse, usable on their own.

    // Next NAL unit in d[0..n): offset of its header byte and its length. False when
    // there is none (no start code, or a unit of length 0).
    static bool FindNextUnit(const unsigned char* d, size_t n, size_t& unitStart, size_t& unitLength);

    // NAL payload to RBSP: drops the 03 of every 00 00 03, stops at 00 00 01.
    static std::vector<unsigned char> RemoveEmulationPrevention(const unsigned char* payload, size_t length);

    // The first SEI message's payload when it is user data unregistered (type 5), else
    // null. Throws XException (logged) on malformed messages.
    static Bedrock::XIRef<Bedrock::XMemory> ReadSEIUserData(const unsigned char* rbsp, size_t length);

    // Reads a sequence parameter set RBSP (after the header byte). Throws
    // ParsingException or XException when it is malformed or truncated.
    static SPSResult ReadSPS(const unsigned char* rbsp, size_t length);

private:
    bool HandleUnit(const unsigned char* unit, size_t length, unsigned int index, H264Info& info);

    const unsigned char* _frame;
    size_t _frameLength;
    const unsigned char* _lastSPS = nullptr;
    size_t _lastSPSLength = 0;
    const unsigned char* _lastPPS = nullptr;
    size_t _lastPPSLength = 0;
};

} // namespace MEDIA_PARSER

#endif
