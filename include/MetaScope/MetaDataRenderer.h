#ifndef METASCOPE_METADATARENDERER_H
#define METASCOPE_METADATARENDERER_H

#include <Bedrock/XExport.h>
#include <Bedrock/XString.h>
#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>
#include <MetaScope/MotionData.h>
#include <MetaScope/TrackPathCache.h>

#include <vector>

namespace MetaScope
{

// Turns a frame's motion grid and drawing primitives into calls of four drawing
// operations that the host implements on its own surface. It decides what is drawn,
// where and in which colour; the host decides how.
//
// Per frame the host sets the payloads (either form of the setters) and calls
// RenderMotionData and RenderDrawingData. Paths of tracked objects are kept from frame
// to frame, so one renderer serves a whole stream; Reset drops the payloads but not the
// paths.
//
// Every point handed to a drawing operation first goes through Transform, one call per
// point, just before the first drawing call that uses it. An exception thrown by a
// drawing operation or by Transform passes through the render call.
//
// One thread at a time. Not copyable: copies would share their tracked paths.
class METASCOPE_API MetaDataRenderer
{
public:
    MetaDataRenderer();
    MetaDataRenderer(const MetaDataRenderer&) = delete;
    MetaDataRenderer& operator=(const MetaDataRenderer&) = delete;
    virtual ~MetaDataRenderer();

    // Free for the host to bracket the drawing of one frame (clearing or presenting
    // its surface, say). The defaults do nothing and this library never calls them.
    virtual void BeginFrame();
    virtual void EndFrame();

    // Maps a point of the renderer's space into the host's. The default returns it.
    virtual _VERTEX Transform(const _VERTEX& point);
    virtual void DrawLine(const _VERTEX& from, const _VERTEX& to, _COLOR colour) = 0;
    // An axis-parallel rectangle given by two opposite corners.
    virtual void DrawRectangle(const _VERTEX& corner, const _VERTEX& oppositeCorner, _COLOR colour, bool filled) = 0;
    virtual void DrawPolygon(std::vector<_VERTEX> points, _COLOR fillColour, _COLOR outlineColour, bool filled) = 0;
    virtual void DrawText(const Bedrock::XString& text, const _VERTEX& position, _COLOR colour) = 0;

    // Decodes a motion payload and takes `colour` for its cells. A null `data` changes
    // nothing. A malformed payload throws as MotionData::SetData does and leaves the
    // motion and its colour as they were.
    void SetMotionData(unsigned char* data, unsigned int length, _COLOR colour);
    // Shares `motion`'s grid and takes `colour` for its cells.
    void SetMotionData(MotionData& motion, _COLOR colour);
    // Copies a drawing payload. A null `data` changes nothing.
    void SetDrawingData(unsigned char* data, unsigned int length);
    // Shares `drawing`'s payload.
    void SetDrawingData(DrawingData& drawing);

    // One filled DrawRectangle in the motion colour per marked cell, row by row: cell
    // (c, r) spans (16c, 16r) to (16c + 16, 16r + 16) in picture units, unscaled.
    void RenderMotionData();

    // Draws every primitive, from the first, for a target of `width` x `height` units,
    // up to the end of the payload or the first primitive that does not decode; then
    // forgets tracked objects not reported for more than 3 seconds.
    //
    // Normalised coordinates v (10000 = full size) map to v / 10000 * width (x) or
    // * height (y) in double precision. LINE, POLYGON, FILLED_POLYGON, TEXT and ARROW
    // take the result truncated to a 16-bit integer (wrapping); TRACK boxes and trails
    // keep it as a float.
    void RenderDrawingData(int width, int height);

    // Drops the motion (back to the empty grid, opaque black) and the drawing payload.
    // Tracked paths survive.
    void Reset();

private:
    void RenderPrimitive(const Bedrock::XRef<DrawingPrimitive>& primitive, int width, int height);
    void RenderTrack(const Bedrock::XRef<DrawingPrimitive>& primitive, int width, int height);

    MotionData _motion;
    _COLOR _motionColor;
    DrawingData _drawing;
    TrackPathCache _tracks;
};

} // namespace MetaScope

#endif
