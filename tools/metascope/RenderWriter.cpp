/*
 * Draws each frame's motion cells and drawing primitives into its own PNG file through a single
 * CairoRenderer that lives as long as the writer. It counts the pictures written and the frames
 * that failed, and at Finish prints one line about both to standard error.
 */
#include "RenderWriter.h"

#include <MetaScope/DrawingData.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under cairo's text, keeps what it read of its configuration files until the
// process ends. Not ours to free: sanitizer builds tell their leak checker so.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace MetaScopeTool
{

RenderWriter::RenderWriter(std::string dir) : _dir(std::move(dir))
{
    // The error_code overload turns a failure into one runtime_error; is_directory also rejects a
    // path that already exists but is not a directory.
    std::error_code error;
    std::filesystem::create_directories(_dir, error);
    if (error || !std::filesystem::is_directory(_dir))
        throw std::runtime_error("cannot make the picture directory " + _dir +
                                 (error ? ": " + error.message() : std::string()));
}

void RenderWriter::Frame(const FrameReport& report)
{
    Bedrock::XRef<MetaScope::DrawingData> drawing;
    // A new DrawingData is built from the raw payload for every frame; without a payload, drawing
    // stays empty when it is passed to the renderer.
    if (report.drawingPayload)
    {
        drawing = Bedrock::XRef<MetaScope::DrawingData>(new MetaScope::DrawingData());
        drawing->SetData(report.drawingPayload->Map(), report.drawingPayload->GetDataSize());
    }
    std::string error;
    if (MetaScopeRender::RenderFramePng(MetaScopeRender::FramePngPath(_dir, static_cast<unsigned long>(report.index)),
                                        report.width, report.height, report.motion, drawing, _renderer, &error))
    {
        ++_written;
        return;
    }
    ++_failed;
    std::fprintf(stderr, "metascope: frame %llu: no picture: %s\n", static_cast<unsigned long long>(report.index),
                 error.c_str());
}

void RenderWriter::Finish(const Summary&)
{
    // The failure suffix appears only when _failed is nonzero; the temporary string lives until
    // the end of the full expression, so its c_str stays valid for the fprintf.
    std::fprintf(stderr, "metascope: %lu pictures written to %s%s\n", _written, _dir.c_str(),
                 _failed ? (" (" + std::to_string(_failed) + " frames without one)").c_str() : "");
}

} // namespace MetaScopeTool
