/*
 * Turns each FrameReport into one fixed-width table row and then indented detail lines for set
 * motion cells, drawing primitives, notes and the error. The header is printed lazily on the first
 * Frame call, so a run whose frames are all dropped (as by SummaryOnly) prints only the summary
 * line from Finish. The anonymous helpers turn single values into the text of one column or detail
 * line, and share the value names of ReportText with the JSON output.
 */
#include "ReportText.h"
#include "Writers.h"

#include <cctype>
#include <cinttypes>
#include <string>

namespace MetaScopeTool
{

using MetaScope::_POINT;
using MetaScope::DrawingPrimitive;

namespace
{

// Maps the library's enum names to table words, e.g. "FILLED_POLYGON" becomes "filled-polygon".
// Each byte is cast to unsigned char first because std::tolower is undefined for negative char
// values.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Point(const _POINT& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Text as sent, with quotes, backslashes and bytes outside printable ASCII escaped.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c >= 0x20 && c < 0x7F)
        {
            out += static_cast<char>(c);
        }
        else
        {
            // "\x" plus two hex digits and the terminator take 5 bytes, so 8 is always enough; a
            // newline byte becomes \x0a.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Zero and positive offsets get an explicit plus sign, so 60 gives "+60", 0 gives "+0" and -30
// gives "-30".
std::string Signed(int value)
{
    return (value >= 0 ? "+" : "") + std::to_string(value);
}

std::string PrimitiveLine(const DrawingPrimitive& p)
{
    // The type name is padded to 15 characters and the id to 4 after '#', e.g. "line            #7
    // (1,2) (3,4)  RED"; longer names just push the rest right.
    char head[64];
    std::snprintf(head, sizeof head, "%-15s #%-4u", Lower(PrimitiveTypeName(p.GetPrimitiveType())).c_str(),
                  static_cast<unsigned>(p.GetObjectId()));
    std::string line = head;
    for (unsigned int i = 0; i < p.GetPointCount(); ++i)
        line += (i ? " " : "") + Point(p.GetPoint(static_cast<int>(i)));
    line += "  " + ColorName(p.GetDrawColor());
    // Only the types that carry an extra field get one: a fill colour for both filled kinds, the
    // quoted text, the tracked object's type or the arrow's direction.
    switch (p.GetPrimitiveType())
    {
    case DrawingPrimitive::FILLED_POLYGON:
    case DrawingPrimitive::RESERVED_FILLED_5:
        line += "  fill " + ColorName(p.GetFillColor());
        break;
    case DrawingPrimitive::TEXT:
        line += "  " + Quoted(p.GetText());
        break;
    case DrawingPrimitive::TRACK:
        line += "  object type " + std::to_string(p.GetObjectType());
        break;
    case DrawingPrimitive::ARROW:
        line += "  " + DirectionName(p.GetDirection());
        break;
    default:
        break;
    }
    return line;
}

std::string SignatureColumn(const FrameReport& r, bool keyGiven)
{
    switch (r.signature)
    {
    case SignatureResult::Verified:
        return "verified " + r.hashName;
    case SignatureResult::Failed:
        return "FAILED " + r.hashName;
    case SignatureResult::Unchecked:
        return "signed " + r.hashName;
    default:
        // A frame with neither signature nor error prints "none" without a key and "FAILED (none)"
        // with one; if it has an error, it prints "-" or "FAILED (malformed)".
        if (!r.error.empty())
            return keyGiven ? "FAILED (malformed)" : "-";
        return keyGiven ? "FAILED (none)" : "none";
    }
}

} // namespace

TableWriter::TableWriter(std::FILE* out, bool keyGiven) : _out(out), _keyGiven(keyGiven) {}

void TableWriter::Frame(const FrameReport& r)
{
    if (!_headerWritten)
    {
        // The widths match the row format below, so the header sits over its columns.
        std::fprintf(_out, "%6s %10s %8s  %-6s  %-5s  %-9s  %-6s  %-27s  %-9s  %-9s  %-5s  %s\n", "frame", "offset",
                     "bytes", "stream", "kind", "picture", "fps", "timestamp (UTC)", "A/B min", "motion", "draw",
                     "signature");
        _headerWritten = true;
    }
    // The key/delta column is "-" when the frame's media type is unknown.
    const bool described = r.mediaType != MEDIA_PARSER::MEDIA_TYPE_NONE;
    const char* stream = r.mediaType == MEDIA_PARSER::MEDIA_TYPE_H264    ? "H.264"
                         : r.mediaType == MEDIA_PARSER::MEDIA_TYPE_MPEG4 ? "MPEG-4"
                                                                         : StreamKindName(r.streamKind);
    // The picture column is "-" when either dimension is zero.
    const std::string picture =
        r.width && r.height ? std::to_string(r.width) + "x" + std::to_string(r.height) : std::string("-");
    char rate[32] = "-";
    if (r.frameRate > 0)
        std::snprintf(rate, sizeof rate, "%.2f", r.frameRate);
    const std::string time = r.hasTimestamp ? IsoUtc(r.timestamp.seconds, r.timestamp.microseconds) : "-";
    const std::string offsets = r.hasTimestamp
                                    ? Signed(r.timestamp.offsetMinutesA) + "/" + Signed(r.timestamp.offsetMinutesB)
                                    : std::string("-");
    std::string motion = "-";
    unsigned int setCells = 0;
    // The column reads COLUMNSxROWS:SET, so a 4 x 3 grid with two set cells gives "4x3:2".
    if (r.motion)
    {
        for (int row = 0; row < r.motion->Rows(); ++row)
            for (int column = 0; column < r.motion->Columns(); ++column)
                setCells += r.motion->IsCellSet(column, row) ? 1 : 0;
        motion = std::to_string(r.motion->Columns()) + "x" + std::to_string(r.motion->Rows()) + ":" +
                 std::to_string(setCells);
    }
    // "-" means no drawing payload, while "0" means a payload with no primitives.
    const std::string drawings = r.drawingPayload ? std::to_string(r.primitives.size()) : std::string("-");

    std::fprintf(_out, "%6" PRIu64 " %10" PRIu64 " %8" PRIu64 "  %-6s  %-5s  %-9s  %-6s  %-27s  %-9s  %-9s  %-5s  %s\n",
                 r.index, r.offset, r.size, stream, described ? (r.keyFrame ? "key" : "delta") : "-", picture.c_str(),
                 rate, time.c_str(), offsets.c_str(), motion.c_str(), drawings.c_str(),
                 SignatureColumn(r, _keyGiven).c_str());

    // A second pass lists the set cells as (column,row) in row order; grids with no set cell add
    // no line.
    if (r.motion && setCells > 0)
    {
        std::string cells;
        for (int row = 0; row < r.motion->Rows(); ++row)
            for (int column = 0; column < r.motion->Columns(); ++column)
                if (r.motion->IsCellSet(column, row))
                    cells += " (" + std::to_string(column) + "," + std::to_string(row) + ")";
        std::fprintf(_out, "        motion cells%s\n", cells.c_str());
    }
    for (const auto& primitive : r.primitives)
        std::fprintf(_out, "        %s\n", PrimitiveLine(*primitive).c_str());
    for (const std::string& note : r.notes)
        std::fprintf(_out, "        note: %s\n", note.c_str());
    if (!r.error.empty())
        std::fprintf(_out, "        error: %s\n", r.error.c_str());
}

void TableWriter::Finish(const Summary& s)
{
    // The closing note about unchecked signatures is added only when no key was given.
    std::fprintf(_out,
                 "frames %" PRIu64 ", with metadata %" PRIu64 ", signed %" PRIu64 ", verified %" PRIu64
                 ", failed %" PRIu64 ", malformed %" PRIu64 "%s\n",
                 s.frames, s.withMetadata, s.signedFrames, s.verified, s.failed, s.malformed,
                 s.keyGiven ? "" : " (no key given: signatures not checked)");
}

} // namespace MetaScopeTool
