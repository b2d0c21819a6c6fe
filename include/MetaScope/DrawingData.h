#ifndef METASCOPE_DRAWINGDATA_H
#define METASCOPE_DRAWINGDATA_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XRef.h>
#include <Bedrock/XString.h>
#include <MetaScope/DrawingTypes.h>

#include <cstdint>
#include <vector>

namespace MetaScope
{

// A point in the normalised frame space: 10000 is the full width or height, (0, 0) the
// top-left corner. Nothing limits the values to 0..10000; others lie off the picture.
struct _POINT
{
    int16_t x;
    int16_t y;

    friend constexpr bool operator==(const _POINT&, const _POINT&) = default;
};

// One drawing primitive of a camera's analytics overlay, decoded by Parse and shared
// read-only through XRef.
//
// Wire form (multi-byte values big-endian):
//   type (1), object id (1), point count N (1), N points of x (2) and y (2),
//   draw colour (1), then by type:
//     FILLED_POLYGON, RESERVED_FILLED_5   fill colour (1)
//     TEXT                                text length L (1), L text bytes (as sent)
//     TRACK                               object type (1), 0 to 3
//     ARROW                               direction (1), 0 to 8; at least one point
//     any other type                      nothing
class METASCOPE_API DrawingPrimitive
{
public:
    // The enumerations have a fixed underlying type so that any value the wire carries
    // (colours above 15 in particular) is a valid value of the enumeration.
    enum PRIMITIVE_TYPE : int
    {
        // Types 0, 4, 5 and 9 are accepted and carried but mean nothing to this library:
        // nothing draws them. Their names only say what the wire form carries.
        RESERVED_0 = 0,
        LINE = 1,
        POLYGON = 2,
        FILLED_POLYGON = 3,
        RESERVED_4 = 4,
        RESERVED_FILLED_5 = 5, // carries a fill colour, like FILLED_POLYGON
        TEXT = 6,
        TRACK = 7,
        ARROW = 8,
        RESERVED_9 = 9,
    };

    // Values 0 to 15 name the palette of DrawingTypes.h (kPalette). Any other value is
    // kept as sent and draws like RED.
    enum PRIMITIVE_COLOR : int
    {
        RED = 0,
        BLUE = 1,
        GREEN = 2,
        MAGENTA = 3,
        ORANGE = 4,
        CYAN = 5,
        DARK_GREEN = 6,
        MAROON = 7,
        NAVY = 8,
        OLIVE = 9,
        PURPLE = 10,
        GREY = 11,
        TEAL = 12,
        BLACK = 13,
        WHITE = 14,
        SILVER = 15,
    };

    // The classification a TRACK primitive carries. Only 0 to 3 are accepted; the values
    // carry no meaning in this library, which validates and hands them on unchanged.
    enum OBJECT_TYPE : int
    {
        OBJECT_TYPE_0 = 0,
        OBJECT_TYPE_1 = 1,
        OBJECT_TYPE_2 = 2,
        OBJECT_TYPE_3 = 3,
    };

    // Compass directions in 45-degree steps, clockwise on screen; NORTH points toward
    // smaller y, EAST toward larger x.
    enum DIRECTION : int
    {
        NORTH = 0,
        NORTH_EAST = 1,
        EAST = 2,
        SOUTH_EAST = 3,
        SOUTH = 4,
        SOUTH_WEST = 5,
        WEST = 6,
        NORTH_WEST = 7,
        NO_DIRECTION = 8,
    };

    // Decodes the primitive that starts at offset *position of `data` (`length` bytes).
    // On success *position moves just past it. A malformed or truncated primitive gives
    // an empty reference, leaves *position unchanged and logs nothing; so does a null
    // `data` or `position`, or fewer than five bytes left. No byte at or past `length`
    // is read. An allocation failure leaves as the allocation throw.
    static Bedrock::XRef<DrawingPrimitive> Parse(const unsigned char* data, unsigned int* position,
                                                 unsigned int length);

    DrawingPrimitive(const DrawingPrimitive&) = delete;
    DrawingPrimitive& operator=(const DrawingPrimitive&) = delete;
    ~DrawingPrimitive();

    PRIMITIVE_TYPE GetPrimitiveType() const;
    PRIMITIVE_COLOR GetDrawColor() const;
    // The fill colour of FILLED_POLYGON and RESERVED_FILLED_5; 0 for other types.
    PRIMITIVE_COLOR GetFillColor() const;
    unsigned char GetObjectId() const;
    // The TRACK classification; 0 for other types.
    OBJECT_TYPE GetObjectType() const;
    // The ARROW direction; NO_DIRECTION for other types.
    DIRECTION GetDirection() const;

    unsigned int GetPointCount() const;
    // Point `index`, in wire order. An index outside 0..GetPointCount()-1 gives (0, 0).
    _POINT GetPoint(int index) const;
    // The TEXT bytes, without terminator or conversion; empty for other types.
    Bedrock::XString GetText() const;

    // Worked out when an ARROW is parsed: the head triangle (tip 300 units from the
    // anchor, 200-unit base 127 units from it) and the shaft from the base of the head
    // to the anchor (point 0). Turned by the direction; NO_DIRECTION leaves the arrow
    // pointing north. For a primitive that is not an ARROW the arguments are left as
    // they were.
    void GetArrowHead(_POINT& tip, _POINT& left, _POINT& right) const;
    void GetArrowTail(_POINT& start, _POINT& end) const;

private:
    DrawingPrimitive();

    void ComputeArrow();

    PRIMITIVE_TYPE _type;
    std::vector<_POINT> _points;
    PRIMITIVE_COLOR _drawColor;
    Bedrock::XString _text;
    PRIMITIVE_COLOR _fillColor;
    unsigned char _objectId;
    OBJECT_TYPE _objectType;
    DIRECTION _direction;
    std::vector<_POINT> _arrowHead;
    std::vector<_POINT> _arrowTail;
};

// The drawing payload of one frame: primitives back to back, no count, no separator.
// Hands the primitives out one by one from a read position.
//
// Copies share the payload buffer through its reference count and take the position
// along; the buffer is never written after SetData.
class METASCOPE_API DrawingData
{
public:
    DrawingData();
    DrawingData(const DrawingData& other);
    DrawingData& operator=(const DrawingData& other);
    ~DrawingData();

    // Copies `length` bytes of `data` and replaces the held payload. The read position
    // stays where it was: a reused object wants ResetPosition. On allocation failure
    // (the allocation throw) the previous payload is kept.
    void SetData(const unsigned char* data, unsigned int length);
    // Drops the payload; length and position become 0.
    void Clear();
    void ResetPosition();

    // The primitive at the read position, moving past it; an empty reference at the end
    // of the payload, with no payload, or at a malformed primitive. The position does
    // not move on failure, so a bad primitive ends the walk.
    Bedrock::XRef<DrawingPrimitive> GetNextPrimitive();

private:
    Bedrock::XIRef<Bedrock::XMemory> _data;
    unsigned int _length;
    unsigned int _position;
};

} // namespace MetaScope

#endif
