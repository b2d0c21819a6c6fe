/*
 * Tests the time-zone classes against instants worked out by hand: the fixed-offset zone with its
 * optional daylight rule, the UTC identity zone, the XML form of each zone, and the zone that
 * follows the C library's TZ setting. Instants are built with Ticks as 100-nanosecond counts, and
 * zones are built with Zone, whose offsets are minutes east of UTC. Tests that change TZ use the
 * LocalZoneTest fixture. It saves the variable when the fixture is built and restores it in
 * TearDown, so later tests see the environment they started with.
 */
#include <Bedrock/XTime.h>
#include <Bedrock/XTimeZone.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Iteration.h"
#include "LogCapture.h"
#include "Thrown.h"

using namespace Bedrock;

namespace
{

// Ticks are 100-nanosecond units, so a minute is 60 × 10,000,000 ticks.
constexpr int64 kMinute = 600000000LL;
constexpr int64 kHour = 60 * kMinute;

// Builds the tick count of a UTC calendar instant: whole days before the date times
// 864,000,000,000 ticks per day, plus the time of day. The minus one makes the day numbered 1 by
// DayOfGregorianCal start at tick zero.
int64 Ticks(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return (XDateTuple(y, mo, d).DayOfGregorianCal() - 1) * 864000000000LL + h * kHour + mi * kMinute + s * 10000000LL;
}

// Offsets are in minutes, so Zone(330, 0) is five and a half hours ahead of UTC.
XIRef<XTimeZone> Zone(int utcOffset, int dstOffset)
{
    return XIRef<XTimeZone>(new XSimpleTimeZone(utcOffset, dstOffset));
}

// Runs a test under a given TZ and puts the previous one back.
class LocalZoneTest : public ::testing::Test
{
protected:
    // Setting TZ alone does not change the C library's loaded zone; tzset makes it re-read the
    // variable.
    void SetTZ(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    void TearDown() override
    {
        // When TZ was absent before the test, it is removed again, so the C library falls back to
        // its default zone.
        if (_saved)
            setenv("TZ", _saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Taken when the fixture is constructed, before SetTZ runs in the test body. getenv's pointer
    // is copied into a string because a later setenv may invalidate it.
    std::optional<std::string> _saved =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

} // namespace

TEST(XSimpleTimeZoneTest, ChecksItsOffsets)
{
    struct Case
    {
        int utc, dst;
        const char* message; // null when accepted
    };
    // The accepted total is -780 to +780 minutes (±13:00): 720 + 60 = 780 passes, while 720 + 120
    // = 840 fails. A negative DST offset is reported ahead of the range, as {-1000, -5} shows.
    // INT_MIN plus INT_MAX would be -1 as an int sum, yet that case must still be rejected.
    const Case cases[] = {
        {780, 0, nullptr},
        {-780, 0, nullptr},
        {-720, 60, nullptr},
        {720, 60, nullptr},
        {0, 0, nullptr},
        {720, 120, "Total offset must be within range [-13:00 - +13:00]. utcOffset [720] dstOffset [120]"},
        {0, -60, "DST offsets cannot be negative. utcOffset [0] dstOffset [-60]"},
        {-1000, -5, "DST offsets cannot be negative. utcOffset [-1000] dstOffset [-5]"},
        {781, 0, "Total offset must be within range [-13:00 - +13:00]. utcOffset [781] dstOffset [0]"},
        {-781, 60, "Total offset must be within range [-13:00 - +13:00]. utcOffset [-781] dstOffset [60]"},
        {INT_MAX, 0, "Total offset must be within range [-13:00 - +13:00]. utcOffset [2147483647] dstOffset [0]"},
        {0, INT_MAX, "Total offset must be within range [-13:00 - +13:00]. utcOffset [0] dstOffset [2147483647]"},
        {INT_MIN, INT_MAX,
         "Total offset must be within range [-13:00 - +13:00]. utcOffset [-2147483648] dstOffset [2147483647]"},
    };
    for (const auto& c : cases)
    {
        // Captures what the constructor logs, so each rejection can be checked for exactly one
        // message.
        LogCapture log;
        try
        {
            XIRef<XTimeZone> zone(new XSimpleTimeZone(c.utc, c.dst));
            // Reaching here means the constructor did not throw, which is right only when no
            // message is expected.
            EXPECT_EQ(c.message, nullptr) << c.utc << " " << c.dst << " accepted";
            EXPECT_EQ(zone->UTCOffset(), c.utc);
            EXPECT_EQ(zone->DSTOffset(), c.dst);
        }
        catch (const XException& e)
        {
            // ASSERT stops this case if an accepted pair threw, and prints the unexpected message.
            ASSERT_NE(c.message, nullptr) << e.GetMsg();
            EXPECT_STREQ(e.GetMsg(), c.message);
            EXPECT_STREQ(e.GetTypeName(), "XException");
            ASSERT_EQ(log.Messages().size(), 1u);
            EXPECT_EQ(log.Messages()[0].level, 4);
        }
    }
}

TEST(XSimpleTimeZoneTest, AnswersWithTheBaseObjectIdentifier)
{
    EXPECT_TRUE(Zone(0, 0)->GetClassId() == kXBaseObjectClassId);
}

TEST(XSimpleTimeZoneTest, FixedOffsetWithoutDaylightSaving)
{
    const XIRef<XTimeZone> zone = Zone(330, 0);
    const int64 summer = Ticks(2021, 7, 1, 12);
    EXPECT_FALSE(zone->HasDST());
    EXPECT_FALSE(zone->DSTInEffect(summer));
    // The 330 minutes are added going to local time and subtracted coming back.
    EXPECT_EQ(zone->UTCToTZ(summer), summer + 330 * kMinute);
    EXPECT_EQ(zone->TZToUTC(summer + 330 * kMinute), summer);
    EXPECT_EQ(zone->UTCOffsetAt(summer), XDuration(MINUTES, 330));
    // At the ends of the tick range the conversions saturate.
    EXPECT_EQ(zone->UTCToTZ(LLONG_MAX), LLONG_MAX);
    // A negative offset applied at LLONG_MIN would go below the range, so the result is pinned to
    // LLONG_MIN as well.
    EXPECT_EQ(Zone(-330, 0)->UTCToTZ(LLONG_MIN), LLONG_MIN);
}

TEST(XSimpleTimeZoneTest, DaylightSavingFollowsTheMarchToNovemberRule)
{
    // Five hours west with one hour of daylight time. It switches on at 02:00 standard time on the
    // second Sunday of March (07:00 UTC) and off at 02:00 daylight time on the first Sunday of
    // November (06:00 UTC).
    const XIRef<XTimeZone> eastern = Zone(-300, 60);
    // Ten hours east, yet the same March-to-November rule applies: 02:00 standard time on March 14
    // there is 16:00 UTC on March 13.
    const XIRef<XTimeZone> sydneyish = Zone(600, 60);
    struct Case
    {
        // A reference, so the table holds no extra handle; both zones outlive it.
        const XIRef<XTimeZone>& zone;
        int64 utc;
        bool dst;
    };
    const Case cases[] = {
        // 2021: second Sunday of March is the 14th, first Sunday of November the 7th.
        {eastern, Ticks(2021, 3, 14, 6, 59, 59), false}, // 01:59:59 standard
        {eastern, Ticks(2021, 3, 14, 7), true},          // 02:00 standard = 03:00 daylight
        {eastern, Ticks(2021, 7, 1), true},
        {eastern, Ticks(2021, 11, 7, 5, 59, 59), true}, // 01:59:59 daylight
        {eastern, Ticks(2021, 11, 7, 6), false},        // 02:00 daylight = 01:00 standard
        {eastern, Ticks(2021, 12, 25), false},
        {eastern, Ticks(2021, 1, 1), false},
        // 2024: March 10 and November 3.
        {eastern, Ticks(2024, 3, 10, 6, 59, 59), false},
        {eastern, Ticks(2024, 3, 10, 7), true},
        {eastern, Ticks(2024, 11, 3, 6), false},
        // The rule is read in the zone's own standard time, whatever its offset.
        {sydneyish, Ticks(2021, 3, 13, 15, 59, 59), false},
        {sydneyish, Ticks(2021, 3, 13, 16), true},
        {sydneyish, Ticks(2021, 11, 6, 15), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.zone->DSTInEffect(c.utc), c.dst) << XTime(c.utc, c.zone).ToXTimeTuple().ToISOExtString();
        // Expected offset in ticks: the standard offset plus an hour when daylight time applies.
        // For eastern in July this is (-300 + 60) minutes = -4 hours.
        const int64 offset = (c.zone->UTCOffset() + (c.dst ? 60 : 0)) * kMinute;
        EXPECT_EQ(c.zone->UTCToTZ(c.utc), c.utc + offset);
        EXPECT_EQ(c.zone->UTCOffsetAt(c.utc), XDuration(HNSECS, offset));
        // An XTime built on the zone must agree with the zone's own answer.
        EXPECT_EQ(XTime(c.utc, c.zone).DSTInEffect(), c.dst);
    }
    EXPECT_TRUE(eastern->HasDST());
}

TEST(XSimpleTimeZoneTest, WallClockTimesThatRepeatOrDoNotExist)
{
    const XIRef<XTimeZone> eastern = Zone(-300, 60);
    struct Case
    {
        int64 wall;
        int64 utc;
    };
    // Wall times are local readings. Eastern is UTC-4 in summer and UTC-5 in winter, so 12:00 on
    // July 1 is 16:00 UTC, and on January 1 it is 17:00 UTC.
    const Case cases[] = {
        {Ticks(2021, 7, 1, 12), Ticks(2021, 7, 1, 16)},
        {Ticks(2021, 1, 1, 12), Ticks(2021, 1, 1, 17)},
        // 01:30 happens twice on November 7: the first, daylight one is taken.
        {Ticks(2021, 11, 7, 1, 30), Ticks(2021, 11, 7, 5, 30)},
        {Ticks(2021, 11, 7, 2, 30), Ticks(2021, 11, 7, 7, 30)},
        // 02:30 is skipped on March 14: read in standard time, it is 03:30 daylight.
        {Ticks(2021, 3, 14, 2, 30), Ticks(2021, 3, 14, 7, 30)},
        {Ticks(2021, 3, 14, 1, 59), Ticks(2021, 3, 14, 6, 59)},
        {Ticks(2021, 3, 14, 3), Ticks(2021, 3, 14, 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eastern->TZToUTC(c.wall), c.utc) << XTime(c.wall, XUTC::Instance()).ToXTimeTuple().ToISOExtString();

    // Every instant but those of the second 01:00-02:00 comes back from its wall time.
    for (int64 t = Ticks(2021, 11, 6); t < Ticks(2021, 11, 8); t += 15 * kMinute)
    {
        // UTC 06:00 to 07:00 on November 7 reads as 01:00 to 02:00 standard time. TZToUTC takes
        // that wall time as daylight time and returns an hour early, so those instants are left
        // out.
        const bool secondPass = t >= Ticks(2021, 11, 7, 6) && t < Ticks(2021, 11, 7, 7);
        if (!secondPass)
        {
            EXPECT_EQ(eastern->TZToUTC(eastern->UTCToTZ(t)), t);
        }
    }
}

TEST(XUTCTest, IsTheIdentity)
{
    const XIRef<XTimeZone> utc = XUTC::Instance();
    EXPECT_EQ(utc, XUTC::Instance());
    EXPECT_FALSE(utc->HasDST());
    EXPECT_FALSE(utc->DSTInEffect(Ticks(2021, 7, 1)));
    EXPECT_EQ(utc->UTCOffset(), 0);
    EXPECT_EQ(utc->DSTOffset(), 0);
    EXPECT_EQ(utc->UTCToTZ(12345), 12345);
    EXPECT_EQ(utc->TZToUTC(12345), 12345);
    EXPECT_EQ(utc->UTCOffsetAt(12345), XDuration::Zero());
}

TEST(XTimeZoneXmlTest, DescribesEachZone)
{
    // The simple zone's element has no text, no children and no end tag; its two offsets travel as
    // attributes, in minutes.
    const XIRef<XDomParserNode> simple = XTimeZoneToXML(*Zone(-300, 60));
    EXPECT_EQ(simple->GetTagName(), "XSimpleTimeZone");
    EXPECT_EQ(simple->GetData(), "");
    EXPECT_FALSE(simple->HasEndTag());
    EXPECT_TRUE(simple->GetChildren().empty());
    XHash<XString> attributes = simple->GetMetaDataSet();
    std::vector<std::string> names;
    // Collects the attribute names in the order the hash iterates them; the next line expects
    // utcOffset, then dstOffset.
    for (attributes.IterStart(true); attributes.IterValid(); attributes.Iterate())
        names.emplace_back(attributes.IterKey());
    EXPECT_EQ(names, (std::vector<std::string>{"utcOffset", "dstOffset"}));
    // Values are the minute offsets written as decimal strings.
    EXPECT_EQ(Visit(attributes), (std::vector<std::string>{"-300", "60"}));

    EXPECT_EQ(XTimeZoneToXML(*XUTC::Instance())->GetTagName(), "XUTC");
    EXPECT_EQ(XTimeZoneToXML(*XLocalTime::Instance())->GetTagName(), "XLocalTime");
    // UTC carries no offsets, so its element has no attributes.
    EXPECT_TRUE(XTimeZoneToXML(*XUTC::Instance())->GetMetaDataSet().Empty());
}

TEST_F(LocalZoneTest, FollowsTheCLibraryZone)
{
    // POSIX form: EST is five hours west of UTC, and EDT runs from the second Sunday of March
    // (M3.2.0) to the first Sunday of November (M11.1.0), switching at the default 02:00.
    SetTZ("EST5EDT,M3.2.0,M11.1.0");
    const XIRef<XTimeZone> local = XLocalTime::Instance();
    EXPECT_EQ(local, XLocalTime::Instance());
    EXPECT_TRUE(local->HasDST());
    EXPECT_EQ(local->UTCOffset(), -300);
    EXPECT_EQ(local->DSTOffset(), 60);

    // The same rule as the simple zone's: the two must agree at every instant, around
    // each change and in between, over several decades.
    const XIRef<XTimeZone> simple = Zone(-300, 60);
    // Samples the years 1990, 1997 and so on up to 2039, since the step is seven.
    for (int year = 1990; year <= 2040; year += 7)
    {
        // A step of 7.5 hours moves each sample half an hour further round the clock, so the
        // samples drift across the hours of the day instead of landing at one fixed time.
        for (int64 t = Ticks(year, 3, 1); t < Ticks(year, 12, 1); t += 7 * kHour + 30 * kMinute)
        {
            // ASSERT ends the test at the first disagreement rather than reporting every later
            // sample.
            ASSERT_EQ(local->DSTInEffect(t), simple->DSTInEffect(t)) << year;
            ASSERT_EQ(local->UTCToTZ(t), simple->UTCToTZ(t)) << year;
            ASSERT_EQ(local->TZToUTC(t), simple->TZToUTC(t)) << year;
        }
    }
    // The C library zone resolves the repeated and the skipped wall times the same way the simple
    // zone does.
    EXPECT_EQ(local->TZToUTC(Ticks(2021, 11, 7, 1, 30)), Ticks(2021, 11, 7, 5, 30));
    EXPECT_EQ(local->TZToUTC(Ticks(2021, 3, 14, 2, 30)), Ticks(2021, 3, 14, 7, 30));
    // 16:00 UTC in July is 12:00 daylight time at UTC-4.
    EXPECT_EQ(XTime(Ticks(2021, 7, 1, 16), local).Hour(), 12);
}

TEST_F(LocalZoneTest, StandardOffsetOnEitherHemisphere)
{
    struct Case
    {
        const char* tz;
        bool hasDst;
        int utcOffset;
        int dstOffset;
        int januaryOffset;
    };
    // POSIX offsets count hours west of UTC, so -5:30 becomes +330 minutes and 3 becomes -180.
    // UTCOffset is the standard offset even where January falls in daylight time: the southern
    // zone reports 600 but converts January at 600 + 60 = 660.
    const Case cases[] = {
        {"UTC0", false, 0, 0, 0},
        {"<+0530>-5:30", false, 330, 0, 330},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", true, 600, 60, 660}, // January is summer there
        {"CET-1CEST,M3.5.0,M10.5.0/3", true, 60, 60, 60},
        {"<-03>3", false, -180, 0, -180},
    };
    for (const auto& c : cases)
    {
        SetTZ(c.tz);
        const XIRef<XTimeZone> local = XLocalTime::Instance();
        EXPECT_EQ(local->HasDST(), c.hasDst) << c.tz;
        EXPECT_EQ(local->UTCOffset(), c.utcOffset) << c.tz;
        EXPECT_EQ(local->DSTOffset(), c.dstOffset) << c.tz;
        const int64 january = Ticks(2021, 1, 15, 12);
        EXPECT_EQ(local->UTCToTZ(january), january + c.januaryOffset * kMinute) << c.tz;
        // The round trip must hold whether January is in standard or daylight time.
        EXPECT_EQ(local->TZToUTC(local->UTCToTZ(january)), january) << c.tz;
    }
}
