/*
 * Decodes a stream of drawing primitives from a byte payload. DrawingData owns a copy of the
 * payload and a read position. Each GetNextPrimitive call hands that position to
 * DrawingPrimitive::Parse, which reads one record through a bounds-checked WireReader and advances
 * the position only when the whole record decodes. Arrow primitives also get a head and a tail,
 * computed by turning fixed offsets around their first point by their direction.
 */
#include <MetaScope/DrawingData.h>

#include "PayloadCopy.h"

#include <cstdint>
#include <utility>

namespace MetaScope
{

namespace
{

// Type byte, object id, point count, draw colour and one more byte: anything shorter
// is never taken for a primitive, even a complete four-byte one.
constexpr std::uint64_t kMinimumPrimitiveLength = 5;
// Upper bounds for the enum bytes read from the wire; a byte above its bound rejects the whole
// primitive.
constexpr int kLastPrimitiveType = DrawingPrimitive::RESERVED_9;
constexpr int kLastObjectType = DrawingPrimitive::OBJECT_TYPE_3;
constexpr int kLastDirection = DrawingPrimitive::NO_DIRECTION;

// Reads forward through [0, length) and refuses, once and for good, any read that
// would reach past it.
class WireReader
{
public:
    // position may start anywhere. Has compares count with length - position only after checking
    // position <= length, so the subtraction never wraps.
    WireReader(const unsigned char* data, unsigned int position, unsigned int length)
        : _data(data), _position(position), _length(length)
    {
    }

    bool Ok() const { return _ok; }
    unsigned int Position() const { return _position; }

    // Once any request fails, _ok stays false, so every later read returns 0 or null and Parse
    // needs only one Ok check at the end.
    bool Has(unsigned int count)
    {
        if (_ok && (_position > _length || count > _length - _position))
            _ok = false;
        return _ok;
    }

    unsigned char Byte()
    {
        if (!Has(1))
            return 0;
        return _data[_position++];
    }

    // Big-endian: the bytes 0x01 0x2C give 300, and 0xFF 0xFE give -2.
    int16_t Int16()
    {
        if (!Has(2))
            return 0;
        const auto value = static_cast<std::uint16_t>((_data[_position] << 8) | _data[_position + 1]);
        _position += 2;
        return static_cast<int16_t>(value);
    }

