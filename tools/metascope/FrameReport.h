#ifndef METASCOPE_TOOL_FRAMEREPORT_H
#define METASCOPE_TOOL_FRAMEREPORT_H

#include "FrameSplitter.h"

#include <MetaScope/DrawingData.h>
#include <MetaScope/MediaInfo.h>
#include <MetaScope/MotionData.h>

#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XRef.h>

#include <cstdint>
#include <string>
#include <vector>

namespace MetaScopeTool
{

enum class SignatureResult
{
    None,      // the frame carries no signature
    Unchecked, // signed, no key given
    Verified,
    Failed, // did not verify with the key given
};

struct Timestamp
{
    int64_t seconds = 0; // since 1970-01-01 00:00:00 UTC, as sent
    uint32_t microseconds = 0;
    int offsetMinutesA = 0;
    int offsetMinutesB = 0;
};

// What the tool learned about one frame. Every output (table, JSON, and whatever else is
// fed per frame) reads this and nothing else.
struct FrameReport
{
    uint64_t index = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    StreamKind streamKind = StreamKind::Unknown; // as the splitter read the stream
    bool delimiterDropped = false;

    // From the parser's media description. The picture size and rate come from the last
    // frame that carried them (an SPS or VOL); `streamInfoInFrame` says whether this one did.
    MEDIA_PARSER::_MEDIA_TYPE mediaType = MEDIA_PARSER::MEDIA_TYPE_NONE;
    MEDIA_PARSER::_FRAME_TYPE frameType = MEDIA_PARSER::FRAME_TYPE_NONE;
    bool keyFrame = false;
    unsigned int width = 0;
    unsigned int height = 0;
    double frameRate = 0.0;
    bool streamInfoInFrame = false;

    bool hasTimestamp = false;
    Timestamp timestamp;

    Bedrock::XRef<MetaScope::MotionData> motion;     // empty without a motion section
    Bedrock::XIRef<Bedrock::XMemory> motionPayload;  // the section as sent
    Bedrock::XIRef<Bedrock::XMemory> drawingPayload; // the section as sent
    std::vector<Bedrock::XRef<MetaScope::DrawingPrimitive>> primitives;

    bool hasSignature = false;
    std::string hashName;
    SignatureResult signature = SignatureResult::None;

    // Conditions the parser tolerated and logged, and what the tool noticed (a drawing
    // payload that stops at a malformed primitive).
    std::vector<std::string> notes;
    // Set when the frame could not be parsed: the parser's message.
    std::string error;

    bool HasMetadata() const { return hasTimestamp || motionPayload || drawingPayload; }
};

struct Summary
{
    uint64_t frames = 0;
    uint64_t withMetadata = 0;
    uint64_t signedFrames = 0;
    uint64_t verified = 0;
    // With a key: frames that did not verify (bad or missing signature, or malformed).
    uint64_t failed = 0;
    uint64_t malformed = 0;
    bool keyGiven = false;

    void Add(const FrameReport& report);
};

// Receives every frame's report in stream order, then the summary. The table and JSON
// writers are sinks; a renderer is one more.
class FrameSink
{
public:
    virtual ~FrameSink() = default;
    virtual void Frame(const FrameReport& report) = 0;
    virtual void Finish(const Summary& summary) = 0;
};

} // namespace MetaScopeTool

#endif
