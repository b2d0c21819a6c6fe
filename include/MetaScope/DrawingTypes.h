#ifndef METASCOPE_DRAWINGTYPES_H
#define METASCOPE_DRAWINGTYPES_H

// The values handed to a host's drawing operations, and the palette that turns a
// drawing primitive's colour number into one of them. Kept apart from the decoders so
// that the renderer and the drawing data share one definition.

namespace MetaScope
{

// A colour as the host receives it, opacity first; alpha 255 is opaque.
struct _COLOR
{
    unsigned char alpha;
    unsigned char red;
    unsigned char green;
    unsigned char blue;

    friend constexpr bool operator==(const _COLOR&, const _COLOR&) = default;
};

// A point of the host's drawing operations. The renderer always leaves z at 0.
struct _VERTEX
{
    float x;
    float y;
    float z;

    friend constexpr bool operator==(const _VERTEX&, const _VERTEX&) = default;
};

inline constexpr int kPaletteSize = 16;

// Colour numbers 0 to 15 of a drawing primitive (DrawingPrimitive::PRIMITIVE_COLOR),
// in number order: RED, BLUE, GREEN, MAGENTA, ORANGE, CYAN, DARK_GREEN, MAROON, NAVY,
// OLIVE, PURPLE, GREY, TEAL, BLACK, WHITE, SILVER. All opaque.
inline constexpr _COLOR kPalette[kPaletteSize] = {
    {255, 255, 0, 0},    {255, 0, 0, 255},   {255, 0, 255, 0},     {255, 255, 0, 255},
    {255, 255, 135, 55}, {255, 0, 255, 255}, {255, 0, 128, 0},     {255, 128, 0, 0},
    {255, 0, 0, 128},    {255, 128, 128, 0}, {255, 128, 0, 128},   {255, 128, 128, 128},
    {255, 0, 128, 128},  {255, 0, 0, 0},     {255, 255, 255, 255}, {255, 192, 192, 192},
};

// The colour a primitive's colour number draws in. Cameras may send numbers the palette
// does not know; the primitive keeps them as sent and they draw like 0 (red).
constexpr _COLOR PaletteColor(int primitiveColor)
{
    return primitiveColor >= 0 && primitiveColor < kPaletteSize ? kPalette[primitiveColor] : kPalette[0];
}

} // namespace MetaScope

#endif
