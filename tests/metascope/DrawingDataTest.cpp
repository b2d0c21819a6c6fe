/*
 * Tests how drawing primitives are parsed from a byte payload, and the walk over a payload that
 * DrawingData performs. Wire encodes each primitive as type, object id, point count, four bytes
 * per point and a draw colour, followed by a type-specific tail. ParseExact reads it back from a
 * heap buffer of exactly that size. A successful parse returns the primitive and moves the
 * position past it; a failed one returns null and leaves the position untouched. That is why
 * DrawingData's walk stops for good at the first bad primitive. Arrow geometry and the colour
 * palette are checked against numbers worked by hand.
 */
#include <MetaScope/DrawingData.h>
#include <MetaScope/DrawingTypes.h>

#include <gtest/gtest.h>

#include "DrawingWire.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using Bedrock::XRef;
using MetaScope::_COLOR;
using MetaScope::_POINT;
using MetaScope::DrawingData;
using MetaScope::DrawingPrimitive;
using namespace DrawingWire;

namespace
{

using P = DrawingPrimitive;

// Twelve bytes: 4 + 4 × 2 points, with no tail for a line.
const Bytes kLine = Wire(P::LINE, 7, {{1000, 2000}, {3000, 4000}}, P::GREEN);

struct Parsed
{
    XRef<DrawingPrimitive> primitive;
    // Position after the parse: past the primitive on success, unchanged on failure.
    unsigned int position;
};

// Parses from a heap buffer of exactly the payload's size, so that a read past the
// end is caught by the address sanitizer build.
Parsed ParseExact(const Bytes& payload, unsigned int start = 0)
{
    auto buffer = std::make_unique<unsigned char[]>(payload.size());
    // memcpy is skipped for an empty payload, whose data() may be null.
    if (!payload.empty())
        std::memcpy(buffer.get(), payload.data(), payload.size());
    // Parse reads and updates the position in place, beginning at start.
    Parsed out{nullptr, start};
    out.primitive = DrawingPrimitive::Parse(buffer.get(), &out.position, static_cast<unsigned int>(payload.size()));
    return out;
}

// Walks the payload from the start and returns every primitive until the first empty one.
std::vector<XRef<DrawingPrimitive>> Walk(DrawingData& drawing)
{
    std::vector<XRef<DrawingPrimitive>> out;
    // Stops at the first null, so a bad primitive also hides every good one after it.
    while (XRef<DrawingPrimitive> p = drawing.GetNextPrimitive())
        out.push_back(p);
    return out;
}

void SetPayload(DrawingData& drawing, const Bytes& payload)
{
    // SetData copies the bytes; HoldsItsOwnCopyAndCopiesShareIt shows this by overwriting the
    // source afterwards.
    drawing.SetData(payload.data(), static_cast<unsigned int>(payload.size()));
}

// ---- wire form of each type ----

struct WireCase
{
    const char* name;
    int type;
    int objectId;
    std::vector<_POINT> points;
    int drawColor;
    Bytes tail;
    // Expected encoded size: 4, plus 4 per point, plus the tail bytes.
    unsigned int wireLength;
    // What the tail decodes to.
    int fillColor;
    // Fields a type does not carry are expected as fill 0, an empty text, object type 0 and
    // direction 8.
    std::string text;
    int objectType;
    int direction;

