/*
 * Turns parsed motion and drawing metadata into calls on the drawing operations. SetMotionData and
 * SetDrawingData store the data, and RenderMotionData and RenderDrawingData walk it. Motion cells
 * become filled squares in picture units. Drawing primitives carry coordinates normalised to
 * 0..10000 and are scaled to the width and height passed in. Every point passes through Transform,
 * which returns it unchanged here, before it is drawn. Track primitives go through the track
 * collection, which is purged after each drawing pass.
 */
#include <MetaScope/MetaDataRenderer.h>

#include <Bedrock/XException.h>

#include <cstdint>
#include <utility>

namespace MetaScope
{

namespace
{

constexpr _COLOR kOpaqueBlack{255, 0, 0, 0};
// Motion cells are laid out in picture units; a host drawing at another scale does it
// in Transform.
constexpr int kMotionCellSize = 16;
constexpr double kNormalisedFull = 10000.0;

// Whole target units, kept in 16 bits as the drawing operations of old hosts took them:
// a result beyond the 16-bit range wraps. 64 bits first, since v * size may leave int.
float ScaledWhole(int v, int size)
{
    // The cast truncates toward zero before the 16-bit wrap. Example: v = 5000 and size = 1920
    // give 960; v = 10000 and size = 40000 give 40000, which wraps to -25536.
    const auto whole = static_cast<std::int64_t>(v / kNormalisedFull * size);
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(whole)));
}

// Tracked boxes and trails keep their fractions.
float ScaledFine(double v, int size)
{
    // Example: v = 3333.5 and size = 640 give about 213.34, kept as a fraction.
    return static_cast<float>(v / kNormalisedFull * size);
}

// Scales a normalised point to whole target units, with z always 0.
_VERTEX Whole(_POINT p, int width, int height)
{
    return _VERTEX{ScaledWhole(p.x, width), ScaledWhole(p.y, height), 0.0f};
}

} // namespace

MetaDataRenderer::MetaDataRenderer() : _motion(), _motionColor(kOpaqueBlack), _drawing(), _tracks() {}

MetaDataRenderer::~MetaDataRenderer() = default;

void MetaDataRenderer::BeginFrame() {}

void MetaDataRenderer::EndFrame() {}

_VERTEX MetaDataRenderer::Transform(const _VERTEX& point)
{
    return point;
}

void MetaDataRenderer::SetMotionData(unsigned char* data, unsigned int length, _COLOR colour)
{
    // A null buffer leaves the stored motion and its colour as they were.
    if (!data)
        return;
    _motion.SetData(data, length);
    _motionColor = colour;
}

void MetaDataRenderer::SetMotionData(MotionData& motion, _COLOR colour)
{
    _motion = motion;
    _motionColor = colour;
}

void MetaDataRenderer::SetDrawingData(unsigned char* data, unsigned int length)
{
    if (!data)
        return;
    _drawing.SetData(data, length);
}

void MetaDataRenderer::SetDrawingData(DrawingData& drawing)
{
    _drawing = drawing;
}

// Tracks are not cleared here; only RenderDrawingData purges them.
void MetaDataRenderer::Reset()
{
    _motion.Clear();
    _motionColor = kOpaqueBlack;
    _drawing.Clear();
}

void MetaDataRenderer::RenderMotionData()
{
    for (int r = 0; r < _motion.Rows(); ++r)
        for (int c = 0; c < _motion.Columns(); ++c)
        {
            if (!_motion.IsCellSet(c, r))
                continue;
            // Example: cell c = 3, r = 2 covers 48,32 to 64,48 before Transform.
            const float left = static_cast<float>(kMotionCellSize * c);
            const float top = static_cast<float>(kMotionCellSize * r);
            const _VERTEX a = Transform(_VERTEX{left, top, 0.0f});
            const _VERTEX b = Transform(_VERTEX{left + kMotionCellSize, top + kMotionCellSize, 0.0f});
            DrawRectangle(a, b, _motionColor, true);
        }
}

void MetaDataRenderer::RenderDrawingData(int width, int height)
{
    // Rewinding lets each call draw the full primitive list again. The purge runs only after every
    // primitive has updated the tracks.
    _drawing.ResetPosition();
    while (Bedrock::XRef<DrawingPrimitive> primitive = _drawing.GetNextPrimitive())
        RenderPrimitive(primitive, width, height);
    _tracks.Purge();
}

