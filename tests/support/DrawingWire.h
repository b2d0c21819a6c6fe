#ifndef TESTS_SUPPORT_DRAWINGWIRE_H
#define TESTS_SUPPORT_DRAWINGWIRE_H

#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>

#include "FrameWriter.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace MetaScope
{
// Readable failure messages for comparisons of points and vertices.
inline void PrintTo(const _POINT& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
inline void PrintTo(const _VERTEX& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
} // namespace MetaScope

// Builders for drawing payloads in their wire form, shared by the suites that decode,
// render or track primitives.
namespace DrawingWire
{

using Bytes = FrameWriter::Bytes;

// One primitive: type, object id, point count, points (big-endian), draw colour, then
// the type's tail as given. Any type byte goes, malformed ones included.
inline Bytes Wire(int type, int objectId, const std::vector<MetaScope::_POINT>& points, int drawColor,
                  const Bytes& tail = {})
{
    FrameWriter::Primitive primitive{
        static_cast<uint8_t>(type), static_cast<uint8_t>(objectId), {}, static_cast<uint8_t>(drawColor), tail};
    for (const MetaScope::_POINT& p : points)
        primitive.points.emplace_back(p.x, p.y);
    return FrameWriter::DrawingPayload({primitive});
}

inline Bytes TextTail(const std::string& text)
{
    Bytes out(text.size() + 1);
    out[0] = static_cast<unsigned char>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

// A TRACK primitive with the box (x1, y1)-(x2, y2) and object type 0.
inline Bytes Track(int objectId, MetaScope::_POINT corner, MetaScope::_POINT oppositeCorner, int drawColor)
{
    return Wire(MetaScope::DrawingPrimitive::TRACK, objectId, {corner, oppositeCorner}, drawColor, {0});
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace DrawingWire

#endif