    Bytes Encoded() const { return Wire(type, objectId, points, drawColor, tail); }
};

// Names each case in gtest output by its name instead of a dump of its bytes.
void PrintTo(const WireCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrimitiveWireForm : public ::testing::TestWithParam<WireCase>
{
};

TEST_P(PrimitiveWireForm, DecodesEveryFieldAndStopsAtItsEnd)
{
    const WireCase& c = GetParam();
    const Bytes wire = c.Encoded();
    // Checks the table's length column against Wire, so the position check below tests what it
    // claims to.
    ASSERT_EQ(wire.size(), c.wireLength);
    // Three bytes before it and a few after, so that start and end are both visible.
    const Bytes payload = Bytes{0xEE, 0xEE, 0xEE} + wire + Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Parsing starts at offset 3, so a successful parse must end at 3 plus the wire length,
    // leaving the 0xEE padding on both sides untouched.
    const Parsed r = ParseExact(payload, 3);
    ASSERT_TRUE(r.primitive);
    EXPECT_EQ(r.position, 3 + c.wireLength);

    const DrawingPrimitive& p = *r.primitive;
    EXPECT_EQ(p.GetPrimitiveType(), c.type);
    EXPECT_EQ(p.GetObjectId(), c.objectId);
    ASSERT_EQ(p.GetPointCount(), c.points.size());
    for (unsigned int i = 0; i < c.points.size(); ++i)
        EXPECT_EQ(p.GetPoint(static_cast<int>(i)), c.points[i]);
    EXPECT_EQ(p.GetDrawColor(), c.drawColor);
    EXPECT_EQ(p.GetFillColor(), c.fillColor);
    EXPECT_EQ(std::string(*p.GetText().std_str()), c.text);
    EXPECT_EQ(p.GetObjectType(), c.objectType);
    EXPECT_EQ(p.GetDirection(), c.direction);
}

TEST_P(PrimitiveWireForm, FailsWhenCutShortAnywhere)
{
    const Bytes wire = GetParam().Encoded();
    // Every proper prefix, from zero bytes up to all but the last, must fail without moving the
    // position from 0.
    for (size_t cut = 0; cut < wire.size(); ++cut)
    {
        const Parsed r = ParseExact(Bytes(wire.begin(), wire.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(r.primitive) << "cut at " << cut;
        EXPECT_EQ(r.position, 0u) << "cut at " << cut;
    }
}

// Text bytes are kept as sent: a zero byte and bytes above 127 included.
const std::string kRaw("a\0\xC3\xA9z", 5);

// Points are 4 bytes each; the tail follows the draw colour. Wire lengths: 4 + 4N, plus
// the tail.
// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryType, PrimitiveWireForm, ::testing::ValuesIn(std::vector<WireCase>{
    //name                type id   points                          colour tail               len fill text     obj dir
    {"Type0",            0,   1,   {{1, 2}},                       3,     {},                8,  0,   "",      0,  8},
    {"Line",             1,   7,   {{1000, 2000}, {3000, 4000}},   2,     {},                12, 0,   "",      0,  8},
    {"Polygon",          2,   0,   {{0, 0}, {1, 0}, {2, 3}},       5,     {},                16, 0,   "",      0,  8},
    {"FilledPolygon",    3,   9,   {{-5, 20000}, {32767, -32768}}, 13,    {14},              13, 14,  "",      0,  8},
    {"Type4NoPoints",    4,   255, {},                             1,     {},                4,  0,   "",      0,  8},
    {"Type5",            5,   2,   {{3, 4}},                       0,     {7},               9,  7,   "",      0,  8},
    {"Text",             6,   3,   {{100, 200}},                   14,    TextTail("hello"), 14, 0,   "hello", 0,  8},
    {"TextEmpty",        6,   3,   {{1, 1}, {2, 2}},               14,    {0},               13, 0,   "",      0,  8},
    {"TextBytesAsSent",  6,   0,   {},                             1,     TextTail(kRaw),    10, 0,   kRaw,    0,  8},
    {"Track",            7,   42,  {{1000, 1000}, {2000, 3000}},   6,     {3},               13, 0,   "",      3,  8},
    {"Arrow",            8,   5,   {{5000, 5000}},                 4,     {2},               9,  0,   "",      0,  2},
    {"ArrowNoDirection", 8,   5,   {{5000, 5000}, {1, 1}},         4,     {8},               13, 0,   "",      0,  8},
    {"Type9NoPoints",    9,   0,   {},                             9,     {},                4,  0,   "",      0,  8},
    {"ColoursAbove15",   3,   0,   {{0, 0}},                       200,   {255},             9,  255, "",      0,  8}}),
    [](const ::testing::TestParamInfo<WireCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(DrawingPrimitiveTest, WireLengthsOfTheDocumentedExamples)
{
    // Text with one point is 4 + 4 + a length byte + 5 text bytes = 14. No points and no tail
    // gives the four-byte minimum.
    EXPECT_EQ(kLine.size(), 12u);
    EXPECT_EQ(Wire(6, 0, {{1, 1}}, 0, TextTail("abcde")).size(), 14u);
    EXPECT_EQ(Wire(0, 0, {}, 0).size(), 4u);
}

TEST(DrawingPrimitiveTest, PointsAreSignedBigEndian)
{
    // Type, id, count 2, then x and y as big-endian signed 16-bit values: FF FF is -1, 80 00 is
    // -32768 and 7F FF is 32767, followed by draw colour 0.
    const Parsed r = ParseExact(Bytes{P::LINE, 0, 2, 0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x01, 0x02, 0});
    ASSERT_TRUE(r.primitive);
    EXPECT_EQ(r.primitive->GetPoint(0), (_POINT{-1, -32768}));
    EXPECT_EQ(r.primitive->GetPoint(1), (_POINT{32767, 0x0102}));
}

TEST(DrawingPrimitiveTest, OutOfRangePointAndArrowQueriesOnOtherTypesAreHarmless)
{
    const Parsed r = ParseExact(kLine + Bytes{0});
    ASSERT_TRUE(r.primitive);
    // Indices outside the two points give (0, 0) rather than failing.
    EXPECT_EQ(r.primitive->GetPoint(2), (_POINT{0, 0}));
    EXPECT_EQ(r.primitive->GetPoint(-1), (_POINT{0, 0}));

    _POINT a{1, 1}, b{2, 2}, c{3, 3};
    r.primitive->GetArrowHead(a, b, c);
    r.primitive->GetArrowTail(a, b);
    // On a line, the arrow queries leave their arguments as they were.
    EXPECT_EQ(a, (_POINT{1, 1}));
    EXPECT_EQ(b, (_POINT{2, 2}));
    EXPECT_EQ(c, (_POINT{3, 3}));
}

// ---- malformed primitives ----

struct BadCase
{
    const char* name;
    Bytes wire;
};

class MalformedPrimitive : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(MalformedPrimitive, FailsSilentlyAndEndsTheWalk)
{
    const Bytes& wire = GetParam().wire;
    // Eight zero bytes of padding make sure the failure comes from the content, not from running
    // out of bytes.
    const Bytes padded = wire + Bytes(8, 0);
    const Parsed alone = ParseExact(padded, 0);
    EXPECT_FALSE(alone.primitive);
    EXPECT_EQ(alone.position, 0u);

    // Primitives before it are still returned; nothing after it is.
    const Bytes payload = kLine + wire + kLine + Bytes{0};
    const Parsed second = ParseExact(payload, 12);
    EXPECT_FALSE(second.primitive);
    // A failed parse leaves the position at the start of the bad primitive.
    EXPECT_EQ(second.position, 12u);

    DrawingData drawing;
    SetPayload(drawing, payload);
    // Only the leading line comes back; the line after the bad one is never reached.
    EXPECT_EQ(Walk(drawing).size(), 1u);
    // The position stays on the bad primitive, so further calls keep failing.
    EXPECT_FALSE(drawing.GetNextPrimitive());
}

// Rejected: type bytes 10 and 255, track object types 4 and 255, arrow directions 9 and 255, and
// an arrow with no point to anchor it.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedPrimitive,
                         ::testing::Values(BadCase{"Type10", Wire(10, 0, {{1, 1}}, 0)},
                                           BadCase{"Type255", Wire(255, 0, {}, 0)},
                                           BadCase{"TrackObjectType4", Wire(7, 1, {{1, 1}, {2, 2}}, 0, {4})},
                                           BadCase{"TrackObjectType255", Wire(7, 1, {{1, 1}, {2, 2}}, 0, {255})},
                                           BadCase{"ArrowDirection9", Wire(8, 1, {{1, 1}}, 0, {9})},
                                           BadCase{"ArrowDirection255", Wire(8, 1, {{1, 1}}, 0, {255})},
                                           BadCase{"ArrowWithoutPoint", Wire(8, 1, {}, 0, {0})}),
                         [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST(DrawingPrimitiveTest, CountsThatOverrunThePayloadFail)
{
    // 255 points announced, 3 present; a text length of 200 with 5 bytes present.
    const Bytes manyPoints = Bytes{P::POLYGON, 0, 255} + Bytes(12, 0x11) + Bytes{0};
    const Bytes longText = Wire(6, 0, {{1, 1}}, 0, TextTail("hello"));
    Bytes lying = longText;
    // Offset 8 is the text length byte: type, id, count, four point bytes and colour come first.
    lying[8] = 200;
    for (const Bytes& wire : {manyPoints, lying})
    {
        const Parsed r = ParseExact(wire);
        EXPECT_FALSE(r.primitive);
        EXPECT_EQ(r.position, 0u);
    }
}

TEST(DrawingPrimitiveTest, NeedsFiveBytesLeftAndNeverWrapsThePosition)
{
    // No points and no tail makes four bytes, one short of the five the parser needs left at the
    // start.
    const Bytes fourByte = Wire(0, 0, {}, 5);
    EXPECT_FALSE(ParseExact(fourByte).primitive);
    // One extra byte is enough, and the position still advances only by the four bytes the
    // primitive uses.
    const Parsed withOneMore = ParseExact(fourByte + Bytes{0xEE});
    ASSERT_TRUE(withOneMore.primitive);
    EXPECT_EQ(withOneMore.position, 4u);

    // Starting beyond the 12-byte end fails and leaves the position as given.
    const Parsed pastEnd = ParseExact(kLine, 13);
    EXPECT_FALSE(pastEnd.primitive);
    EXPECT_EQ(pastEnd.position, 13u);

    // A position near the top of the range must not wrap round to the buffer's start:
    // nothing may be read at all.
    const unsigned char tiny[1] = {P::LINE};
    // Adding 5 to these starts wraps in unsigned arithmetic to 4, 3 and 1, all within the claimed
    // length. The buffer holds one byte, so any read there would be out of bounds.
    for (unsigned int start : {UINT_MAX, UINT_MAX - 1, UINT_MAX - 3})
    {
        unsigned int position = start;
        EXPECT_FALSE(DrawingPrimitive::Parse(tiny, &position, UINT_MAX));
        EXPECT_EQ(position, start);
    }
}

TEST(DrawingPrimitiveTest, NullArgumentsGiveNothing)
{
    unsigned int position = 0;
    // A null buffer or a null position pointer yields null, and the position is not touched.
    EXPECT_FALSE(DrawingPrimitive::Parse(nullptr, &position, 100));
    EXPECT_FALSE(DrawingPrimitive::Parse(kLine.data(), nullptr, 12));
    EXPECT_EQ(position, 0u);
}

// ---- arrow geometry ----

struct ArrowCase
{
    int direction;
    std::vector<_POINT> points;
    _POINT tip;
    _POINT left;
    _POINT right;
    _POINT tailStart;
};

// Names each case by its direction and anchor in gtest output.
void PrintTo(const ArrowCase& c, std::ostream* os)
{
    *os << "direction " << c.direction << " at (" << c.points[0].x << ", " << c.points[0].y << ")";
}

class ArrowGeometry : public ::testing::TestWithParam<ArrowCase>
{
};

TEST_P(ArrowGeometry, HeadAndShaftTurnWithTheDirection)
{
    // For north, the tip is 300 above the anchor (y grows downward), the barbs are (±100, -127)
    // from it, and the shaft starts 127 above it. Each direction turns these offsets 45° clockwise
    // on screen. For example, direction 1 turns (-100, -127) into (19.09, -160.51), truncated to
    // (19, -160), giving (5019, 4840). In the last case, -32768 - 300 = -33068 wraps to 32468.
    const ArrowCase& c = GetParam();
    const Parsed r = ParseExact(Wire(P::ARROW, 0, c.points, 0, {static_cast<unsigned char>(c.direction)}) + Bytes{0});
    ASSERT_TRUE(r.primitive);
    _POINT tip{}, left{}, right{}, start{}, end{};
    r.primitive->GetArrowHead(tip, left, right);
    r.primitive->GetArrowTail(start, end);
    EXPECT_EQ(tip, c.tip);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(start, c.tailStart);
    // The shaft always ends at the anchor, which is the first point.
    EXPECT_EQ(end, c.points[0]);
}

// Worked by hand with COS/SIN = +-0.707107 for the diagonals; truncation toward zero
// shows in the diagonals (19.09 -> 19, -19.09 -> -19, -160.51 -> -160).
INSTANTIATE_TEST_SUITE_P(
    Directions, ArrowGeometry,
    ::testing::Values(ArrowCase{0, {{5000, 5000}}, {5000, 4700}, {4900, 4873}, {5100, 4873}, {5000, 4873}},
                      ArrowCase{1, {{5000, 5000}}, {5212, 4788}, {5019, 4840}, {5160, 4981}, {5089, 4911}},
                      ArrowCase{2, {{5000, 5000}}, {5300, 5000}, {5127, 4900}, {5127, 5100}, {5127, 5000}},
                      ArrowCase{3, {{5000, 5000}}, {5212, 5212}, {5160, 5019}, {5019, 5160}, {5089, 5089}},
                      ArrowCase{4, {{5000, 5000}}, {5000, 5300}, {5100, 5127}, {4900, 5127}, {5000, 5127}},
                      ArrowCase{5, {{5000, 5000}}, {4788, 5212}, {4981, 5160}, {4840, 5019}, {4911, 5089}},
                      ArrowCase{6, {{5000, 5000}}, {4700, 5000}, {4873, 5100}, {4873, 4900}, {4873, 5000}},
                      ArrowCase{7, {{5000, 5000}}, {4788, 4788}, {4840, 4981}, {4981, 4840}, {4911, 4911}},
                      // No direction: the arrow keeps pointing north, unturned.
                      ArrowCase{8, {{5000, 5000}}, {5000, 4700}, {4900, 4873}, {5100, 4873}, {5000, 4873}},
                      // The anchor is the first point; later points play no part.
                      ArrowCase{2, {{100, 200}, {9000, 9000}}, {400, 200}, {227, 100}, {227, 300}, {227, 200}},
                      // Sums wrap in 16 bits.
                      ArrowCase{
                          0, {{32767, -32768}}, {32767, 32468}, {32667, 32641}, {-32669, 32641}, {32767, 32641}}));

// ---- the payload walk ----

TEST(DrawingDataTest, EmptyObjectsYieldNothing)
{
    // A default-constructed object has no payload to read.
    DrawingData fresh;
    EXPECT_FALSE(fresh.GetNextPrimitive());

    DrawingData cleared;
    SetPayload(cleared, kLine + kLine);
    ASSERT_TRUE(cleared.GetNextPrimitive());
    cleared.Clear();
    EXPECT_FALSE(cleared.GetNextPrimitive());
    // Clear also moves the position back: a new payload is read from its start.
    SetPayload(cleared, kLine + Bytes{0});
    EXPECT_TRUE(cleared.GetNextPrimitive());

    DrawingData empty;
    // An empty payload has fewer than five bytes, so nothing is read.
    SetPayload(empty, {});
    EXPECT_FALSE(empty.GetNextPrimitive());
}

TEST(DrawingDataTest, WalksUpToTheLastGoodPrimitive)
{
    const Bytes text = Wire(P::TEXT, 1, {{10, 20}}, P::WHITE, TextTail("car"));
    const Bytes arrow = Wire(P::ARROW, 2, {{5000, 5000}}, P::RED, {P::EAST});
    // A track with object type 4, which the parser rejects.
    const Bytes bad = Wire(P::TRACK, 3, {{1, 1}, {2, 2}}, P::RED, {4});

    DrawingData drawing;
    // Line, text, arrow, then the bad track; the trailing line is never reached.
    SetPayload(drawing, kLine + text + arrow + bad + kLine);
    const auto primitives = Walk(drawing);
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0]->GetPrimitiveType(), P::LINE);
    EXPECT_EQ(primitives[1]->GetText(), "car");
    EXPECT_EQ(primitives[2]->GetDirection(), P::EAST);
    EXPECT_FALSE(drawing.GetNextPrimitive());

    // ResetPosition rewinds to the start without touching the payload, so the same three come
    // back.
    drawing.ResetPosition();
    EXPECT_EQ(Walk(drawing).size(), 3u);
}

TEST(DrawingDataTest, LineExampleThenNothing)
{
    DrawingData drawing;
    SetPayload(drawing, kLine);
    // Twelve bytes: exactly one LINE, and a five-byte minimum that the end never meets.
    const auto primitives = Walk(drawing);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0]->GetPoint(1), (_POINT{3000, 4000}));
    EXPECT_EQ(primitives[0]->GetDrawColor(), P::GREEN);

