#include "CairoRenderer.h"

#include <MetaScope/DrawingData.h>
#include <MetaScope/MotionData.h>

#include <gtest/gtest.h>

#include "DrawingWire.h"

#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

using Bedrock::XRef;
using MetaScope::_COLOR;
using MetaScope::DrawingData;
using MetaScope::DrawingPrimitive;
using MetaScope::MotionData;
using MetaScopeRender::CairoRenderer;
using MetaScopeRender::FramePngPath;
using MetaScopeRender::RenderFramePng;
using namespace DrawingWire;

// fontconfig, which cairo's text goes through, keeps what it read of its configuration
// files until the process ends. Not ours to free; the leak checker of the sanitizer
// build is told so, and still sees everything else.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace MetaScope
{
void PrintTo(const _COLOR& c, std::ostream* os)
{
    char text[32];
    std::snprintf(text, sizeof text, "argb(%d, %d, %d, %d)", c.alpha, c.red, c.green, c.blue);
    *os << text;
}
} // namespace MetaScope

namespace
{

using P = DrawingPrimitive;

constexpr unsigned int kWidth = 320;
constexpr unsigned int kHeight = 240;
constexpr _COLOR kBackground = CairoRenderer::kDefaultBackground;
constexpr _COLOR kMotion{255, 0, 200, 100};

XRef<MotionData> Motion(const Bytes& payload)
{
    XRef<MotionData> motion(new MotionData());
    motion->SetData(payload.data(), static_cast<unsigned int>(payload.size()));
    return motion;
}

XRef<DrawingData> Drawing(const Bytes& payload)
{
    XRef<DrawingData> drawing(new DrawingData());
    drawing->SetData(payload.data(), static_cast<unsigned int>(payload.size()));
    return drawing;
}

// A PNG read back with cairo.
class Picture
{
public:
    explicit Picture(const std::string& path) : _surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(_surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Ok() const { return cairo_surface_status(_surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(_surface); }
    int Height() const { return cairo_image_surface_get_height(_surface); }

    // Opaque pictures only: cairo keeps colour premultiplied by alpha.
    _COLOR At(int x, int y) const
    {
        const unsigned char* row = cairo_image_surface_get_data(_surface) +
                                   static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(_surface);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, sizeof pixel);
        return _COLOR{static_cast<unsigned char>(pixel >> 24), static_cast<unsigned char>(pixel >> 16),
                      static_cast<unsigned char>(pixel >> 8), static_cast<unsigned char>(pixel)};
    }

    // How many pixels of the rectangle [x0, x1) x [y0, y1) have exactly this colour.
    int Count(int x0, int y0, int x1, int y1, _COLOR colour) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == colour ? 1 : 0;
        return n;
    }

private:
    cairo_surface_t* _surface;
};

class CairoRendererTest : public ::testing::Test
{
protected:
    CairoRendererTest()
        : dir(std::filesystem::temp_directory_path() / ("metascope-render-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(dir);
        renderer.SetMotionColor(kMotion);
    }
    ~CairoRendererTest() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<Picture> Render(unsigned long frame, const XRef<MotionData>& motion,
                                    const XRef<DrawingData>& drawing)
    {
        const std::string path = FramePngPath(dir.string(), frame);
        std::string error;
        EXPECT_TRUE(RenderFramePng(path, kWidth, kHeight, motion, drawing, renderer, &error)) << error;
        auto picture = std::make_unique<Picture>(path);
        EXPECT_TRUE(picture->Ok());
        return picture;
    }

    std::filesystem::path dir;
    CairoRenderer renderer;
};

TEST_F(CairoRendererTest, PictureShowsMotionAndPrimitivesWhereTheyBelong)
{
    // 20 x 15 cells of 16 pixels cover 320 x 240; only cell (2, 3) is marked.
    Bytes motion(2 + 300 / 8 + 1, 0);
    motion[0] = 20;
    motion[1] = 15;
    const unsigned int cell = 3 * 20 + 2;
    motion[2 + cell / 8] = static_cast<unsigned char>(1 << (cell % 8));

    const Bytes drawing =
        Wire(P::LINE, 1, {{0, 5000}, {10000, 5000}}, P::RED) +
        Wire(P::FILLED_POLYGON, 2, {{6000, 1000}, {9000, 1000}, {9000, 3000}, {6000, 3000}}, P::WHITE, {P::BLUE}) +
        Wire(P::TEXT, 3, {{500, 8000}}, P::GREEN, TextTail("Gate"));
    const auto picture = Render(1, Motion(motion), Drawing(drawing));
    ASSERT_EQ(picture->Width(), 320);
    ASSERT_EQ(picture->Height(), 240);

    EXPECT_EQ(picture->At(40, 56), kMotion);                       // inside cell (2, 3): x 32-48, y 48-64
    EXPECT_EQ(picture->At(56, 56), kBackground);                   // the cell to its right
    EXPECT_EQ(picture->At(160, 120), (_COLOR{255, 255, 0, 0}));    // the line's midpoint, y = 120
    EXPECT_EQ(picture->At(160, 110), kBackground);                 // above the line
    EXPECT_EQ(picture->At(240, 48), (_COLOR{255, 0, 0, 255}));     // inside the polygon: x 192-288, y 24-72
    EXPECT_EQ(picture->At(192, 48), (_COLOR{255, 255, 255, 255})); // on its outline
    EXPECT_EQ(picture->At(5, 5), kBackground);
    // The label's top-left corner is (16, 192); its letters are somewhere right below.
    EXPECT_GT(picture->Count(16, 192, 96, 240, _COLOR{255, 0, 255, 0}), 20);
    EXPECT_EQ(picture->Count(0, 140, 16, 240, _COLOR{255, 0, 255, 0}), 0);
}

TEST_F(CairoRendererTest, TrailsPersistAcrossFramesAndPayloadsDoNot)
{
    const _COLOR magenta{255, 255, 0, 255};
    // Box (32, 144)-(64, 192), centre (48, 168).
    Render(1, Motion({1, 1, 0x01}), Drawing(Track(4, {1000, 6000}, {2000, 8000}, P::MAGENTA)));
    // Box (128, 144)-(160, 192): the trail runs from (48, 168) to (144, 168).
    const auto second = Render(2, nullptr, Drawing(Track(4, {4000, 6000}, {5000, 8000}, P::MAGENTA)));

    EXPECT_EQ(second->At(96, 168), magenta);     // the trail between the two boxes
    EXPECT_EQ(second->At(128, 160), magenta);    // the new box's left side
    EXPECT_EQ(second->At(32, 160), kBackground); // the old box is not drawn again
    EXPECT_EQ(second->At(8, 8), kBackground);    // nor is the first frame's motion

    // A frame without the object still ages it, and a renderer of its own knows nothing.
    CairoRenderer fresh;
    std::string error;
    ASSERT_TRUE(
        fresh.RenderFrame(kWidth, kHeight, nullptr, Drawing(Track(4, {4000, 6000}, {5000, 8000}, P::MAGENTA)), &error))
        << error;
    ASSERT_TRUE(fresh.WritePng(FramePngPath(dir.string(), 3), &error)) << error;
    EXPECT_EQ(Picture(FramePngPath(dir.string(), 3)).At(96, 168), kBackground);
}

TEST_F(CairoRendererTest, TextInAnyByteSurvives)
{
    const Bytes drawing = Wire(P::TEXT, 3, {{500, 500}}, P::WHITE, TextTail("caf\xe9 \xff\x80")) +
                          Wire(P::LINE, 1, {{0, 5000}, {10000, 5000}}, P::RED);
    const auto picture = Render(1, nullptr, Drawing(drawing));
    EXPECT_GT(picture->Count(16, 12, 160, 60, _COLOR{255, 255, 255, 255}), 20);
    // Drawing goes on after the text.
    EXPECT_EQ(picture->At(160, 120), (_COLOR{255, 255, 0, 0}));
}

TEST_F(CairoRendererTest, ImpossiblePicturesAreReportedNotWritten)
{
    std::string error;
    EXPECT_FALSE(RenderFramePng(FramePngPath(dir.string(), 1), 0, 240, nullptr, nullptr, renderer, &error));
    EXPECT_EQ(error, "no picture of 0 x 240 pixels");
    EXPECT_FALSE(std::filesystem::exists(FramePngPath(dir.string(), 1)));
    // Without a picture the drawing operations have nothing to draw on, and do nothing.
    Bytes line = Wire(P::LINE, 1, {{0, 0}, {10000, 10000}}, P::RED);
    renderer.SetDrawingData(line.data(), static_cast<unsigned int>(line.size()));
    renderer.RenderDrawingData(100, 100);
    EXPECT_FALSE(renderer.WritePng(FramePngPath(dir.string(), 1), &error));
    EXPECT_EQ(error, "no picture drawn");

    EXPECT_FALSE(RenderFramePng((dir / "missing" / "frame.png").string(), 16, 16, nullptr, nullptr, renderer, &error));
    EXPECT_NE(error.find("missing/frame.png"), std::string::npos) << error;
}

TEST(FramePngPathTest, NamesSortInFrameOrder)
{
    EXPECT_EQ(FramePngPath("out", 42), "out/frame-000042.png");
    EXPECT_EQ(FramePngPath("out/", 0), "out/frame-000000.png");
    EXPECT_EQ(FramePngPath("", 7), "frame-000007.png");
}

} // namespace
