/*
 * Tests the time library: conversion between ticks and Unix time, XTime and its calendar fields,
 * zones, durations, the date and time tuples, and the replaceable clock. A tick is 100 nanoseconds
 * counted from 0001-01-01, which kDay and kSecond encode and a hand-written calendar cross-checks.
 * XTime compares and subtracts by ticks alone, but reads its wall-clock fields through the
 * XTimeZone it holds. So a time without a zone can be compared but not read. ManualClock fixes
 * what Clock reports for as long as it is in scope.
 */
#include <Bedrock/XTime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "LogCapture.h"
#include "ManualClock.h"
#include "Thrown.h"

using namespace Bedrock;

namespace
{

// 86400 seconds times kSecond ticks per second.
constexpr int64 kDay = 864000000000LL;
constexpr int64 kSecond = 10000000LL;

// The calendar counted out by hand, year by year and month by month, as a check on the
// library's arithmetic.
bool NaiveLeap(int y)
{
    // The Gregorian rule: every fourth year, except century years not divisible by 400.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int NaiveMonthLength(int y, int m)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m runs from 1 to 12, and February has 29 days only in leap years.
    return m == 2 && NaiveLeap(y) ? 29 : lengths[m - 1];
}

// Days from 0001-01-01 to the date (years from 1 on).
int64 NaiveDaysSinceDayOne(int y, int m, int d)
{
    // For 0001-01-01 both loops are skipped and the result is 0, so this count is one less than
    // the library's DayOfGregorianCal.
    int64 days = 0;
    for (int year = 1; year < y; ++year)
        days += NaiveLeap(year) ? 366 : 365;
    for (int month = 1; month < m; ++month)
        days += NaiveMonthLength(y, month);
    return days + d - 1;
}

struct NaiveDate
{
    int y, m, d;
    // Advances one day, rolling the day into the month and the month into the year.
    void Next()
    {
        if (++d > NaiveMonthLength(y, m))
        {
            d = 1;
            if (++m > 12)
            {
                m = 1;
                ++y;
            }
        }
    }
};

XIRef<XTimeZone> UTC()
{
    return XUTC::Instance();
}

// The first offset is in minutes, as the UTCOffset check further down shows.
XIRef<XTimeZone> Zone(int utcOffset, int dstOffset)
{
    return XIRef<XTimeZone>(new XSimpleTimeZone(utcOffset, dstOffset));
}

void ExpectDateTime(const XTime& t, int y, int mo, int d, int h, int mi, int s)
{
    EXPECT_EQ(t.Year(), y);
    EXPECT_EQ(t.Month(), mo);
    EXPECT_EQ(t.Day(), d);
    EXPECT_EQ(t.Hour(), h);
    EXPECT_EQ(t.Minute(), mi);
    EXPECT_EQ(t.Second(), s);
}

} // namespace

TEST(UnixTimeTest, Conversions)
{
    // The Unix epoch lies 621355968000000000 ticks after day one, and a Unix second is kSecond
    // ticks, so -1 subtracts 10000000.
    EXPECT_EQ(unixTimeToTicks(0), 621355968000000000LL);
    EXPECT_EQ(ticksToUnixTime(621355968000000000LL), 0);
    EXPECT_EQ(unixTimeToTicks(-1), 621355967990000000LL);
    EXPECT_EQ(unixTimeToTicks(1600000000), 621355968000000000LL + 16000000000000000LL);
    // Toward zero on both sides of the epoch.
    EXPECT_EQ(ticksToUnixTime(kUnixEpochTicks + 15000000), 1);
    EXPECT_EQ(ticksToUnixTime(kUnixEpochTicks - 15000000), -1);
    // The Epoch variants work in raw ticks offset from the epoch, without scaling.
    EXPECT_EQ(unixTimeEpochToTicks(5), kUnixEpochTicks + 5);
    EXPECT_EQ(ticksToUnixTimeEpoch(kUnixEpochTicks - 5), -5);
    EXPECT_EQ(kUnixEpochTicks, NaiveDaysSinceDayOne(1970, 1, 1) * kDay);
}

