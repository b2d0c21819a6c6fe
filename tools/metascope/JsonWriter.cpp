/*
 * Writes each frame report as one compact JSON object per line, then a summary line, so the output
 * can be read line by line as a stream of records. Keys use nlohmann's ordered_json, so they come
 * out in the order they are set here. Enum values go through the ReportText name helpers, and
 * numeric codes are often written next to their names. Every key is written for every frame:
 * absent sections become null or an empty array, so readers do not have to test whether a key
 * exists.
 */
#include "ReportText.h"
#include "Writers.h"

#include <nlohmann/json.hpp>

namespace MetaScopeTool
{

using MetaScope::_POINT;
using MetaScope::DrawingPrimitive;
using Json = nlohmann::ordered_json;

namespace
{

// A point becomes a two-element array [x, y] rather than an object, which keeps long point lists
// short.
Json Point(const _POINT& p)
{
    return Json::array({p.x, p.y});
}

// Common fields first, then the switch adds fields for some types only; LINE, POLYGON and the
// other reserved types get just the common fields.
Json Primitive(const DrawingPrimitive& p)
{
    Json out;
    out["type"] = PrimitiveTypeName(p.GetPrimitiveType());
    out["typeValue"] = static_cast<int>(p.GetPrimitiveType());
    out["objectId"] = p.GetObjectId();
    Json points = Json::array();
    // GetPoint takes an int, so the unsigned loop index is cast for each call.
    for (unsigned int i = 0; i < p.GetPointCount(); ++i)
        points.push_back(Point(p.GetPoint(static_cast<int>(i))));
    out["points"] = std::move(points);
    out["drawColor"] = static_cast<int>(p.GetDrawColor());
    out["drawColorName"] = ColorName(p.GetDrawColor());
    switch (p.GetPrimitiveType())
    {
    // The reserved type 5 is written with a fill colour, the same as a filled polygon.
    case DrawingPrimitive::FILLED_POLYGON:
    case DrawingPrimitive::RESERVED_FILLED_5:
        out["fillColor"] = static_cast<int>(p.GetFillColor());
        out["fillColorName"] = ColorName(p.GetFillColor());
        break;
    case DrawingPrimitive::TEXT:
        out["text"] = std::string(p.GetText());
        break;
    case DrawingPrimitive::TRACK:
        out["objectType"] = static_cast<int>(p.GetObjectType());
        break;
    case DrawingPrimitive::ARROW:
    {
        out["direction"] = DirectionName(p.GetDirection());
        // Zero-initialised, so a getter that leaves a point untouched still writes [0, 0].
        _POINT tip{}, left{}, right{}, start{}, end{};
        p.GetArrowHead(tip, left, right);
        p.GetArrowTail(start, end);
        out["arrowHead"] = Json::array({Point(tip), Point(left), Point(right)});
        out["arrowTail"] = Json::array({Point(start), Point(end)});
        break;
    }
    default:
        break;
    }
    return out;
}

// Indent -1 gives compact output with no newlines, so each record stays on exactly one line.
void WriteLine(std::FILE* out, const Json& object)
{
    // Text from a camera need not be UTF-8; invalid bytes become U+FFFD rather than an error.
    const std::string line = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

} // namespace

JsonWriter::JsonWriter(std::FILE* out) : _out(out) {}

void JsonWriter::Frame(const FrameReport& r)
{
    Json frame;
    frame["record"] = "frame";
    frame["index"] = r.index;
    frame["offset"] = r.offset;
    frame["size"] = r.size;
    frame["stream"] = StreamKindName(r.streamKind);
    // Only H.264 and MPEG-4 are named; every other media type is written as "none".
    frame["mediaType"] = r.mediaType == MEDIA_PARSER::MEDIA_TYPE_H264    ? "H.264"
                         : r.mediaType == MEDIA_PARSER::MEDIA_TYPE_MPEG4 ? "MPEG-4"
                                                                         : "none";
    frame["frameType"] = FrameTypeName(r.frameType);
    frame["keyFrame"] = r.keyFrame;
    frame["width"] = r.width;
    frame["height"] = r.height;
    frame["frameRate"] = r.frameRate;
    frame["streamInfoInFrame"] = r.streamInfoInFrame;
    frame["delimiterDropped"] = r.delimiterDropped;

    if (r.hasTimestamp)
    {
        const Timestamp& t = r.timestamp;
        frame["timestamp"] = Json{{"utc", IsoUtc(t.seconds, t.microseconds)},
                                  {"seconds", t.seconds},
                                  {"microseconds", t.microseconds},
                                  {"offsetMinutesA", t.offsetMinutesA},
                                  {"offsetMinutesB", t.offsetMinutesB}};
    }
    else
    {
        // Written as null rather than left out, so the key is in every frame record.
        frame["timestamp"] = nullptr;
    }

    // Only set cells are listed, row by row and then column by column, each as [column, row]; for
    // example, a 2x2 grid with cells (1,0) and (0,1) gives [[1,0],[0,1]].
    if (r.motion)
    {
        Json cells = Json::array();
        for (int row = 0; row < r.motion->Rows(); ++row)
            for (int column = 0; column < r.motion->Columns(); ++column)
                if (r.motion->IsCellSet(column, row))
                    cells.push_back(Json::array({column, row}));
        frame["motion"] =
            Json{{"columns", r.motion->Columns()}, {"rows", r.motion->Rows()}, {"cells", std::move(cells)}};
    }
    else
    {
        frame["motion"] = nullptr;
    }

    Json drawings = Json::array();
    for (const auto& primitive : r.primitives)
        drawings.push_back(Primitive(*primitive));
    frame["drawings"] = std::move(drawings);

    frame["signature"] =
        Json{{"present", r.hasSignature}, {"hash", r.hashName}, {"result", SignatureResultName(r.signature)}};
    frame["notes"] = r.notes;
    // An empty error string becomes null, so readers test for null instead of "".
    frame["error"] = r.error.empty() ? Json(nullptr) : Json(r.error);
    WriteLine(_out, frame);
}

void JsonWriter::Finish(const Summary& s)
{
    // The summary is a record of its own, told apart from the frames by "record": "summary"; the
    // count of signed frames is written under the key "signed".
    WriteLine(_out, Json{{"record", "summary"},
                         {"frames", s.frames},
                         {"withMetadata", s.withMetadata},
                         {"signed", s.signedFrames},
                         {"verified", s.verified},
                         {"failed", s.failed},
                         {"malformed", s.malformed},
                         {"keyGiven", s.keyGiven}});
}

} // namespace MetaScopeTool