    const unsigned char* Bytes(unsigned int count)
    {
        if (!Has(count))
            return nullptr;
        const unsigned char* first = _data + _position;
        _position += count;
        return first;
    }

private:
    const unsigned char* _data;
    unsigned int _position;
    unsigned int _length;
    bool _ok = true;
};

// The arrow is defined pointing north and turned by its direction, in 45-degree steps.
// The diagonals use the decimal 0.707107 held in single precision, as the format has it.
constexpr float kSin[8] = {0.0f, 0.707107f, 1.0f, 0.707107f, 0.0f, -0.707107f, -1.0f, -0.707107f};
constexpr float kCos[8] = {1.0f, 0.707107f, 0.0f, -0.707107f, -1.0f, -0.707107f, 0.0f, 0.707107f};

// The anchor plus the offset (x, y) turned by `direction`: products in double
// precision, truncated toward zero, added in 16-bit arithmetic (wrapping).
_POINT TurnedFrom(_POINT anchor, int x, int y, int direction)
{
    int16_t dx = static_cast<int16_t>(x);
    int16_t dy = static_cast<int16_t>(y);
    // A direction outside 0..7 leaves the offset unturned.
    if (direction >= 0 && direction < 8)
    {
        const double c = kCos[direction];
        const double s = kSin[direction];
        const double fx = static_cast<float>(x);
        const double fy = static_cast<float>(y);
        // For direction 1 and offset (0, -300), dx = -0.707107 * -300, about 212.1, which
        // truncates to 212, and dy truncates toward zero to -212. For direction 2 the offset
        // becomes (300, 0).
        dx = static_cast<int16_t>(static_cast<int>(c * fx - s * fy));
        dy = static_cast<int16_t>(static_cast<int>(s * fx + c * fy));
    }
    return _POINT{static_cast<int16_t>(anchor.x + dx), static_cast<int16_t>(anchor.y + dy)};
}

} // namespace

DrawingPrimitive::DrawingPrimitive()
    : _type(RESERVED_0), _drawColor(RED), _fillColor(RED), _objectId(0), _objectType(OBJECT_TYPE_0),
      _direction(NO_DIRECTION)
{
}

DrawingPrimitive::~DrawingPrimitive() = default;

Bedrock::XRef<DrawingPrimitive> DrawingPrimitive::Parse(const unsigned char* data, unsigned int* position,
                                                        unsigned int length)
{
    // The bound is checked in 64 bits, so a position near the unsigned maximum cannot wrap past
    // it. *position is left unchanged on every early return.
    if (!data || !position || std::uint64_t{*position} + kMinimumPrimitiveLength > length)
        return {};

    WireReader in(data, *position, length);
    const unsigned char type = in.Byte();
    if (type > kLastPrimitiveType)
        return {};
    const unsigned char objectId = in.Byte();
    const unsigned char pointCount = in.Byte();
    // Checked up front so that a count the payload cannot hold allocates nothing.
    if (!in.Has(4u * pointCount))
        return {};

    Bedrock::XRef<DrawingPrimitive> primitive;
    X_TRY_ALLOC({
        primitive = Bedrock::XRef<DrawingPrimitive>(new DrawingPrimitive());
        primitive->_points.reserve(pointCount);
    });
    DrawingPrimitive& p = *primitive;
    p._type = static_cast<PRIMITIVE_TYPE>(type);
    p._objectId = objectId;
    // Each point is two signed 16-bit big-endian values, x then y; the Has check above guarantees
    // they are all present.
    for (unsigned int i = 0; i < pointCount; ++i)
    {
        const int16_t x = in.Int16();
        const int16_t y = in.Int16();
        p._points.push_back(_POINT{x, y});
    }
    // The draw colour follows the points for every type; any type-specific field comes after it.
    p._drawColor = static_cast<PRIMITIVE_COLOR>(in.Byte());

    switch (p._type)
    {
    case FILLED_POLYGON:
    case RESERVED_FILLED_5:
        p._fillColor = static_cast<PRIMITIVE_COLOR>(in.Byte());
        break;
    case TEXT:
    {
        const unsigned char textLength = in.Byte();
        // A text length running past the payload leaves _text empty and fails the final Ok check.
        if (const unsigned char* text = in.Bytes(textLength))
            X_TRY_ALLOC(p._text.assign(reinterpret_cast<const char*>(text), textLength));
        break;
    }
    case TRACK:
    {
        const unsigned char objectType = in.Byte();
        if (objectType > kLastObjectType)
            return {};
        p._objectType = static_cast<OBJECT_TYPE>(objectType);
        break;
    }
    case ARROW:
    {
        const unsigned char direction = in.Byte();
        // An arrow with no points has no anchor for ComputeArrow, so it is rejected here.
        if (p._points.empty() || direction > kLastDirection)
            return {};
        p._direction = static_cast<DIRECTION>(direction);
        break;
    }
    default:
        break;
    }
    // Catches any truncated read above (colour, fill colour, text, object type or direction), so
    // only complete records are returned.
    if (!in.Ok())
        return {};

    if (p._type == ARROW)
        X_TRY_ALLOC(p.ComputeArrow());
    *position = in.Position();
    return primitive;
}

void DrawingPrimitive::ComputeArrow()
{
    // Relies on Parse having rejected arrows without points. The head is a tip 300 units out plus
    // two barbs 100 to each side and 127 out; the tail runs from the centre of the barbs' base
    // back to the anchor.
    const _POINT anchor = _points[0];
    const int d = _direction;
    _arrowHead = {TurnedFrom(anchor, 0, -300, d), TurnedFrom(anchor, -100, -127, d), TurnedFrom(anchor, 100, -127, d)};
    _arrowTail = {TurnedFrom(anchor, 0, -127, d), anchor};
}

DrawingPrimitive::PRIMITIVE_TYPE DrawingPrimitive::GetPrimitiveType() const
{
    return _type;
}

DrawingPrimitive::PRIMITIVE_COLOR DrawingPrimitive::GetDrawColor() const
{
    return _drawColor;
}

DrawingPrimitive::PRIMITIVE_COLOR DrawingPrimitive::GetFillColor() const
{
    return _fillColor;
}

unsigned char DrawingPrimitive::GetObjectId() const
{
    return _objectId;
}

DrawingPrimitive::OBJECT_TYPE DrawingPrimitive::GetObjectType() const
{
    return _objectType;
}

DrawingPrimitive::DIRECTION DrawingPrimitive::GetDirection() const
{
    return _direction;
}

unsigned int DrawingPrimitive::GetPointCount() const
{
    return static_cast<unsigned int>(_points.size());
}

_POINT DrawingPrimitive::GetPoint(int index) const
{
    // Out-of-range indices yield (0, 0) instead of failing.
    if (index < 0 || static_cast<unsigned int>(index) >= _points.size())
        return _POINT{0, 0};
    return _points[static_cast<unsigned int>(index)];
}

Bedrock::XString DrawingPrimitive::GetText() const
{
    return _text;
}

void DrawingPrimitive::GetArrowHead(_POINT& tip, _POINT& left, _POINT& right) const
{
    // Only arrows have these filled; for any other primitive the outputs are left as the caller
    // set them.
    if (_arrowHead.size() != 3)
        return;
    tip = _arrowHead[0];
    left = _arrowHead[1];
    right = _arrowHead[2];
}

void DrawingPrimitive::GetArrowTail(_POINT& start, _POINT& end) const
{
    if (_arrowTail.size() != 2)
        return;
    start = _arrowTail[0];
    end = _arrowTail[1];
}

DrawingData::DrawingData() : _data(), _length(0), _position(0) {}

DrawingData::DrawingData(const DrawingData& other) = default;

DrawingData& DrawingData::operator=(const DrawingData& other) = default;

DrawingData::~DrawingData() = default;

// Replaces the payload with a copy but keeps the read position; call ResetPosition to read the new
// payload from its start.
void DrawingData::SetData(const unsigned char* data, unsigned int length)
{
    Bedrock::XIRef<Bedrock::XMemory> copy = CopyPayload(data, length);
    _data = std::move(copy);
    _length = length;
}

void DrawingData::Clear()
{
    _data.Clear();
    _length = 0;
    _position = 0;
}

void DrawingData::ResetPosition()
{
    _position = 0;
}

Bedrock::XRef<DrawingPrimitive> DrawingData::GetNextPrimitive()
{
    // There is nothing to parse with no payload set, or after Clear.
    if (!_data)
        return {};
    // Returns empty both at the end of the data and at a malformed record. In either case the
    // position stays put, so repeated calls keep returning empty.
    return DrawingPrimitive::Parse(_data->Map(), &_position, _length);
}

} // namespace MetaScope
