/*
 * Checks TrackPathCache, which turns two-corner TRACK drawing primitives into a TrackPath history
 * for each object id. Each Update takes a decoded primitive and creates or finds the path for its
 * id. It records the box, the colour and an update time that follows the fixture's ManualClock. It
 * stores the box centre as a new point once that centre is more than 200 units from the last
 * stored one. Purge drops paths idle for more than three seconds, and forced allocation failures
 * show that a failed insert leaves the cache unchanged and that updating a known object allocates
 * nothing.
 */
#include <MetaScope/DrawingData.h>
#include <MetaScope/TrackPath.h>
#include <MetaScope/TrackPathCache.h>

#include <gtest/gtest.h>

#include "AllocationFailure.h"
#include "DrawingWire.h"
#include "LogCapture.h"
#include "ManualClock.h"

#include <ostream>
#include <string>
#include <vector>

using Bedrock::XDuration;
using Bedrock::XRef;
using MetaScope::_POINT;
using MetaScope::_VERTEX;
using MetaScope::DrawingPrimitive;
using MetaScope::TrackPath;
using MetaScope::TrackPathCache;
using namespace DrawingWire;

namespace
{

using P = DrawingPrimitive;
using Points = std::vector<_VERTEX>;

// Parses the wire bytes with DrawingPrimitive::Parse, which advances position; an empty reference
// flags a test input that does not decode.
XRef<DrawingPrimitive> Decode(const Bytes& wire)
{
    unsigned int position = 0;
    // A spare byte: a primitive that ends the payload needs five bytes to be read.
    Bytes padded = wire + Bytes{0};
    XRef<DrawingPrimitive> p =
        DrawingPrimitive::Parse(padded.data(), &position, static_cast<unsigned int>(padded.size()));
    EXPECT_TRUE(p) << "test primitive does not decode";
    return p;
}

XRef<DrawingPrimitive> TrackAt(int id, _POINT corner, _POINT opposite, int color = P::GREEN)
{
    return Decode(Track(id, corner, opposite, color));
}

// A 1000-unit box whose centre is (x, y).
XRef<DrawingPrimitive> BoxAround(int id, int x, int y, int color = P::GREEN)
{
    // Corners are cast to int16_t, so x and y must stay at least 500 inside that type's range.
    return TrackAt(id, {static_cast<int16_t>(x - 500), static_cast<int16_t>(y - 500)},
                   {static_cast<int16_t>(x + 500), static_cast<int16_t>(y + 500)}, color);
}

class TrackPathTest : public ::testing::Test
{
protected:
    // Declared before the cache; advancing this clock is what ages the paths in the tests below.
    ManualClock clock;
    TrackPathCache cache;
};

TEST_F(TrackPathTest, FirstReportStoresTheBoxCentre)
{
    // Corners at 1000 and 2001 put the centre at 1500.5 on both axes.
    const XRef<TrackPath> path = cache.Update(TrackAt(4, {1000, 1000}, {2001, 2001}, P::CYAN));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->GetObjectId(), 4);
    EXPECT_EQ(path->GetColor(), P::CYAN);
    EXPECT_EQ(path->GetLastUpdate().Ticks(), clock.Ticks());
    _POINT a{}, b{};
    path->GetBox(a, b);
    EXPECT_EQ(a, (_POINT{1000, 1000}));
    EXPECT_EQ(b, (_POINT{2001, 2001}));
    // The stored point and the current centre.
    EXPECT_EQ(path->GetPoints(), (Points{{1500.5f, 1500.5f, 0}, {1500.5f, 1500.5f, 0}}));
}

TEST_F(TrackPathTest, CornersInEitherOrderGiveTheSameCentre)
{
    // (2001 + 1000) / 2 = 1500.5 and (3000 - 1000) / 2 = 1000; the extreme int16_t corners sum to
    // -1, which gives -0.5.
    EXPECT_EQ(TrackPath::Centre({2001, 3000}, {1000, -1000}), (_VERTEX{1500.5f, 1000, 0}));
    EXPECT_EQ(TrackPath::Centre({-32768, -32768}, {32767, 32767}), (_VERTEX{-0.5f, -0.5f, 0}));
}

