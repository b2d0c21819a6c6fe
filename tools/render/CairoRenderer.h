#ifndef METASCOPE_RENDER_CAIRORENDERER_H
#define METASCOPE_RENDER_CAIRORENDERER_H

// Pictures of the metadata of a stream, frame by frame, drawn with cairo.
//
// Typical use, one renderer for the whole stream so that tracked objects keep their
// trails from frame to frame:
//
//   MetaScopeRender::CairoRenderer renderer;
//   for (each frame, numbered n)
//   {
//       XRef<MotionData> motion = parser.GetMotionData();    // null when absent
//       XRef<DrawingData> drawing = parser.GetDrawingData(); // null when absent
//       std::string error;
//       if (!MetaScopeRender::RenderFramePng(MetaScopeRender::FramePngPath(dir, n), width, height,
//                                            motion, drawing, renderer, &error))
//           report(error);
//   }
//
// The picture has the frame's size in pixels: motion cells are 16 x 16 pixels from the
// top-left corner, drawing primitives are scaled to the picture, all over a plain dark
// background (no video is decoded).

#include <Bedrock/XRef.h>
#include <Bedrock/XString.h>
#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>
#include <MetaScope/MetaDataRenderer.h>
#include <MetaScope/MotionData.h>

#include <cairo.h>

#include <string>
#include <vector>

namespace MetaScopeRender
{

class CairoRenderer : public MetaScope::MetaDataRenderer
{
public:
    // Opaque dark grey.
    static constexpr MetaScope::_COLOR kDefaultBackground{255, 24, 24, 24};
    // Translucent yellow, so that primitives under motion stay visible.
    static constexpr MetaScope::_COLOR kDefaultMotionColor{128, 255, 220, 0};

    CairoRenderer();
    ~CairoRenderer() override;

    void SetBackground(MetaScope::_COLOR colour);
    void SetMotionColor(MetaScope::_COLOR colour);

    // Draws one frame on a fresh width x height picture: background, the motion cells,
    // then the drawing primitives (which also moves the tracked objects on). A null
    // motion or drawing draws none of it. False, with a message in `error` when given,
    // when the picture cannot be made or drawn; tracks are kept either way.
    bool RenderFrame(unsigned int width, unsigned int height, const Bedrock::XRef<MetaScope::MotionData>& motion,
                     const Bedrock::XRef<MetaScope::DrawingData>& drawing, std::string* error = nullptr);
    // Writes the picture of the last RenderFrame as PNG.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;

    // The drawing operations draw on the picture of RenderFrame; with no picture (before
    // the first frame, after a failed one) they do nothing.

    // Paints the background over the whole picture / flushes the drawing into it.
    void BeginFrame() override;
    void EndFrame() override;

    void DrawLine(const MetaScope::_VERTEX& from, const MetaScope::_VERTEX& to, MetaScope::_COLOR colour) override;
    void DrawRectangle(const MetaScope::_VERTEX& corner, const MetaScope::_VERTEX& oppositeCorner,
                       MetaScope::_COLOR colour, bool filled) override;
    void DrawPolygon(std::vector<MetaScope::_VERTEX> points, MetaScope::_COLOR fillColour,
                     MetaScope::_COLOR outlineColour, bool filled) override;
    void DrawText(const Bedrock::XString& text, const MetaScope::_VERTEX& position, MetaScope::_COLOR colour) override;

private:
    void Release();
    void Use(MetaScope::_COLOR colour);

    cairo_surface_t* _surface = nullptr;
    cairo_t* _cr = nullptr;
    MetaScope::_COLOR _background = kDefaultBackground;
    MetaScope::_COLOR _motionColor = kDefaultMotionColor;
    double _lineWidth = 2.0;
    double _fontSize = 12.0;
};

// `renderer.RenderFrame(...)` then `renderer.WritePng(path)`.
bool RenderFramePng(const std::string& path, unsigned int width, unsigned int height,
                    const Bedrock::XRef<MetaScope::MotionData>& motion,
                    const Bedrock::XRef<MetaScope::DrawingData>& drawing, CairoRenderer& renderer,
                    std::string* error = nullptr);

// "<dir>/frame-000042.png" for frame 42: names that sort in frame order.
std::string FramePngPath(const std::string& dir, unsigned long frameNumber);

} // namespace MetaScopeRender

#endif
