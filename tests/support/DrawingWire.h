#ifndef TESTS_SUPPORT_DRAWINGWIRE_H
#define TESTS_SUPPORT_DRAWINGWIRE_H

#include <MetaScope/DrawingData.h>

#include <MetaScope/DrawingTypes.h>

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

using Bytes = std::vector<unsigned char>;

// One primitive: type, object id, point count, points (big-endian), draw colour, then
// the type's tail as given.
inline Bytes Wire(int type, int objectId, const std::vector<MetaScope::_POINT>& points, int drawColor,
                  const Bytes& tail = {})
{
    Bytes out{static_cast<unsigned char>(type), static_cast<unsigned char>(objectId),
              static_cast<unsigned char>(points.size())};
    for (const MetaScope::_POINT& p : points)
        for (int16_t v : {p.x, p.y})
        {
            out.push_back(static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8));
            out.push_back(static_cast<unsigned char>(v & 0xFF));
        }
    out.push_back(static_cast<unsigned char>(drawColor));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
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