TEST(XTimeTest, FromUnixMillisecondsAndBack)
{
    // 1500 ms is 15000000 ticks past the epoch. ToUnixTime truncates that to 1 s, and the timeval
    // splits it into 1 s and 500000 us.
    const XTime t = XTime::CreateFromUnixTimeAsMSecs(1500, UTC());
    EXPECT_EQ(t.Ticks(), 621355968015000000LL);
    EXPECT_EQ(t.ToUnixTimeAsMSecs(), 1500);
    EXPECT_EQ(t.ToUnixTime(), 1);
    const timeval tv = t.ToTimeVal();
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500000);
    EXPECT_EQ(XTime::CreateFromUnixTimeAsMSecs(-1500, UTC()).ToUnixTimeAsMSecs(), -1500);
}

TEST(XTimeTest, FromTimeVal)
{
    timeval tv{};
    tv.tv_sec = 1;
    tv.tv_usec = 2;
    const XTime t(tv, UTC());
    // 1 s and 2 us become 10000000 plus 20 ticks.
    EXPECT_EQ(t.Ticks(), 621355968010000020LL);
    XTime set;
    set.Set(tv, UTC());
    EXPECT_EQ(set, t);
    // Set replaces the zone as well as the ticks.
    EXPECT_EQ(set.TimeZone(), UTC());
}

TEST(XTimeTest, TimeValIsConsistentBefore1970)
{
    struct Case
    {
        int64 unixHNSecs;
        long sec;
        long usec;
    };
    // These are tick offsets from the epoch. Seconds are floored so that tv_usec is never
    // negative: -5000000 ticks (-0.5 s) gives -1 s and 500000 us, and -10000010 gives -2 s and
    // 999999 us.
    const Case cases[] = {
        {-5000000, -1, 500000},
        {-10000000, -1, 0},
        {-10000010, -2, 999999},
        {0, 0, 0},
        {12345678, 1, 234567},
        {-1, -1, 999999},
        {-864000000000LL * 365, -31536000, 0},
    };
    for (const auto& c : cases)
    {
        const XTime t(unixTimeEpochToTicks(c.unixHNSecs), UTC());
        const timeval tv = t.ToTimeVal();
        EXPECT_EQ(tv.tv_sec, c.sec) << c.unixHNSecs;
        EXPECT_EQ(tv.tv_usec, c.usec) << c.unixHNSecs;
        // Back to the same instant, to the microsecond.
        EXPECT_EQ(XTime(tv, UTC()).Ticks(), t.Ticks() - (c.unixHNSecs % 10 + 10) % 10) << c.unixHNSecs;
    }
}

TEST(XTimeTest, SetFromSecondsAndFraction)
{
    XTime t;
    // 250 ms adds 2500000 ticks on top of the whole seconds.
    t.Set(10, XFracSec(MSECS, 250), UTC());
    EXPECT_EQ(t.Ticks(), unixTimeToTicks(10) + 2500000);
    EXPECT_EQ(t.FracSec().MSecs(), 250);

    LogCapture log;
    try
    {
        // The negative fraction is rejected before anything is stored, so the checks below find
        // the old ticks and UTC zone, not 99 s and the new zone.
        t.Set(99, XFracSec(MSECS, -1), Zone(60, 0));
        ADD_FAILURE() << "a negative fraction was accepted";
    }
    catch (const XException& e)
    {
        EXPECT_STREQ(e.GetMsg(), "Attempted to set an XTime's XFracSec component to a negative value.");
        EXPECT_STREQ(e.GetTypeName(), "XException");
    }
    EXPECT_EQ(t.Ticks(), unixTimeToTicks(10) + 2500000);
    EXPECT_EQ(t.TimeZone(), UTC());
    ASSERT_EQ(log.Messages().size(), 1u);
    // The throw is logged once, at level 4.
    EXPECT_EQ(log.Messages()[0].level, 4);
}

