#ifndef METASCOPE_TOOL_RENDERWRITER_H
#define METASCOPE_TOOL_RENDERWRITER_H

#include "FrameReport.h"

#include "CairoRenderer.h"

#include <string>

namespace MetaScopeTool
{

// --render DIR: one PNG per frame (DIR/frame-000042.png) with the frame's motion cells and
// drawing primitives on a canvas of its picture size. One renderer serves the whole stream,
// so tracked objects keep their trails from frame to frame. A frame whose picture cannot
// be written is reported on standard error and the stream goes on.
class RenderWriter : public FrameSink
{
public:
    // Creates `dir` when it is missing; throws std::runtime_error when it cannot.
    explicit RenderWriter(std::string dir);
    void Frame(const FrameReport& report) override;
    void Finish(const Summary& summary) override;

private:
    std::string _dir;
    MetaScopeRender::CairoRenderer _renderer;
    unsigned long _written = 0;
    unsigned long _failed = 0;
};

} // namespace MetaScopeTool

#endif