    // A complete four-byte primitive at the very end is never read.
    SetPayload(drawing, kLine + Wire(P::POLYGON, 0, {}, 0));
    // SetData alone keeps the old position, so this rewinds to read the line again.
    drawing.ResetPosition();
    EXPECT_EQ(Walk(drawing).size(), 1u);
}

TEST(DrawingDataTest, NewPayloadKeepsThePositionUntilReset)
{
    DrawingData drawing;
    SetPayload(drawing, kLine + kLine);
    ASSERT_TRUE(drawing.GetNextPrimitive());

    // Twelve bytes that are no primitive, then a text: the walk picks up at offset 12.
    const Bytes next = Bytes(12, 0xFF) + Wire(P::TEXT, 0, {}, 0, TextTail("x")) + Bytes{0};
    SetPayload(drawing, next);
    XRef<DrawingPrimitive> p = drawing.GetNextPrimitive();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetText(), "x");

    drawing.ResetPosition();
    EXPECT_FALSE(drawing.GetNextPrimitive());
}

TEST(DrawingDataTest, HoldsItsOwnCopyAndCopiesShareIt)
{
    Bytes payload = kLine + kLine + Bytes{0};
    auto original = std::make_unique<DrawingData>();
    SetPayload(*original, payload);
    // Overwriting the source after SetData shows the object kept its own copy.
    std::fill(payload.begin(), payload.end(), 0xFF);

    ASSERT_TRUE(original->GetNextPrimitive());
    DrawingData copy(*original); // takes the position along
    // The copy must keep reading after the original is destroyed.
    original.reset();
    XRef<DrawingPrimitive> second = copy.GetNextPrimitive();
    ASSERT_TRUE(second);
    // This is the payload's second line, read at offset 12 where the copied position stood.
    EXPECT_EQ(second->GetPoint(0), (_POINT{1000, 2000}));
    EXPECT_FALSE(copy.GetNextPrimitive());

    DrawingData assigned;
    assigned = copy;
    assigned.ResetPosition();
    EXPECT_EQ(Walk(assigned).size(), 2u);
    EXPECT_FALSE(copy.GetNextPrimitive());
}