TEST(XTimeTest, LimitsAndDefault)
{
    EXPECT_EQ(XTime::Min().Ticks(), 0);
    EXPECT_EQ(XTime::Min().TimeZone(), UTC());
    // Max is the largest int64 tick count, which reads as 29228-09-14 02:48:05 with 4775807 ticks
    // left over.
    EXPECT_EQ(XTime::Max().Ticks(), std::numeric_limits<int64>::max());
    EXPECT_EQ(XTime::Max().TimeZone(), UTC());
    const XTime t;
    EXPECT_EQ(t.Ticks(), 0);
    // A default XTime sits at tick 0 in the local zone, while Min and Max use UTC.
    EXPECT_EQ(t.TimeZone(), XLocalTime::Instance());
    ExpectDateTime(XTime::Min(), 1, 1, 1, 0, 0, 0);
    ExpectDateTime(XTime::Max(), 29228, 9, 14, 2, 48, 5);
    EXPECT_EQ(XTime::Max().FracSec().HNSecs(), 4775807);
}

TEST(XTimeTest, ComparesAndSubtractsByTicksOnly)
{
    const XTime utc(1000, UTC());
    const XTime east(1000, Zone(600, 0));
    // Equal ticks compare equal whatever the zone.
    EXPECT_EQ(utc, east);
    EXPECT_EQ(utc - east, XDuration::Zero());
    const XTime later(1500, Zone(-600, 0));
    EXPECT_LT(utc, later);
    EXPECT_LE(utc, later);
    EXPECT_GT(later, east);
    EXPECT_GE(later, later);
    EXPECT_NE(later, utc);
    EXPECT_EQ(later - utc, XDuration(HNSECS, 500));
    EXPECT_EQ(utc - later, XDuration(HNSECS, -500));
}

TEST(XTimeTest, MovesByDurationsInItsZone)
{
    const XIRef<XTimeZone> zone = Zone(120, 0);
    XTime t(unixTimeToTicks(0), zone);
    // Adding a duration shifts the ticks and keeps the zone. 25 hours from the epoch is 90000 s.
    const XTime plus = t + XDuration(HOURS, 25);
    EXPECT_EQ(plus.Ticks(), unixTimeToTicks(25 * 3600));
    EXPECT_EQ(plus.TimeZone(), zone);
    EXPECT_EQ((t - XDuration(SECONDS, 1)).ToUnixTime(), -1);
    // Compound assignment returns the same object. Adding 3 minutes and then subtracting 1 leaves
    // 120 s.
    XTime& same = (t += XDuration(MINUTES, 3));
    EXPECT_EQ(&same, &t);
    EXPECT_EQ(t.ToUnixTime(), 180);
    EXPECT_EQ(&(t -= XDuration(MINUTES, 1)), &t);
    EXPECT_EQ(t.ToUnixTime(), 120);
}

TEST(XTimeTest, ChangesOfZoneKeepTheInstant)
{
    const XTime t(unixTimeToTicks(3 * 3600), UTC());
    // Changing zone keeps the ticks and moves only the wall clock. Here 03:00 UTC minus 300
    // minutes reads 22:00 the day before.
    const XTime west = t.ToOtherTZ(Zone(-300, 0));
    EXPECT_EQ(west.Ticks(), t.Ticks());
    ExpectDateTime(t, 1970, 1, 1, 3, 0, 0);
    ExpectDateTime(west, 1969, 12, 31, 22, 0, 0);
    EXPECT_EQ(west.UTCOffset(), XDuration(MINUTES, -300));
    EXPECT_EQ(west.ToUTC().TimeZone(), UTC());
    EXPECT_EQ(west.ToLocalTime().TimeZone(), XLocalTime::Instance());
    XTime moved = west;
    // SetTimeZone keeps the instant too: 03:00 UTC plus 60 minutes reads 04:00, and the time it
    // was copied from is untouched.
    moved.SetTimeZone(Zone(60, 0));
    EXPECT_EQ(moved.Hour(), 4);
    EXPECT_EQ(west.Hour(), 22);
}

