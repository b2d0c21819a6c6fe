/*
 * Draws the metadata of one frame at a time onto a cairo ARGB32 image surface. RenderFrame
 * discards the previous picture and makes a new surface and context at the frame's size. It scales
 * line width and font size to that size, then hands the motion and drawing payloads to the
 * inherited MetaDataRenderer steps, whose drawing goes through the overridden Begin/End and Draw
 * methods here. The surface stays until the next RenderFrame, so WritePng saves the last picture.
 * Every drawing method returns without drawing when no context exists.
 */
#include "CairoRenderer.h"

#include <Bedrock/XException.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace MetaScopeRender
{

namespace
{

// Past this cairo refuses to make an image.
constexpr unsigned int kMaxSide = 32767;

// The error pointer is optional; with null the message is dropped.
void Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
}

// Checks only the lead-byte patterns and that the right number of 10xxxxxx continuation bytes
// follow. A Latin-1 0xE9 followed by an ASCII letter fails, because 0xE9 announces three bytes.
bool IsUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();)
    {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > s.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Camera text is bytes in no stated character set. cairo wants UTF-8 and puts the
// whole context into an error state for anything else, so text that is not UTF-8 is
// read as Latin-1.
std::string ShowableText(const Bedrock::XString& text)
{
    std::string bytes(text.c_str(), text.size());
    // Cut at the first NUL, which is where the C string passed to cairo would end anyway.
    bytes.erase(std::find(bytes.begin(), bytes.end(), '\0'), bytes.end());
    if (IsUtf8(bytes))
        return bytes;
    std::string out;
    for (char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
        {
            // Each high Latin-1 byte becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

} // namespace

CairoRenderer::CairoRenderer() = default;

CairoRenderer::~CairoRenderer()
{
    Release();
}

// The context goes before its surface. Both pointers are nulled, so a second call does nothing and
// later drawing calls return early.
void CairoRenderer::Release()
{
    if (_cr)
        cairo_destroy(_cr);
    if (_surface)
        cairo_surface_destroy(_surface);
    _cr = nullptr;
    _surface = nullptr;
}

void CairoRenderer::SetBackground(MetaScope::_COLOR colour)
{
    _background = colour;
}

void CairoRenderer::SetMotionColor(MetaScope::_COLOR colour)
{
    _motionColor = colour;
}

void CairoRenderer::Use(MetaScope::_COLOR c)
{
    // _COLOR channels run from 0 to 255, while cairo takes 0.0 to 1.0.
    cairo_set_source_rgba(_cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

bool CairoRenderer::RenderFrame(unsigned int width, unsigned int height,
                                const Bedrock::XRef<MetaScope::MotionData>& motion,
                                const Bedrock::XRef<MetaScope::DrawingData>& drawing, std::string* error)
{
    // Releasing first means a size failure leaves no surface, so WritePng reports "no picture
    // drawn" rather than writing the previous frame.
    Release();
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        Fail(error, "no picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return false;
    }
    _surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    _cr = cairo_create(_surface);
    // A failed surface creation shows up in the context's status, so this one check covers both
    // calls.
    if (cairo_status(_cr) != CAIRO_STATUS_SUCCESS)
    {
        Fail(error, cairo_status_to_string(cairo_status(_cr)));
        Release();
        return false;
    }

    // Lines stay visible on large pictures without swamping small ones.
    const unsigned int shortSide = std::min(width, height);
    // At 1920 x 1080 the short side of 1080 gives a line width of 4 and a font size of 45; at 352
    // x 288 both fall back to the minimums of 2 and 12.
    _lineWidth = std::max(2.0, std::floor(shortSide / 240.0));
    _fontSize = std::max(12.0, std::floor(shortSide / 24.0));
    cairo_set_line_cap(_cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_select_font_face(_cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(_cr, _fontSize);

    // The payloads of the previous frame go; the tracked paths stay.
    Reset();
    try
    {
        if (motion)
            SetMotionData(*motion, _motionColor);
        if (drawing)
            SetDrawingData(*drawing);
        BeginFrame();
        RenderMotionData();
        RenderDrawingData(static_cast<int>(width), static_cast<int>(height));
        EndFrame();
    }
    catch (const Bedrock::XException& e)
    {
        Fail(error, e.GetMsg());
        return false;
    }
    catch (const std::exception& e)
    {
        Fail(error, e.what());
        return false;
    }
    // cairo keeps an error on the context once any call fails, so one check after drawing catches
    // failures from every step.
    if (cairo_status(_cr) != CAIRO_STATUS_SUCCESS)
    {
        Fail(error, cairo_status_to_string(cairo_status(_cr)));
        return false;
    }
    return true;
}

bool CairoRenderer::WritePng(const std::string& path, std::string* error) const
{
    if (!_surface)
    {
        Fail(error, "no picture drawn");
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png(_surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
    {
        Fail(error, path + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

void CairoRenderer::BeginFrame()
{
    if (!_cr)
        return;
    cairo_save(_cr);
    // SOURCE replaces the pixels, alpha included, so even a translucent background wipes the
    // picture; save and restore keep this operator from affecting later drawing.
    cairo_set_operator(_cr, CAIRO_OPERATOR_SOURCE);
    Use(_background);
    cairo_paint(_cr);
    cairo_restore(_cr);
}

void CairoRenderer::EndFrame()
{
    if (!_cr)
        return;
    cairo_surface_flush(_surface);
}

void CairoRenderer::DrawLine(const MetaScope::_VERTEX& from, const MetaScope::_VERTEX& to, MetaScope::_COLOR colour)
{
    if (!_cr)
        return;
    Use(colour);
    cairo_set_line_width(_cr, _lineWidth);
    cairo_move_to(_cr, from.x, from.y);
    cairo_line_to(_cr, to.x, to.y);
    cairo_stroke(_cr);
}

void CairoRenderer::DrawRectangle(const MetaScope::_VERTEX& corner, const MetaScope::_VERTEX& oppositeCorner,
                                  MetaScope::_COLOR colour, bool filled)
{
    if (!_cr)
        return;
    Use(colour);
    cairo_rectangle(_cr, corner.x, corner.y, oppositeCorner.x - corner.x, oppositeCorner.y - corner.y);
    if (filled)
        cairo_fill(_cr);
    else
    {
        cairo_set_line_width(_cr, _lineWidth);
        cairo_stroke(_cr);
    }
}

void CairoRenderer::DrawPolygon(std::vector<MetaScope::_VERTEX> points, MetaScope::_COLOR fillColour,
                                MetaScope::_COLOR outlineColour, bool filled)
{
    if (!_cr || points.empty())
        return;
    cairo_move_to(_cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(_cr, points[i].x, points[i].y);
    cairo_close_path(_cr);
    if (filled)
    {
        Use(fillColour);
        // fill_preserve keeps the path, so the outline is stroked over the fill.
        cairo_fill_preserve(_cr);
    }
    Use(outlineColour);
    cairo_set_line_width(_cr, _lineWidth);
    cairo_stroke(_cr);
}

void CairoRenderer::DrawText(const Bedrock::XString& text, const MetaScope::_VERTEX& position, MetaScope::_COLOR colour)
{
    if (!_cr)
        return;
    const std::string shown = ShowableText(text);
    if (shown.empty())
        return;
    // The position is the top-left corner of the text, so a label at (0, 0) shows.
    cairo_font_extents_t font{};
    cairo_font_extents(_cr, &font);
    Use(colour);
    // cairo positions text by its baseline, so the ascent is added to move the top of the text to
    // the given point.
    cairo_move_to(_cr, position.x, position.y + font.ascent);
    cairo_show_text(_cr, shown.c_str());
    // Clears the current point that show_text leaves behind, so the next path does not start from
    // it.
    cairo_new_path(_cr);
}

bool RenderFramePng(const std::string& path, unsigned int width, unsigned int height,
                    const Bedrock::XRef<MetaScope::MotionData>& motion,
                    const Bedrock::XRef<MetaScope::DrawingData>& drawing, CairoRenderer& renderer, std::string* error)
{
    // The PNG is written only if rendering succeeded, so a failed frame never writes a partial
    // picture.
    return renderer.RenderFrame(width, height, motion, drawing, error) && renderer.WritePng(path, error);
}

std::string FramePngPath(const std::string& dir, unsigned long frameNumber)
{
    char name[32];
    // Six digits with zero padding; larger numbers simply grow wider. An empty dir gives a bare
    // name in the working directory.
    std::snprintf(name, sizeof name, "frame-%06lu.png", frameNumber);
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace MetaScopeRender