TEST(DrawingDataTest, PrimitivesOutliveTheirPayload)
{
    XRef<DrawingPrimitive> text;
    {
        DrawingData drawing;
        SetPayload(drawing, Wire(P::TEXT, 0, {{1, 2}}, 0, TextTail("label")) + Bytes{0});
        // The primitive is held past the end of the block that owns the DrawingData.
        text = drawing.GetNextPrimitive();
    }
    ASSERT_TRUE(text);
    // Text and points stay readable after the payload is gone, so the primitive holds its own
    // values.
    EXPECT_EQ(text->GetText(), "label");
    EXPECT_EQ(text->GetPoint(0), (_POINT{1, 2}));
}

// ---- palette ----

TEST(PaletteTest, NumbersMapToOpaqueColoursAndUnknownOnesToRed)
{
    using MetaScope::PaletteColor;
    // Palette numbers map to opaque colours, and every entry of kPalette has alpha 255.
    EXPECT_EQ(PaletteColor(P::RED), (_COLOR{255, 255, 0, 0}));
    EXPECT_EQ(PaletteColor(P::ORANGE), (_COLOR{255, 255, 135, 55}));
    EXPECT_EQ(PaletteColor(P::DARK_GREEN), (_COLOR{255, 0, 128, 0}));
    EXPECT_EQ(PaletteColor(P::WHITE), (_COLOR{255, 255, 255, 255}));
    EXPECT_EQ(PaletteColor(P::SILVER), (_COLOR{255, 192, 192, 192}));
    // Numbers outside the palette, whether above 15 or negative, all give red.
    for (int value : {16, 200, 255, -1, INT_MIN})
        EXPECT_EQ(PaletteColor(value), PaletteColor(P::RED)) << value;
    for (const _COLOR& c : MetaScope::kPalette)
        EXPECT_EQ(c.alpha, 255);
}

} // namespace