struct MoveCase
{
    const char* name;
    // Successive box centres (x only; y stays 5000), as twice the coordinate so that
    // half units can be written.
    std::vector<int> doubledX;
    // The x values expected to be stored, in order; the test appends the current centre itself.
    std::vector<float> stored;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrackMoves : public TrackPathTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(TrackMoves, StoresACentreOnlyBeyond200UnitsFromTheLastStoredOne)
{
    XRef<TrackPath> path;
    for (int doubled : GetParam().doubledX)
    {
        // An odd doubled x is a box one unit wider on the right: its centre ends in .5.
        const int left = doubled / 2 - 500;
        // For 2401 this gives left 1200 - 500 = 700 and right 1200 + 500 + 1 = 1701, so the centre
        // is 1200.5.
        const int right = doubled / 2 + 500 + doubled % 2;
        path = cache.Update(TrackAt(1, {static_cast<int16_t>(left), 4500}, {static_cast<int16_t>(right), 5500}));
    }
    Points expected;
    for (float x : GetParam().stored)
        expected.push_back({x, 5000, 0});
    // GetPoints always ends with the current centre, which is the last one reported, whether or
    // not it was stored.
    expected.push_back({static_cast<float>(GetParam().doubledX.back()) / 2, 5000, 0});
    EXPECT_EQ(path->GetPoints(), expected);
}

// In Creeping150, 1150 is 150 from 1000 and skipped, while 1300 is 300 from 1000 and stored. In
// SmallSteps, 1100 and 1200 are skipped, and 1201, which is 201 from the stored 1000, is stored.
INSTANTIATE_TEST_SUITE_P(Steps, TrackMoves,
                         ::testing::ValuesIn(std::vector<MoveCase>{
                             {"Creeping150", {2000, 2300, 2600}, {1000, 1300}},
                             {"Exactly200IsNotEnough", {2000, 2400}, {1000}},
                             {"TwoHundredAndAHalfIs", {2000, 2401}, {1000, 1200.5f}},
                             {"BackwardsCountsToo", {2000, 1598}, {1000, 799}},
                             {"SmallStepsAddUpFromTheStoredPoint", {2000, 2200, 2400, 2402}, {1000, 1201}},
                         }));

TEST_F(TrackPathTest, VerticalMovesCountOnTheirOwn)
{
    cache.Update(BoxAround(1, 5000, 5000));
    const XRef<TrackPath> path = cache.Update(BoxAround(1, 5100, 5250));
    // x moves only 100, below the threshold, but y moves 250, so the new centre is stored.
    EXPECT_EQ(path->GetPoints(), (Points{{5000, 5000, 0}, {5100, 5250, 0}, {5100, 5250, 0}}));
}

TEST_F(TrackPathTest, KeepsTheFiftyNewestStoredPoints)
{
    XRef<TrackPath> path;
    // Each step is 300 units, so all 60 centres qualify; only the newest 50 (i = 10 to 59) remain,
    // followed by the current centre.
    for (int i = 0; i < 60; ++i)
        path = cache.Update(BoxAround(1, 1000 + 300 * i, 5000));
    const Points points = path->GetPoints();
    ASSERT_EQ(points.size(), 51u);
    EXPECT_EQ(points.front(), (_VERTEX{1000 + 300 * 10, 5000, 0}));
    EXPECT_EQ(points[49], (_VERTEX{1000 + 300 * 59, 5000, 0}));
    EXPECT_EQ(points[50], points[49]);
}

TEST_F(TrackPathTest, ObjectsAreKeptApartAndTheLatestColourWins)
{
    const XRef<TrackPath> seven = cache.Update(BoxAround(7, 1000, 1000, P::RED));
    const XRef<TrackPath> eight = cache.Update(BoxAround(8, 8000, 8000, P::BLUE));
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_NE(seven.Get(), eight.Get());

    // Updating id 7 returns its existing path and moves it 1000 units, which adds a point; id 8 is
    // untouched.
    EXPECT_EQ(cache.Update(BoxAround(7, 2000, 1000, P::WHITE)).Get(), seven.Get());
    EXPECT_EQ(seven->GetColor(), P::WHITE);
    EXPECT_EQ(eight->GetColor(), P::BLUE);
    EXPECT_EQ(seven->GetPoints().size(), 3u);
    EXPECT_EQ(eight->GetPoints().size(), 2u);
}

TEST_F(TrackPathTest, OnlyTwoPointTracksAreRecorded)
{
    const XRef<TrackPath> path = cache.Update(BoxAround(3, 1000, 1000));
    // Tracks with one, three or no points, a LINE, and an empty reference: for each of these,
    // Update returns an empty reference and changes nothing.
    const std::vector<XRef<DrawingPrimitive>> ignored = {
        Decode(Wire(P::TRACK, 3, {{5000, 5000}}, P::RED, {0})),
        Decode(Wire(P::TRACK, 3, {{5000, 5000}, {6000, 6000}, {7000, 7000}}, P::RED, {0})),
        Decode(Wire(P::TRACK, 9, {}, P::RED, {0})),
        Decode(Wire(P::LINE, 3, {{5000, 5000}, {6000, 6000}}, P::RED)),
        XRef<DrawingPrimitive>(),
    };
    // The clock is advanced first, so an update by any ignored primitive would show as a
    // last-update time equal to the clock.
    clock.Advance(XDuration(Bedrock::SECONDS, 1));
    for (const XRef<DrawingPrimitive>& p : ignored)
        EXPECT_FALSE(cache.Update(p));
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(path->GetPoints().size(), 2u);
    EXPECT_EQ(path->GetColor(), P::GREEN);
    EXPECT_LT(path->GetLastUpdate().Ticks(), clock.Ticks());
}

TEST_F(TrackPathTest, SurvivesThreeSecondsExactlyAndNotAMomentLonger)
{
    const XRef<TrackPath> early = cache.Update(BoxAround(1, 1000, 1000));
    clock.Advance(XDuration(Bedrock::SECONDS, 1));
    cache.Update(BoxAround(2, 5000, 5000));

    // early is now exactly three seconds old and still current, while the second path is two
    // seconds old.
    clock.Advance(XDuration(Bedrock::SECONDS, 2));
    EXPECT_TRUE(early->IsCurrent());
    cache.Purge();
    EXPECT_EQ(cache.Size(), 2u);

    // One microsecond past three seconds expires early but not id 2.
    clock.Advance(XDuration(Bedrock::USECS, 1));
    EXPECT_FALSE(early->IsCurrent());
    cache.Purge();
    EXPECT_FALSE(cache.Find(1));
    EXPECT_TRUE(cache.Find(2));
    // A path handed out earlier lives on with its holder.
    EXPECT_EQ(early->GetPoints().size(), 2u);

    // The id comes back with a fresh, single-point path.
    cache.Update(BoxAround(1, 1000, 1000));
    // The first report after the purge creates a new path; this second report is 2000 units away,
    // so its centre is stored.
    const XRef<TrackPath> again = cache.Update(BoxAround(1, 3000, 1000));
    EXPECT_NE(again.Get(), early.Get());
    EXPECT_EQ(again->GetPoints(), (Points{{1000, 1000, 0}, {3000, 1000, 0}, {3000, 1000, 0}}));

    clock.Advance(XDuration(Bedrock::SECONDS, 10));
    cache.Purge();
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(TrackPathTest, EveryReportRestartsTheCountdown)
{
    const XRef<TrackPath> path = cache.Update(BoxAround(1, 1000, 1000));
    for (int i = 0; i < 5; ++i)
    {
        // The two seconds between reports never reach the three-second limit, although ten seconds
        // pass in total.
        clock.Advance(XDuration(Bedrock::SECONDS, 2));
        cache.Update(BoxAround(1, 1000, 1000));
        cache.Purge();
    }
    EXPECT_EQ(cache.Find(1).Get(), path.Get());
}

TEST_F(TrackPathTest, HoldsEveryOneOfTheTwoHundredFiftySixIds)
{
    // Ids 0 to 255 each get their own path.
    for (int id = 0; id < 256; ++id)
        cache.Update(BoxAround(id, 1000, 1000));
    EXPECT_EQ(cache.Size(), 256u);
    EXPECT_EQ(cache.Find(255)->GetObjectId(), 255);
}

TEST_F(TrackPathTest, FailedAllocationOfANewPathLeavesTheCacheWithoutIt)
{
    cache.Update(BoxAround(1, 1000, 1000));
    const XRef<DrawingPrimitive> newcomer = BoxAround(2, 5000, 5000);
    // Fails each allocation on the way in turn (path, its points, the shared counter,
    // the map node) until one attempt gets through.
    int failures = 0;
    // nth picks which allocation inside Update fails; the loop ends at the first nth beyond the
    // number of allocations Update makes, when FailAllocation reports that it never fired.
    for (int nth = 1;; ++nth)
    {
        LogCapture log;
        bool happened = false;
        std::string message = "<nothing thrown>";
        {
            FailAllocation fail(nth);
            try
            {
                cache.Update(newcomer);
            }
            catch (const Bedrock::XException& e)
            {
                message = e.GetMsg();
            }
            happened = fail.Happened();
        }
        if (!happened)
        {
            EXPECT_EQ(message, "<nothing thrown>");
            break;
        }
        ++failures;
        // Each failure surfaces as an XException carrying the bad_alloc text, and the first logged
        // record is at level 1 from TrackPathCache.cpp.
        EXPECT_EQ(message, "A std::bad_alloc was thrown (std::bad_alloc)") << "allocation " << nth;
        ASSERT_FALSE(log.Messages().empty());
        EXPECT_EQ(log.Messages()[0].level, 1);
        EXPECT_NE(log.Messages()[0].file.find("TrackPathCache.cpp"), std::string::npos);
        // After any failed attempt the cache still holds only id 1, so no half-built entry is left
        // behind.
        EXPECT_EQ(cache.Size(), 1u);
        EXPECT_FALSE(cache.Find(2));
    }
    // At least three distinct allocations must have failed in turn, and the final, unhindered pass
    // inserts id 2.
    EXPECT_GE(failures, 3);
    EXPECT_TRUE(cache.Find(2));
}

TEST_F(TrackPathTest, UpdatingAKnownObjectAllocatesNothing)
{
    std::vector<XRef<DrawingPrimitive>> reports;
    // The reports are decoded before any failure is armed, so their own allocations are not
    // counted.
    for (int i = 0; i < 60; ++i)
        reports.push_back(BoxAround(1, 1000 + 300 * i, 1000));
    cache.Update(reports[0]);
    for (const XRef<DrawingPrimitive>& report : reports)
    {
        // Failing the first allocation catches any allocation at all during Update and Purge,
        // including the steps that store a point and, past 50 points, drop the oldest.
        FailAllocation fail(1);
        cache.Update(report);
        cache.Purge();
        EXPECT_FALSE(fail.Happened());
    }
}

} // namespace