TEST(XTimeTest, WallClockBeforeDayOneCountsAsDayOne)
{
    // Wall-clock times before day one read as midnight on day one, whether the ticks are negative
    // or a western offset pushes tick 0 earlier. An eastern offset adds normally, giving 05:00.
    ExpectDateTime(XTime(-5, UTC()), 1, 1, 1, 0, 0, 0);
    ExpectDateTime(XTime(0, Zone(-300, 0)), 1, 1, 1, 0, 0, 0);
    ExpectDateTime(XTime(0, Zone(300, 0)), 1, 1, 1, 5, 0, 0);
    EXPECT_EQ(XTime(-5, UTC()).FracSec(), XFracSec::Zero());
}

TEST(XTimeTest, CalendarFieldsMatchAHandCount)
{
    struct Case
    {
        int y, m, d;
    };
    const Case cases[] = {
        {1, 1, 1},      {1, 12, 31},    {4, 2, 29},    {100, 2, 28},   {100, 3, 1},   {400, 2, 29},
        {1600, 2, 29},  {1700, 2, 28},  {1700, 3, 1},  {1899, 12, 31}, {1900, 2, 28}, {1900, 3, 1},
        {1969, 12, 31}, {1970, 1, 1},   {2000, 2, 29}, {2000, 3, 1},   {2024, 2, 29}, {2100, 2, 28},
        {2100, 3, 1},   {9999, 12, 31}, {10000, 1, 1}, {29228, 9, 13},
    };
    // 13:45:30.1234567 into the day.
    const int64 timeOfDay = ((13 * 60 + 45) * 60 + 30) * kSecond + 1234567;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        // The hand count starts at 0 on day one, while the library numbers that day 1, so the
        // library must report days + 1.
        const int64 days = NaiveDaysSinceDayOne(c.y, c.m, c.d);
        const XTime t(days * kDay + timeOfDay, UTC());
        ExpectDateTime(t, c.y, c.m, c.d, 13, 45, 30);
        EXPECT_EQ(t.FracSec().HNSecs(), 1234567);
        EXPECT_EQ(XDateTuple(c.y, c.m, c.d).DayOfGregorianCal(), days + 1);
        EXPECT_EQ(XDateTuple::DayOfGregorianCal(t.Ticks()), days + 1);
        EXPECT_EQ(XDateTuple::FromDayOfGregorianCal(days + 1), XDateTuple(c.y, c.m, c.d));
    }
}

TEST(XTimeTest, EveryDayOfFourHundredYearsMatchesAHandCount)
{
    // Walks 146097 days, one full 400-year Gregorian cycle, from 1899-01-01. The walk covers the
    // leap day skipped in 1900 and the one kept in 2000.
    NaiveDate date{1899, 1, 1};
    int64 days = NaiveDaysSinceDayOne(date.y, date.m, date.d);
    for (int i = 0; i < 146097; ++i, date.Next(), ++days)
    {
        // Uses the last tick of each day, kDay - 1 past midnight, to check that the calendar does
        // not roll over a tick early.
        const XDateTuple tuple = XTime(days * kDay + kDay - 1, UTC()).ToXDateTuple();
        if (tuple.Year() != date.y || tuple.Month() != date.m || tuple.Day() != date.d)
        {
            ADD_FAILURE() << "day " << days << ": " << tuple.Year() << "-" << tuple.Month() << "-" << tuple.Day()
                          << " instead of " << date.y << "-" << date.m << "-" << date.d;
            // Stops at the first mismatch so one error does not flood the output.
            break;
        }
    }
    // After a full cycle the walk lands on the same month and day, 400 years on.
    EXPECT_EQ(date.y, 2299);
    EXPECT_EQ(days, NaiveDaysSinceDayOne(2299, 1, 1));
}

