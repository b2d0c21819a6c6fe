/*
 * Tests MetaDataRenderer through RecordingRenderer, a subclass whose virtual Transform and drawing
 * operations write a text record for each call, so every test compares the exact sequence of calls
 * one render pass makes. Drawing payloads built by DrawingWire go in through SetDrawingData and
 * are drawn by RenderDrawingData(width, height); motion grids go in through SetMotionData and are
 * drawn by RenderMotionData. A parameterized suite checks one primitive type at a time, including
 * how wire coordinates in 0..10000 scale to the target size. Fixture tests check what payload and
 * track state survives null input, Reset, host exceptions and time advanced on a ManualClock.
 */
#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>
#include <MetaScope/MetaDataRenderer.h>
#include <MetaScope/MetaScopeException.h>
#include <MetaScope/MotionData.h>

#include <gtest/gtest.h>

#include "DrawingWire.h"
#include "ManualClock.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using Bedrock::XDuration;
using MetaScope::_COLOR;
using MetaScope::_POINT;
using MetaScope::_VERTEX;
using MetaScope::DrawingData;
using MetaScope::DrawingPrimitive;
using MetaScope::MetaDataRenderer;
using MetaScope::MotionData;
using namespace DrawingWire;

namespace
{

using P = DrawingPrimitive;
using Calls = std::vector<std::string>;

// %.9g prints whole values without decimals and keeps fractions such as 1000.5 and 750.25 exact,
// so expected strings can be written literally.
std::string Text(const _VERTEX& v)
{
    char out[96];
    std::snprintf(out, sizeof out, "%.9g,%.9g,%.9g", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return out;
}

// Fields are printed alpha first, then red, green and blue, so _COLOR{128, 1, 2, 3} prints as
// #80010203.
std::string Text(_COLOR c)
{
    char out[16];
    std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", c.alpha, c.red, c.green, c.blue);
    return out;
}

// Writes down every call of the virtual operations, with its arguments, in order.
// Transform records the point it was given and hands back Shift applied to it, so a
// drawing call shows whether it got Transform's result.
class RecordingRenderer : public MetaDataRenderer
{
public:
    Calls calls;
    // Added to every Transform result; DrawingCallsGetTransformsResults sets it to tell
    // transformed points apart from scaled ones.
    _VERTEX shift{0, 0, 0};
    // Which drawing operation throws, if any ("Line", "Rect", "Poly", "Text").
    std::string throwIn;

    // The record holds the point as received, which is the wire coordinate already scaled to the
    // target, before shift is added.
    _VERTEX Transform(const _VERTEX& p) override
    {
        calls.push_back("T(" + Text(p) + ")");
        return _VERTEX{p.x + shift.x, p.y + shift.y, p.z + shift.z};
    }
    void DrawLine(const _VERTEX& from, const _VERTEX& to, _COLOR colour) override
    {
        Record("Line", "Line(" + Text(from) + " " + Text(to) + " " + Text(colour) + ")");
    }
    void DrawRectangle(const _VERTEX& a, const _VERTEX& b, _COLOR colour, bool filled) override
    {
        Record("Rect", "Rect(" + Text(a) + " " + Text(b) + " " + Text(colour) + (filled ? " filled)" : " outline)"));
    }
    void DrawPolygon(std::vector<_VERTEX> points, _COLOR fill, _COLOR outline, bool filled) override
    {
        std::string call = "Poly(";
        for (const _VERTEX& p : points)
            call += Text(p) + " ";
        Record("Poly", call + "fill " + Text(fill) + " line " + Text(outline) + (filled ? " filled)" : " outline)"));
    }
    void DrawText(const Bedrock::XString& text, const _VERTEX& at, _COLOR colour) override
    {
        Record("Text",
               "Text(\"" + std::string(text.c_str(), text.size()) + "\" " + Text(at) + " " + Text(colour) + ")");
    }

    // The payload is copied into a local buffer that is handed over as a pointer and a length.
    void SetDrawing(const Bytes& payload)
    {
        Bytes copy(payload);
        SetDrawingData(copy.data(), static_cast<unsigned int>(copy.size()));
    }
    // Sets the payload, renders it and returns the calls it made.
    Calls Frame(const Bytes& payload, int width = 10000, int height = 10000)
    {
        // Records are cleared after SetDrawing, so only the render pass's calls are returned. At
        // the default 10000 by 10000 target, picture units equal wire units.
        SetDrawing(payload);
        calls.clear();
        RenderDrawingData(width, height);
        return calls;
    }
    // A frame without drawing payload: draws nothing, but still ages the tracks.
    Calls EmptyFrame()
    {
        // Reset drops the payloads (see ResetDropsThePayloadsButNotTheTracks), so the pass draws
        // nothing while the tracks still age.
        Reset();
        calls.clear();
        RenderDrawingData(10000, 10000);
        return calls;
    }

private:
    // The call is recorded before the throw, so the failed operation still appears in calls.
    void Record(const std::string& operation, std::string call)
    {
        calls.push_back(std::move(call));
        if (operation == throwIn)
            throw std::runtime_error("host failed in " + operation);
    }
};

// Alpha 255, red 255, green 255, blue 0, printed as #ffffff00.
constexpr _COLOR kYellow{255, 255, 255, 0};

// ---- one primitive at a time ----

struct PrimitiveCase
{
    const char* name;
    Bytes payload;
    int width;
    int height;
    Calls calls;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderPrimitive : public ::testing::TestWithParam<PrimitiveCase>
{
protected:
    ManualClock clock;
};

// Points scale as wire value * size / 10000. In LineExample, 1000 * 640 / 10000 = 64 and 2000 *
// 480 / 10000 = 96. A LINE uses only its first two points, a TEXT only its first. A TRACK with
// other than two points, an ARROW with no direction, and reserved types draw nothing. A colour
// index past the palette draws red.
TEST_P(RenderPrimitive, MakesExactlyTheseCalls)
{
    RecordingRenderer renderer;
    EXPECT_EQ(renderer.Frame(GetParam().payload, GetParam().width, GetParam().height), GetParam().calls);
}

// Whole-unit results truncate toward zero: -1 * 5000 / 10000 = -0.5 gives 0. They also wrap in 16
// bits: 10000 * 40000 / 10000 = 40000 becomes 40000 - 65536 = -25536. A track keeps fractions:
// 2001 * 5000 / 10000 = 1000.5. It draws its box, then trail lines ending at the box centre.
// Decoding stops at the five unparseable bytes, so the second line is never drawn.
INSTANTIATE_TEST_SUITE_P(
    EveryType, RenderPrimitive,
    ::testing::ValuesIn(std::vector<PrimitiveCase>{
        {"LineExample",
         Wire(P::LINE, 1, {{1000, 2000}, {3000, 4000}}, P::GREEN),
         640,
         480,
         {"T(64,96,0)", "T(192,192,0)", "Line(64,96,0 192,192,0 #ff00ff00)"}},
        {"LineIgnoresFurtherPoints",
         Wire(P::LINE, 1, {{0, 0}, {5000, 5000}, {9000, 100}}, P::BLUE),
         100,
         100,
         {"T(0,0,0)", "T(50,50,0)", "Line(0,0,0 50,50,0 #ff0000ff)"}},
        {"SinglePointLineIsSkippedTextStillDrawn",
         Wire(P::LINE, 1, {{1000, 1000}}, P::RED) + Wire(P::TEXT, 2, {{2500, 5000}}, P::ORANGE, TextTail("Gate 3")),
         800,
         600,
         {"T(200,300,0)", "Text(\"Gate 3\" 200,300,0 #ffff8737)"}},
        {"TextWithoutPointIsSkipped", Wire(P::TEXT, 2, {}, P::WHITE, TextTail("lost")), 800, 600, {}},
        {"PolygonOutlineFillsWithColourZero",
         Wire(P::POLYGON, 3, {{0, 0}, {10000, 0}, {5000, 10000}}, P::BLUE),
         200,
         100,
         {"T(0,0,0)", "T(200,0,0)", "T(100,100,0)",
          "Poly(0,0,0 200,0,0 100,100,0 fill #ffff0000 line #ff0000ff outline)"}},
        {"FilledPolygonWhiteOnBlack",
         Wire(P::FILLED_POLYGON, 3, {{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}, P::BLACK, {P::WHITE}),
         100,
         100,
         {"T(10,10,0)", "T(20,10,0)", "T(20,20,0)", "T(10,20,0)",
          "Poly(10,10,0 20,10,0 20,20,0 10,20,0 fill #ffffffff line #ff000000 filled)"}},
        // The TEXT after it only keeps the four-byte polygon from being the payload's end.
        {"PolygonWithoutPointsStillCallsTheHost",
         Wire(P::POLYGON, 3, {}, P::GREEN) + Wire(P::TEXT, 3, {}, P::GREEN, TextTail("")),
         100,
         100,
         {"Poly(fill #ffff0000 line #ff00ff00 outline)"}},
        {"ArrowNorth",
         Wire(P::ARROW, 4, {{5000, 5000}}, P::CYAN, {P::NORTH}),
         1000,
         1000,
         {"T(500,470,0)", "T(490,487,0)", "T(510,487,0)",
          "Poly(500,470,0 490,487,0 510,487,0 fill #ff00ffff line #ff00ffff filled)", "T(500,487,0)", "T(500,500,0)",
          "Line(500,487,0 500,500,0 #ff00ffff)"}},
        {"ArrowNorthOnAWideTarget",
         Wire(P::ARROW, 4, {{5000, 5000}}, P::CYAN, {P::NORTH}),
         2000,
         1000,
         {"T(1000,470,0)", "T(980,487,0)", "T(1020,487,0)",
          "Poly(1000,470,0 980,487,0 1020,487,0 fill #ff00ffff line #ff00ffff filled)", "T(1000,487,0)",
          "T(1000,500,0)", "Line(1000,487,0 1000,500,0 #ff00ffff)"}},
        {"ArrowEast",
         Wire(P::ARROW, 4, {{5000, 5000}}, P::NAVY, {P::EAST}),
         10000,
         10000,
         {"T(5300,5000,0)", "T(5127,4900,0)", "T(5127,5100,0)",
          "Poly(5300,5000,0 5127,4900,0 5127,5100,0 fill #ff000080 line #ff000080 filled)", "T(5127,5000,0)",
          "T(5000,5000,0)", "Line(5127,5000,0 5000,5000,0 #ff000080)"}},
        {"ArrowWithoutDirectionDrawsNothing",
         Wire(P::ARROW, 4, {{5000, 5000}}, P::CYAN, {P::NO_DIRECTION}),
         1000,
         1000,
         {}},
        {"ReservedTypesDrawNothingAndTheWalkGoesOn",
         Wire(P::RESERVED_0, 0, {{1, 1}}, 0) + Wire(P::RESERVED_4, 0, {{1, 1}}, 0) +
             Wire(P::RESERVED_FILLED_5, 0, {{1, 1}, {2, 2}}, 0, {3}) + Wire(P::RESERVED_9, 0, {{1, 1}}, 0) +
             Wire(P::LINE, 1, {{0, 0}, {10000, 10000}}, P::WHITE),
         10,
         10,
         {"T(0,0,0)", "T(10,10,0)", "Line(0,0,0 10,10,0 #ffffffff)"}},
        {"ColourBeyondThePaletteDrawsRed",
         Wire(P::FILLED_POLYGON, 3, {{0, 0}}, 200, {16}),
         10,
         10,
         {"T(0,0,0)", "Poly(0,0,0 fill #ffff0000 line #ffff0000 filled)"}},
        {"FullSizeAndTruncation",
         Wire(P::LINE, 1, {{10000, 5001}, {5001, 10000}}, P::SILVER),
         640,
         3,
         {"T(640,1,0)", "T(320,3,0)", "Line(640,1,0 320,3,0 #ffc0c0c0)"}},
        {"TruncatesTowardZero",
         Wire(P::LINE, 1, {{-1, -19999}, {19999, 1}}, P::GREY),
         5000,
         5000,
         {"T(0,-9999,0)", "T(9999,0,0)", "Line(0,-9999,0 9999,0,0 #ff808080)"}},
        {"WholeUnitsWrapInSixteenBits",
         Wire(P::LINE, 1, {{10000, -10000}, {30000, 0}}, P::TEAL),
         40000,
         100,
         {"T(-25536,-100,0)", "T(-11072,0,0)", "Line(-25536,-100,0 -11072,0,0 #ff008080)"}},
        {"TextWrapsToo",
         Wire(P::TEXT, 1, {{20000, 20000}}, P::PURPLE, TextTail("far")),
         20000,
         20000,
         {"T(-25536,-25536,0)", "Text(\"far\" -25536,-25536,0 #ff800080)"}},
        {"TrackDrawsBoxAndTrailKeepingFractions",
         Track(9, {1000, 1000}, {2001, 2001}, P::MAGENTA),
         5000,
         5000,
         {"T(500,500,0)", "T(1000.5,1000.5,0)", "Rect(500,500,0 1000.5,1000.5,0 #ffff00ff outline)",
          "T(750.25,750.25,0)", "T(750.25,750.25,0)", "Line(750.25,750.25,0 750.25,750.25,0 #ffff00ff)"}},
        {"TrackWithoutTwoPointsDrawsNothing",
         Wire(P::TRACK, 9, {{1000, 1000}}, P::RED, {0}) +
             Wire(P::TRACK, 9, {{1000, 1000}, {2000, 2000}, {3000, 3000}}, P::RED, {0}),
         5000,
         5000,
         {}},
        {"SameTrackTwiceInOneCallDrawsTwice",
         Track(9, {1000, 1000}, {2000, 2000}, P::GREEN) + Track(9, {1300, 1000}, {2300, 2000}, P::GREEN),
         10000,
         10000,
         {"T(1000,1000,0)", "T(2000,2000,0)", "Rect(1000,1000,0 2000,2000,0 #ff00ff00 outline)", "T(1500,1500,0)",
          "T(1500,1500,0)", "Line(1500,1500,0 1500,1500,0 #ff00ff00)", "T(1300,1000,0)", "T(2300,2000,0)",
          "Rect(1300,1000,0 2300,2000,0 #ff00ff00 outline)", "T(1500,1500,0)", "T(1800,1500,0)",
          "Line(1500,1500,0 1800,1500,0 #ff00ff00)", "T(1800,1500,0)", "Line(1800,1500,0 1800,1500,0 #ff00ff00)"}},
        {"StopsAtTheFirstPrimitiveThatDoesNotDecode",
         Wire(P::LINE, 1, {{0, 0}, {10000, 0}}, P::RED) + Bytes{10, 0, 0, 0, 0} +
             Wire(P::LINE, 1, {{0, 0}, {0, 10000}}, P::RED),
         10,
         10,
         {"T(0,0,0)", "T(10,0,0)", "Line(0,0,0 10,0,0 #ffff0000)"}},
    }));

// ---- motion ----

class RendererTest : public ::testing::Test
{
protected:
    // Payload bytes are columns, rows, then the bitmask, one bit per cell.
    void SetMotion(Bytes payload, _COLOR colour)
    {
        renderer.SetMotionData(payload.data(), static_cast<unsigned int>(payload.size()), colour);
    }
    // Records are cleared first, so the result holds only the motion pass's calls.
    Calls Motion()
    {
        renderer.calls.clear();
        renderer.RenderMotionData();
        return renderer.calls;
    }

    // Declared before the renderer, so it is constructed first and destroyed last; the track tests
    // advance it to age tracks.
    ManualClock clock;
    RecordingRenderer renderer;
};

TEST_F(RendererTest, OneMarkedCellIsOneFilledSquareInPictureUnits)
{
    SetMotion({2, 2, 0x08}, kYellow);
    // In a 2 by 2 grid, bit 3 is row 1, column 1. Cells are 16 units square, so the square spans
    // 16..32 on both axes.
    EXPECT_EQ(Motion(), (Calls{"T(16,16,0)", "T(32,32,0)", "Rect(16,16,0 32,32,0 #ffffff00 filled)"}));
}

TEST_F(RendererTest, MotionCellsGoRowByRow)
{
    // 3 x 2 grid, cells (2, 0) and (0, 1): bits 2 and 3.
    SetMotion({3, 2, 0x0C}, _COLOR{128, 1, 2, 3});
    // Bit index = row * columns + column: bit 2 is cell (2, 0) at x 32..48, and bit 3 is cell (0,
    // 1) at y 16..32.
    EXPECT_EQ(Motion(), (Calls{"T(32,0,0)", "T(48,16,0)", "Rect(32,0,0 48,16,0 #80010203 filled)", "T(0,16,0)",
                               "T(16,32,0)", "Rect(0,16,0 16,32,0 #80010203 filled)"}));
}

TEST_F(RendererTest, NoMotionDrawsNothing)
{
    // No grid set and an all-zero mask both draw nothing.
    EXPECT_TRUE(Motion().empty());
    SetMotion({4, 4, 0, 0}, kYellow);
    EXPECT_TRUE(Motion().empty());
}

TEST_F(RendererTest, RejectedOrNullMotionKeepsTheGridAndItsColour)
{
    SetMotion({1, 1, 0x01}, kYellow);
    const Calls before = Motion();
    ASSERT_EQ(before.size(), 3u);

    // A grid missing its mask byte, or carrying an extra byte, is rejected; a null pointer is
    // ignored without a throw. In all three cases the earlier grid and its yellow are kept.
    EXPECT_THROW(SetMotion({2, 2}, _COLOR{255, 1, 1, 1}), MetaScope::MetaScopeException);
    EXPECT_THROW(SetMotion({2, 2, 0x0F, 0x00}, _COLOR{255, 1, 1, 1}), MetaScope::MetaScopeException);
    renderer.SetMotionData(nullptr, 3, _COLOR{255, 1, 1, 1});
    EXPECT_EQ(Motion(), before);
}

TEST_F(RendererTest, SharedMotionObjectIsDrawnInTheGivenColour)
{
    // A 2 by 1 grid with only cell (0, 0) set.
    MotionData motion;
    const Bytes payload{2, 1, 0x01};
    motion.SetData(payload.data(), static_cast<unsigned int>(payload.size()));
    renderer.SetMotionData(motion, _COLOR{255, 9, 8, 7});
    motion.Clear(); // the renderer holds its own reference to the grid
    EXPECT_EQ(Motion(), (Calls{"T(0,0,0)", "T(16,16,0)", "Rect(0,0,0 16,16,0 #ff090807 filled)"}));
}

// ---- drawing payload handling ----

TEST_F(RendererTest, EveryRenderStartsFromTheFirstPrimitive)
{
    const Bytes payload =
        Wire(P::LINE, 1, {{0, 0}, {10000, 10000}}, P::RED) + Wire(P::TEXT, 1, {{5000, 5000}}, P::BLUE, TextTail("x"));
    // Two Transform calls and the Line, then one Transform and the Text: five calls.
    const Calls first = renderer.Frame(payload, 100, 100);
    ASSERT_EQ(first.size(), 5u);
    renderer.calls.clear();
    // A second pass without a new payload replays the same calls from the first primitive.
    renderer.RenderDrawingData(100, 100);
    EXPECT_EQ(renderer.calls, first);
}

TEST_F(RendererTest, SharedDrawingObjectIsDrawnFromItsStartWhateverItsPosition)
{
    const Bytes payload = Wire(P::TEXT, 1, {{5000, 5000}}, P::BLUE, TextTail("shared"));
    DrawingData drawing;
    drawing.SetData(payload.data(), static_cast<unsigned int>(payload.size()));
    ASSERT_TRUE(drawing.GetNextPrimitive()); // its position is now at the end
    // The renderer draws the payload from its first primitive, although the shared object's read
    // position is at its end.
    renderer.SetDrawingData(drawing);
    drawing.Clear();
    renderer.RenderDrawingData(10, 10);
    EXPECT_EQ(renderer.calls, (Calls{"T(5,5,0)", "Text(\"shared\" 5,5,0 #ff0000ff)"}));
}

TEST_F(RendererTest, NullDrawingPayloadKeepsThePreviousOne)
{
    const Calls first = renderer.Frame(Wire(P::LINE, 1, {{0, 0}, {10000, 10000}}, P::RED), 10, 10);
    // A null pointer with a nonzero length leaves the earlier payload in place.
    renderer.SetDrawingData(nullptr, 12);
    renderer.calls.clear();
    renderer.RenderDrawingData(10, 10);
    EXPECT_EQ(renderer.calls, first);
}

TEST_F(RendererTest, DrawingCallsGetTransformsResults)
{
    renderer.shift = _VERTEX{0.5f, -2, 1};
    EXPECT_EQ(renderer.Frame(Wire(P::LINE, 1, {{1000, 2000}, {3000, 4000}}, P::GREEN), 640, 480),
              (Calls{"T(64,96,0)", "T(192,192,0)", "Line(64.5,94,1 192.5,190,1 #ff00ff00)"}));
    SetMotion({1, 1, 0x01}, kYellow);
    EXPECT_EQ(Motion(), (Calls{"T(0,0,0)", "T(16,16,0)", "Rect(0.5,-2,1 16.5,14,1 #ffffff00 filled)"}));
}

TEST_F(RendererTest, ResetDropsThePayloadsButNotTheTracks)
{
    SetMotion({1, 1, 0x01}, kYellow);
    // Centre 500,500 is remembered for track 3.
    renderer.Frame(Track(3, {0, 0}, {1000, 1000}, P::WHITE));
    renderer.Reset();
    EXPECT_TRUE(Motion().empty());
    renderer.calls.clear();
    renderer.RenderDrawingData(10000, 10000);
    EXPECT_TRUE(renderer.calls.empty());

    // The object's trail still starts where it was first seen.
    EXPECT_EQ(renderer.Frame(Track(3, {1000, 0}, {2000, 1000}, P::WHITE)),
              (Calls{"T(1000,0,0)", "T(2000,1000,0)", "Rect(1000,0,0 2000,1000,0 #ffffffff outline)", "T(500,500,0)",
                     "T(1500,500,0)", "Line(500,500,0 1500,500,0 #ffffffff)", "T(1500,500,0)",
                     "Line(1500,500,0 1500,500,0 #ffffffff)"}));
}

TEST_F(RendererTest, ExceptionFromTheHostPassesThrough)
{
    const Bytes payload = Wire(P::TEXT, 1, {{0, 0}}, P::RED, TextTail("before")) +
                          Wire(P::LINE, 1, {{0, 0}, {10000, 10000}}, P::RED) +
                          Wire(P::TEXT, 1, {{0, 0}}, P::RED, TextTail("after"));
    // The pass draws the first text, then throws from the line, so the final text is never
    // reached.
    renderer.SetDrawing(payload);
    renderer.throwIn = "Line";
    EXPECT_THROW(renderer.RenderDrawingData(10, 10), std::runtime_error);
    EXPECT_EQ(renderer.calls, (Calls{"T(0,0,0)", "Text(\"before\" 0,0,0 #ffff0000)", "T(0,0,0)", "T(10,10,0)",
                                     "Line(0,0,0 10,10,0 #ffff0000)"}));

    renderer.throwIn = "Rect";
    SetMotion({1, 1, 0x01}, kYellow);
    // The motion square's Rect call throws out of RenderMotionData.
    EXPECT_THROW(renderer.RenderMotionData(), std::runtime_error);

    // Nothing is left half done: the next pass draws everything again.
    renderer.throwIn.clear();
    renderer.calls.clear();
    renderer.RenderDrawingData(10, 10);
    // Two Transform calls plus Text, two plus Line, two plus Text: seven calls.
    EXPECT_EQ(renderer.calls.size(), 7u);
}

// ---- tracks across frames ----

class TrackedRenderTest : public RendererTest
{
protected:
    // The trail lines of one frame's calls, without the Transform calls and boxes.
    static Calls Lines(const Calls& calls)
    {
        // Keeps only records starting with "Line(", in order.
        Calls out;
        for (const std::string& c : calls)
            if (c.rfind("Line(", 0) == 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(TrackedRenderTest, TrailGrowsWithMovesBeyond200UnitsAndEndsAtTheBox)
{
    // Centre 500,500 is stored as the trail's first point.
    renderer.Frame(Track(5, {0, 0}, {1000, 1000}, P::GREEN));
    clock.Advance(XDuration(Bedrock::MSECS, 100));
    // 150 units: nothing stored, the trail still reaches the box.
    EXPECT_EQ(Lines(renderer.Frame(Track(5, {150, 0}, {1150, 1000}, P::GREEN))),
              (Calls{"Line(500,500,0 650,500,0 #ff00ff00)"}));
    clock.Advance(XDuration(Bedrock::MSECS, 100));
    // 300 units from the first stored centre: stored.
    EXPECT_EQ(Lines(renderer.Frame(Track(5, {300, 0}, {1300, 1000}, P::GREEN))),
              (Calls{"Line(500,500,0 800,500,0 #ff00ff00)", "Line(800,500,0 800,500,0 #ff00ff00)"}));
}

TEST_F(TrackedRenderTest, ObjectsKeepSeparateTrailsAndTheLatestColourPaintsAllOfIt)
{
    // Tracks 7 and 8 start with centres 500,500 and 5500,5500.
    renderer.Frame(Track(7, {0, 0}, {1000, 1000}, P::RED) + Track(8, {5000, 5000}, {6000, 6000}, P::BLUE));
    const Calls lines = Lines(
        renderer.Frame(Track(7, {1000, 0}, {2000, 1000}, P::WHITE) + Track(8, {5000, 4000}, {6000, 5000}, P::BLUE)));
    // Track 7's trail is all white after changing from red, while track 8's stays blue.
    EXPECT_EQ(lines, (Calls{"Line(500,500,0 1500,500,0 #ffffffff)", "Line(1500,500,0 1500,500,0 #ffffffff)",
                            "Line(5500,5500,0 5500,4500,0 #ff0000ff)", "Line(5500,4500,0 5500,4500,0 #ff0000ff)"}));
}

TEST_F(TrackedRenderTest, SilentObjectSurvivesThreeSecondsExactlyThenStartsAfresh)
{
    renderer.Frame(Track(5, {0, 0}, {1000, 1000}, P::GREEN));
    clock.Advance(XDuration(Bedrock::SECONDS, 3));
    // Exactly 3 s after the last sighting, track 5 is still kept.
    EXPECT_TRUE(renderer.EmptyFrame().empty()); // purges; exactly 3 s old is still current
    // Its stored 500,500 joins the new centre 1500,500, giving two lines.
    EXPECT_EQ(Lines(renderer.Frame(Track(5, {1000, 0}, {2000, 1000}, P::GREEN))).size(), 2u);

    clock.Advance(XDuration(Bedrock::SECONDS, 3));
    clock.Advance(XDuration(Bedrock::USECS, 1));
    // 3 s and 1 µs since the last sighting, so track 5 is purged.
    renderer.EmptyFrame(); // now it is gone
    // Only the zero-length line at the new centre is drawn; the old trail is gone.
    EXPECT_EQ(Lines(renderer.Frame(Track(5, {3000, 0}, {4000, 1000}, P::GREEN))),
              (Calls{"Line(3500,500,0 3500,500,0 #ff00ff00)"}));
}

} // namespace