void MetaDataRenderer::RenderPrimitive(const Bedrock::XRef<DrawingPrimitive>& primitive, int width, int height)
{
    const DrawingPrimitive& p = *primitive;
    const _COLOR drawColor = PaletteColor(p.GetDrawColor());
    switch (p.GetPrimitiveType())
    {
    case DrawingPrimitive::LINE:
    {
        // Only the first two points are drawn; any further points are ignored.
        if (p.GetPointCount() < 2)
            return;
        const _VERTEX from = Transform(Whole(p.GetPoint(0), width, height));
        const _VERTEX to = Transform(Whole(p.GetPoint(1), width, height));
        DrawLine(from, to, drawColor);
        return;
    }
    case DrawingPrimitive::POLYGON:
    case DrawingPrimitive::FILLED_POLYGON:
    {
        std::vector<_VERTEX> points;
        X_TRY_ALLOC(points.reserve(p.GetPointCount()));
        for (unsigned int i = 0; i < p.GetPointCount(); ++i)
            points.push_back(Transform(Whole(p.GetPoint(static_cast<int>(i)), width, height)));
        // Unfilled polygons still pass the fill colour; only the flag tells the operation whether
        // to fill.
        DrawPolygon(std::move(points), PaletteColor(p.GetFillColor()), drawColor,
                    p.GetPrimitiveType() == DrawingPrimitive::FILLED_POLYGON);
        return;
    }
    case DrawingPrimitive::TEXT:
    {
        if (p.GetPointCount() < 1)
            return;
        const _VERTEX at = Transform(Whole(p.GetPoint(0), width, height));
        DrawText(p.GetText(), at, drawColor);
        return;
    }
    case DrawingPrimitive::TRACK:
        RenderTrack(primitive, width, height);
        return;
    case DrawingPrimitive::ARROW:
    {
        // An arrow without a direction draws nothing. Otherwise the head is a filled triangle and
        // the tail a line, both in the draw colour.
        if (p.GetDirection() == DrawingPrimitive::NO_DIRECTION)
            return;
        _POINT tip{}, left{}, right{}, start{}, end{};
        p.GetArrowHead(tip, left, right);
        p.GetArrowTail(start, end);
        std::vector<_VERTEX> head;
        X_TRY_ALLOC(head.reserve(3));
        for (const _POINT& point : {tip, left, right})
            head.push_back(Transform(Whole(point, width, height)));
        DrawPolygon(std::move(head), drawColor, drawColor, true);
        const _VERTEX from = Transform(Whole(start, width, height));
        const _VERTEX to = Transform(Whole(end, width, height));
        DrawLine(from, to, drawColor);
        return;
    }
    default:
        // The reserved types carry nothing to draw.
        return;
    }
}

void MetaDataRenderer::RenderTrack(const Bedrock::XRef<DrawingPrimitive>& primitive, int width, int height)
{
    // A null path from the track collection draws nothing. The box and trail use the path's
    // colour, not the primitive's.
    const Bedrock::XRef<TrackPath> path = _tracks.Update(primitive);
    if (!path)
        return;

    const _COLOR color = PaletteColor(path->GetColor());
    _POINT corner{}, opposite{};
    path->GetBox(corner, opposite);
    const _VERTEX a = Transform(_VERTEX{ScaledFine(corner.x, width), ScaledFine(corner.y, height), 0.0f});
    const _VERTEX b = Transform(_VERTEX{ScaledFine(opposite.x, width), ScaledFine(opposite.y, height), 0.0f});
    // The box is outlined, not filled, and its corners keep their fractions through ScaledFine.
    DrawRectangle(a, b, color, false);

    std::vector<_VERTEX> trail;
    X_TRY_ALLOC(trail = path->GetPoints());
    // A trail needs at least two points. Each consecutive pair is joined by a line, so k points
    // make k - 1 lines.
    if (trail.size() < 2)
        return;
    const auto scaled = [&](const _VERTEX& v) {
        return Transform(_VERTEX{ScaledFine(v.x, width), ScaledFine(v.y, height), 0.0f});
    };
    _VERTEX previous = scaled(trail[0]);
    for (std::size_t i = 1; i < trail.size(); ++i)
    {
        const _VERTEX next = scaled(trail[i]);
        DrawLine(previous, next, color);
        previous = next;
    }
}

} // namespace MetaScope