TEST(XTimeTest, DayNumbersBeforeDayOne)
{
    // Ticks map to day numbers by floor division. Tick 0 is day 1, and every tick from -kDay
    // through -1 is day 0.
    EXPECT_EQ(XDateTuple::DayOfGregorianCal(0), 1);
    EXPECT_EQ(XDateTuple::DayOfGregorianCal(-1), 0);
    EXPECT_EQ(XDateTuple::DayOfGregorianCal(-kDay), 0);
    EXPECT_EQ(XDateTuple::DayOfGregorianCal(-kDay - 1), -1);
    // Day 0 is 0000-12-31, so the calendar continues before year 1 with a year 0.
    EXPECT_EQ(XDateTuple::FromDayOfGregorianCal(0), XDateTuple(0, 12, 31));
    // Counting back from day 0, March through December of year 0 hold 306 days, so February 29 is
    // day -306.
    EXPECT_EQ(XDateTuple(0, 2, 29).DayOfGregorianCal(), -306); // year 0 is a leap year
}

TEST(XDateTupleTest, DifferencesAndOrder)
{
    // 2000 is a leap year, so this difference is two days (1728000000000 ticks), while in 2001 it
    // is one.
    EXPECT_EQ(XDateTuple(2000, 3, 1) - XDateTuple(2000, 2, 28), XDuration(HNSECS, 1728000000000LL));
    EXPECT_EQ(XDateTuple(2001, 3, 1) - XDateTuple(2001, 2, 28), XDuration(DAYS, 1));
    EXPECT_EQ(XDateTuple(1999, 1, 1) - XDateTuple(2000, 1, 1), XDuration(DAYS, -365));
    EXPECT_EQ(XDateTuple(2001, 1, 1) - XDateTuple(2000, 1, 1), XDuration(DAYS, 366));

    // Listed in ascending order so each pair's expected relation follows from the indices.
    // XDateTuple() is 0001-01-01, which comes after the year -5 date.
    const XDateTuple dates[] = {XDateTuple(-5, 6, 1),   XDateTuple(),           XDateTuple(1999, 12, 31),
                                XDateTuple(2000, 1, 1), XDateTuple(2000, 1, 2), XDateTuple(2000, 2, 1)};
    const int n = sizeof dates / sizeof dates[0];
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            EXPECT_EQ(dates[i] < dates[j], i < j) << i << " " << j;
            EXPECT_EQ(dates[i] <= dates[j], i <= j) << i << " " << j;
            EXPECT_EQ(dates[i] > dates[j], i > j) << i << " " << j;
            EXPECT_EQ(dates[i] >= dates[j], i >= j) << i << " " << j;
            EXPECT_EQ(dates[i] == dates[j], i == j) << i << " " << j;
            EXPECT_EQ(dates[i] != dates[j], i != j) << i << " " << j;
        }
    }
}

TEST(XDateTupleTest, RefusesDatesThatDoNotExist)
{
    // Each entry has a month or day that does not exist, or a year outside the accepted range.
    const int bad[][3] = {{2001, 2, 29}, {1900, 2, 29}, {2000, 13, 1},  {2000, 0, 1},  {2000, 4, 31},
                          {2000, 1, 0},  {40000, 1, 1}, {-40000, 1, 1}, {2000, 257, 1}};
    // ThrownMessage returns the exception text, which lists year, month and day in that order.
    for (const auto& b : bad)
        EXPECT_EQ(ThrownMessage([&] { XDateTuple(b[0], b[1], b[2]); }), "Invalid date: year [" + std::to_string(b[0]) +
                                                                            "] month [" + std::to_string(b[1]) +
                                                                            "] day [" + std::to_string(b[2]) + "]");
    // The default date is 0001-01-01.
    EXPECT_EQ(XDateTuple().Year(), 1);
    EXPECT_EQ(XDateTuple().Month(), 1);
    EXPECT_EQ(XDateTuple().Day(), 1);
}

TEST(XTimeTupleTest, TextAndOrder)
{
    // Each field is zero-padded to two digits.
    EXPECT_EQ(XTimeTuple(23, 59, 7).ToISOExtString(), "23:59:07");
    EXPECT_EQ(XTimeTuple(7, 5, 9).ToISOExtString(), "07:05:09");
    EXPECT_EQ(XTimeTuple().ToISOExtString(), "00:00:00");
    EXPECT_LT(XTimeTuple(1, 59, 59), XTimeTuple(2, 0, 0));
    EXPECT_LT(XTimeTuple(2, 0, 0), XTimeTuple(2, 0, 1));
    EXPECT_GT(XTimeTuple(2, 1, 0), XTimeTuple(2, 0, 59));
    EXPECT_LE(XTimeTuple(2, 1, 0), XTimeTuple(2, 1, 0));
    EXPECT_GE(XTimeTuple(2, 1, 0), XTimeTuple(2, 1, 0));
    EXPECT_EQ(XTimeTuple(2, 1, 0), XTimeTuple(2, 1, 0));
    EXPECT_NE(XTimeTuple(2, 1, 0), XTimeTuple(2, 1, 1));
    // Hours run 0 to 23, and minutes and seconds 0 to 59. Anything else throws, with all three
    // values in the message.
    EXPECT_EQ(ThrownMessage([] { XTimeTuple(24, 0, 0); }), "Invalid time: hour [24] minute [0] second [0]");
    EXPECT_EQ(ThrownMessage([] { XTimeTuple(0, -1, 0); }), "Invalid time: hour [0] minute [-1] second [0]");
    EXPECT_EQ(ThrownMessage([] { XTimeTuple(0, 0, 60); }), "Invalid time: hour [0] minute [0] second [60]");
}

TEST(XTimeTupleTest, AddDurationCarriesIntoTheDate)
{
    struct Case
    {
        XDateTuple date;
        XTimeTuple time;
        XDuration by;
        XDateTuple expectedDate;
        XTimeTuple expectedTime;
    };
    // Durations carry across day, month, year and leap boundaries in both directions. -1 tick from
    // 2000-03-01 lands on the leap day at 23:59:59, and 19999999 ticks, just under 2 s, adds only
    // one whole second. -(24*366+7) hours from 2000-01-01 06:30 goes back 366 days to 1998-12-31,
    // then 7 more hours to 23:30 the day before.
    const Case cases[] = {
        {{1999, 12, 31}, {23, 59, 59}, XDuration(SECONDS, 1), {2000, 1, 1}, {0, 0, 0}},
        {{2000, 2, 28}, {12, 0, 0}, XDuration(DAYS, 1), {2000, 2, 29}, {12, 0, 0}},
        {{1900, 2, 28}, {12, 0, 0}, XDuration(DAYS, 1), {1900, 3, 1}, {12, 0, 0}},
        {{2000, 3, 1}, {0, 0, 0}, XDuration(HNSECS, -1), {2000, 2, 29}, {23, 59, 59}},
        {{2000, 1, 1}, {0, 0, 0}, XDuration(HNSECS, 19999999), {2000, 1, 1}, {0, 0, 1}},
        {{2000, 1, 1}, {6, 30, 0}, XDuration(DAYS, 146097), {2400, 1, 1}, {6, 30, 0}},
        {{2000, 1, 1}, {6, 30, 0}, XDuration(HOURS, -24 * 366 - 7), {1998, 12, 30}, {23, 30, 0}},
        {{1, 1, 1}, {0, 0, 0}, XDuration(SECONDS, -1), {0, 12, 31}, {23, 59, 59}},
        {{2021, 1, 31}, {22, 0, 0}, XDuration(WEEKS, 4) + XDuration(HOURS, 3), {2021, 3, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // addDuration takes and returns a date-and-time pair, and the free function gives the same
        // pair.
        const auto result = XTimeTuple::addDuration({c.date, c.time}, c.by);
        EXPECT_EQ(result.first, c.expectedDate) << c.by.Total(HNSECS);
        EXPECT_EQ(result.second, c.expectedTime) << result.second.ToISOExtString();
        EXPECT_EQ(addDuration({c.date, c.time}, c.by), result);
    }
    // Stepping past 32767-12-31 23:59:59 must throw. Only the fact of a throw is checked, not its
    // text.
    EXPECT_NE(
        ThrownMessage(
            [] {
                XTimeTuple::addDuration({XDateTuple(32767, 12, 31), XTimeTuple(23, 59, 59)}, XDuration(SECONDS, 1));
            }),
        "<nothing thrown>");
    // The longest durations still land inside the calendar from the middle of it.
    const auto far = addDuration({XDateTuple(), XTimeTuple()}, XDuration(HNSECS, std::numeric_limits<int64>::max()));
    EXPECT_EQ(far.first, XDateTuple(29228, 9, 14));
    EXPECT_EQ(far.second, XTimeTuple(2, 48, 5));
}

TEST(ClockTest, ReadsTheReplaceableSource)
{
    // The start has a sub-second part, so the reads below show that the clock reports ticks rather
    // than whole seconds.
    const int64 start = unixTimeToTicks(1700000000) + 1234560;
    {
        // While a ManualClock is alive, Clock::currTick and currTime report its value instead of
        // the system clock.
        ManualClock clock(start);
        EXPECT_EQ(Clock::currTick(), start);
        clock.Advance(XDuration(SECONDS, 3));
        EXPECT_EQ(Clock::currTick(), start + 3 * kSecond);
        const XIRef<XTimeZone> zone = Zone(60, 0);
        const XTime now = Clock::currTime(zone);
        EXPECT_EQ(now.Ticks(), start + 3 * kSecond);
        EXPECT_EQ(now.TimeZone(), zone);
        {
            // A nested clock overrides the outer one until it ends, after which the outer value
            // comes back.
            ManualClock inner(kUnixEpochTicks - 5 * kSecond - 10);
            EXPECT_EQ(Clock::currTick(), kUnixEpochTicks - 5 * kSecond - 10);
            timeval tv{};
            // The gettimeofday replacement reads the same clock. -5 s minus 10 ticks is -5.000001
            // s, floored to -6 s and 999999 us.
            EXPECT_EQ(win32_gettimeofday(&tv, nullptr), 0);
            EXPECT_EQ(tv.tv_sec, -6);
            EXPECT_EQ(tv.tv_usec, 999999);
        }
        EXPECT_EQ(Clock::currTick(), start + 3 * kSecond);
    }
    // The system clock again.
    const auto systemNow =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // With both clocks gone, the system time is back. The 60-second margin allows for timing
    // rather than demanding exact agreement.
    EXPECT_NEAR(static_cast<double>(ticksToUnixTime(Clock::currTick())), static_cast<double>(systemNow), 60.0);
    // A null timeval returns -1.
    EXPECT_EQ(win32_gettimeofday(nullptr, nullptr), -1);
}

TEST(XTimeDeathTest, AZonelessTimeCannotReadItsCalendar)
{
    // An empty zone holder. Ticks and comparisons still work, but each calendar read tested here
    // goes through the zone and aborts on its assertion.
    const XTime t(0, XIRef<XTimeZone>());
    EXPECT_EQ(t.Ticks(), 0);
    EXPECT_EQ(t, XTime::Min());
    EXPECT_DEATH(t.Year(), "_ptr != NULL");
    EXPECT_DEATH(t.DSTInEffect(), "_ptr != NULL");
    EXPECT_DEATH(t.FracSec(), "_ptr != NULL");
}
