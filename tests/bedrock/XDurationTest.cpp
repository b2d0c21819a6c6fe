/*
 * Checks the time-unit arithmetic and the two duration types built on it. Free functions convert
 * counts between units, and they split a count of hnsecs into a whole number of one unit plus a
 * remainder. XFracSec holds the part of a second below one whole second, in hnsecs. XDuration
 * holds a signed span that Get, FracSec and Total read back in chosen units. In every division the
 * tests trace, the result is truncated toward zero, overflow wraps in two's complement, and a bad
 * unit or a zero divisor stops the process through a logged assertion.
 */
#include <Bedrock/XDuration.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "LogCapture.h"

using namespace Bedrock;

namespace
{

constexpr int64 kInt64Max = std::numeric_limits<int64>::max();
constexpr int64 kInt64Min = std::numeric_limits<int64>::min();

// One row of the convert table: value, counted in unit from, must come out as expected in unit to.
struct ConvertCase
{
    TimeUnits from;
    TimeUnits to;
    int64 value;
    int64 expected;
};

} // namespace

TEST(TimeUnitsTest, HnsecsPerUnit)
{
    // Hnsecs in one hnsec, a microsecond, a millisecond, a second, a minute, an hour, a day and a
    // week. Indexing by u - 1 makes the loop require HNSECS to be the enumerator 1 and WEEKS the
    // eighth.
    const int64 expected[] = {1, 10, 10000, 10000000, 600000000LL, 36000000000LL, 864000000000LL, 6048000000000LL};
    for (int u = HNSECS; u <= WEEKS; ++u)
        EXPECT_EQ(hnsecsPer(static_cast<TimeUnits>(u)), expected[u - 1]) << "unit " << u;
}

TEST(TimeUnitsTest, Convert)
{
    // Conversions to a smaller unit multiply, and conversions to a larger unit truncate toward
    // zero, so 1999 ms gives 1 s and -1999 ms gives -1 s. The range rows carry kInt64Max hnsecs
    // down to 1525028 weeks and back.
    const ConvertCase cases[] = {
        {SECONDS, MSECS, 3, 3000},
        {MSECS, SECONDS, 1999, 1},
        {MSECS, SECONDS, -1999, -1},
        {NSECS, HNSECS, 199, 1},
        {NSECS, HNSECS, -199, -1},
        {USECS, NSECS, 3, 3000},
        {NSECS, NSECS, 7, 7},
        {NSECS, USECS, 2999, 2},
        {NSECS, SECONDS, 1999999999, 1},
        {WEEKS, DAYS, 2, 14},
        {DAYS, WEEKS, -13, -1},
        {HOURS, MINUTES, -2, -120},
        {HNSECS, HNSECS, kInt64Min, kInt64Min},
        // Range limits: no overflow on the way.
        {HNSECS, WEEKS, kInt64Max, 1525028},
        {HNSECS, SECONDS, kInt64Min, -922337203685},
        {NSECS, HNSECS, kInt64Min, kInt64Min / 100},
        {HNSECS, NSECS, kInt64Max / 100, kInt64Max / 100 * 100},
        {WEEKS, HNSECS, 1525028, 1525028LL * 6048000000000LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.from, c.to, c.value), c.expected) << c.from << " -> " << c.to << " of " << c.value;
}

TEST(TimeUnitsTest, OverflowWrapsInsteadOfBeingUndefined)
{
    // (2^63 - 1) * 100 is 50 * 2^64 - 100: -100 once wrapped.
    EXPECT_EQ(convert(HNSECS, NSECS, kInt64Max), -100);
    // XDuration keeps hnsecs, so Total(NSECS) of kInt64Max hnsecs meets the same wrapped product
    // as convert.
    EXPECT_EQ(XDuration(HNSECS, kInt64Max).Total(NSECS), -100);
    // kInt64Max plus one hnsec wraps to kInt64Min.
    EXPECT_EQ((XDuration(HNSECS, kInt64Max) + XDuration(HNSECS, 1)).Total(HNSECS), kInt64Min);
    // Negating kInt64Min, or dividing it by -1, has no positive result in 64 bits, so each wraps
    // back to kInt64Min.
    EXPECT_EQ((-XDuration(HNSECS, kInt64Min)).Total(HNSECS), kInt64Min);
    EXPECT_EQ((XDuration(HNSECS, kInt64Min) / -1).Total(HNSECS), kInt64Min);
}

TEST(TimeUnitsTest, SplitTruncatesTowardZero)
{
    // -25 hnsecs is -2 microseconds and -5 hnsecs: the quotient and the remainder both take the
    // sign of the dividend.
    EXPECT_EQ(getUnitsFromHNSecs(USECS, -25), -2);
    EXPECT_EQ(removeUnitsFromHNSecs(USECS, -25), -5);
    int64 rest = -25;
    // splitUnitsFromHNSecs returns the quotient and leaves the remainder in its argument.
    EXPECT_EQ(splitUnitsFromHNSecs(USECS, rest), -2);
    EXPECT_EQ(rest, -5);

    // 3 days and 7 seconds is 3 * 864000000000 + 70000000 hnsecs, so splitting off the days leaves
    // the 7 seconds as 70000000.
    rest = convert(DAYS, HNSECS, 3) + convert(SECONDS, HNSECS, 7);
    EXPECT_EQ(splitUnitsFromHNSecs(DAYS, rest), 3);
    EXPECT_EQ(rest, 70000000);
    // A unit larger than what is left gives 0 and leaves the remainder untouched.
    EXPECT_EQ(splitUnitsFromHNSecs(WEEKS, rest), 0);
    EXPECT_EQ(rest, 70000000);
}

TEST(TimeUnitsDeathTest, UnitOutOfRangeIsALoggedAssertion)
{
    // NSECS lies outside the HNSECS..WEEKS range that hnsecsPer accepts, and 9 lies past WEEKS.
    EXPECT_DEATH(hnsecsPer(NSECS), "Assertion failed");
    EXPECT_DEATH(convert(static_cast<TimeUnits>(9), HNSECS, 1), "Assertion failed");
    // Get takes the units from SECONDS up, the components the Get test reads, so MSECS asserts.
    // Dividing by zero asserts as well.
    EXPECT_DEATH(XDuration(SECONDS, 1).Get(MSECS), "Assertion failed");
    EXPECT_DEATH(XDuration(SECONDS, 1) / 0, "Assertion failed");
}

// XFracSec

TEST(XFracSecTest, ConstructsFromUnits)
{
    // The constructor scales the value to hnsecs: 999 ms is 9990000, and 999999999 ns truncates to
    // 9999999, the largest fraction allowed.
    EXPECT_EQ(XFracSec(MSECS, 999).HNSecs(), 9990000);
    EXPECT_EQ(XFracSec(MSECS, -999).HNSecs(), -9990000);
    EXPECT_EQ(XFracSec(USECS, 999999).HNSecs(), 9999990);
    EXPECT_EQ(XFracSec(HNSECS, -9999999).HNSecs(), -9999999);
    EXPECT_EQ(XFracSec(NSECS, 999999999).HNSecs(), 9999999);
    EXPECT_EQ(XFracSec(SECONDS, 0).HNSecs(), 0);
    EXPECT_EQ(XFracSec::Zero().HNSecs(), 0);
}

TEST(XFracSecTest, RefusesWholeSecondsWithTheGivenValueInTheMessage)
{
    struct Case
    {
        TimeUnits units;
        int64 value;
        std::string message;
    };
    // In each row the message shows the value as it was given, not its hnsecs count, which for the
    // last two rows is out of range or cannot be represented.
    const Case cases[] = {
        {MSECS, 1000, "Attempted to create XFracSec with invalid number of hnsecs: 1000"},
        {HNSECS, -10000000, "Attempted to create XFracSec with invalid number of hnsecs: -10000000"},
        {NSECS, 1000000000, "Attempted to create XFracSec with invalid number of hnsecs: 1000000000"},
        {SECONDS, 1, "Attempted to create XFracSec with invalid number of hnsecs: 1"},
        // Its count, 4294970000000, has low 32 bits of 2704000: checked on all 64 bits.
        {SECONDS, 429497, "Attempted to create XFracSec with invalid number of hnsecs: 429497"},
        // The conversion itself would overflow 64 bits.
        {WEEKS, kInt64Max, "Attempted to create XFracSec with invalid number of hnsecs: 9223372036854775807"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        try
        {
            // Construction must throw, so reaching the next line counts as a failure.
            XFracSec f(c.units, c.value);
            ADD_FAILURE() << "accepted " << c.value << " as " << f.HNSecs();
        }
        catch (const XException& e)
        {
            EXPECT_EQ(std::string(e.GetMsg()), c.message);
            EXPECT_STREQ(e.GetTypeName(), "XException");
        }
        // Each refusal writes exactly one level-4 record, and its text starts with the exception's
        // type and message.
        const auto records = log.Messages();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, 4);
        EXPECT_EQ(records[0].text.rfind("XException thrown. Msg: \"" + c.message + "\"", 0), 0u) << records[0].text;
    }
}

TEST(XFracSecTest, SettersCheckTheRangeAndKeepTheOldValueOnFailure)
{
    struct Case
    {
        const char* name;
        std::function<void(XFracSec&)> set;
        int expectedHNSecs;  // after a successful set
        const char* message; // null when the set succeeds
    };
    // Each setter takes a count in its own unit and accepts only magnitudes below one second:
    // USecs(-999999) stores -9999990, and NSecs(-199) truncates to -1 hnsec.
    const Case cases[] = {
        {"hnsecs max", [](XFracSec& f) { f.HNSecs(9999999); }, 9999999, nullptr},
        {"hnsecs min", [](XFracSec& f) { f.HNSecs(-9999999); }, -9999999, nullptr},
        {"hnsecs over", [](XFracSec& f) { f.HNSecs(10000000); }, 0,
         "Attempted to set XFracSec to invalid number of hnsecs: 10000000"},
        {"hnsecs int min", [](XFracSec& f) { f.HNSecs(std::numeric_limits<int>::min()); }, 0,
         "Attempted to set XFracSec to invalid number of hnsecs: -2147483648"},
        {"usecs max", [](XFracSec& f) { f.USecs(-999999); }, -9999990, nullptr},
        {"usecs over", [](XFracSec& f) { f.USecs(1000000); }, 0,
         "Attempted to set XFracSec to invalid number of usecs: 1000000"},
        // 10 * 429496730 wraps to 4 in 32 bits: refused all the same.
        {"usecs wrapping", [](XFracSec& f) { f.USecs(429496730); }, 0,
         "Attempted to set XFracSec to invalid number of usecs: 429496730"},
        {"msecs min", [](XFracSec& f) { f.MSecs(-999); }, -9990000, nullptr},
        {"msecs over", [](XFracSec& f) { f.MSecs(-1000); }, 0,
         "Attempted to set XFracSec to invalid number of msecs: -1000"},
        {"nsecs max", [](XFracSec& f) { f.NSecs(999999999); }, 9999999, nullptr},
        {"nsecs truncates", [](XFracSec& f) { f.NSecs(-199); }, -1, nullptr},
        {"nsecs over", [](XFracSec& f) { f.NSecs(1000000000); }, 0,
         "Attempted to set XFracSec to invalid number of nsecs: 1000000000"},
        {"nsecs huge", [](XFracSec& f) { f.NSecs(kInt64Min); }, 0,
         "Attempted to set XFracSec to invalid number of nsecs: -9223372036854775808"},
    };
    for (const auto& c : cases)
    {
        // Every row starts from 1234567 hnsecs, so a refused set can be told apart from one that
        // zeroed the value.
        XFracSec f(HNSECS, 1234567);
        LogCapture log;
        if (!c.message)
        {
            c.set(f);
            EXPECT_EQ(f.HNSecs(), c.expectedHNSecs) << c.name;
            // An accepted set writes no log record.
            EXPECT_TRUE(log.Records().empty()) << c.name;
            continue;
        }
        try
        {
            c.set(f);
            ADD_FAILURE() << c.name << " accepted";
        }
        catch (const XException& e)
        {
            EXPECT_EQ(std::string(e.GetMsg()), c.message) << c.name;
            EXPECT_STREQ(e.GetTypeName(), "XException") << c.name;
        }
        EXPECT_EQ(f.HNSecs(), 1234567) << c.name << ": the old value must stay";
    }
}

TEST(XFracSecTest, GettersAndComparisons)
{
    // -1234567 hnsecs reads as -123456 us and -123 ms, both truncated toward zero, and as
    // -123456700 ns, which is multiplied by 100.
    const XFracSec f(HNSECS, -1234567);
    EXPECT_EQ(f.USecs(), -123456);
    EXPECT_EQ(f.MSecs(), -123);
    EXPECT_EQ(f.NSecs(), -123456700);
    EXPECT_TRUE(f.IsNegative());
    EXPECT_FALSE((-f).IsNegative());
    EXPECT_EQ((-f).HNSecs(), 1234567);
    EXPECT_LT(f, XFracSec::Zero());
    EXPECT_GT(-f, f);
    EXPECT_LE(f, f);
    EXPECT_GE(f, f);
    EXPECT_NE(f, -f);
    // Comparisons go by the hnsecs count: 5 ms and 5000 us are both 50000.
    EXPECT_EQ(XFracSec(MSECS, 5), XFracSec(USECS, 5000));
}

// XDuration

TEST(XDurationTest, GetGivesEachComponent)
{
    struct Case
    {
        XDuration d;
        int64 weeks, days, hours, minutes, seconds;
    };
    // 90061 s is one day (86400 s), one hour (3600 s), one minute and one second. The negative
    // span makes every component negative, and 8 days is 1 week and 1 day. 59999 ms adds 59 whole
    // seconds, and Get(SECONDS) drops the 999 ms.
    const Case cases[] = {
        {XDuration(SECONDS, 90061), 0, 1, 1, 1, 1},
        {XDuration(SECONDS, -90061), 0, -1, -1, -1, -1},
        {XDuration(DAYS, 8), 1, 1, 0, 0, 0},
        {XDuration(SECONDS, -1), 0, 0, 0, 0, -1},
        {XDuration(WEEKS, 3) + XDuration(HOURS, 23) + XDuration(MSECS, 59999), 3, 0, 23, 0, 59},
        {XDuration(), 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Labels each failure with the span's total in hnsecs.
        SCOPED_TRACE(c.d.Total(HNSECS));
        EXPECT_EQ(c.d.Get(WEEKS), c.weeks);
        EXPECT_EQ(c.d.Get(DAYS), c.days);
        EXPECT_EQ(c.d.Get(HOURS), c.hours);
        EXPECT_EQ(c.d.Get(MINUTES), c.minutes);
        EXPECT_EQ(c.d.Get(SECONDS), c.seconds);
    }
}

TEST(XDurationTest, FracSecKeepsTheSign)
{
    // FracSec is what remains below whole seconds, and it keeps the span's sign: -1500 ms leaves
    // -500 ms, and kInt64Min hnsecs leaves its last seven digits, -4775808.
    EXPECT_EQ(XDuration(SECONDS, -1).FracSec(), XFracSec::Zero());
    EXPECT_EQ(XDuration(MSECS, -1500).FracSec().MSecs(), -500);
    EXPECT_EQ(XDuration(HNSECS, 123456789).FracSec().HNSecs(), 3456789);
    EXPECT_EQ(XDuration(HNSECS, kInt64Min).FracSec().HNSecs(), -4775808);
}

TEST(XDurationTest, TotalInEveryUnit)
{
    const XDuration d(MINUTES, -90);
    // -90 minutes is -5400 s, -54000000000 hnsecs and -5400000000000 ns. Total(HOURS) truncates
    // -1.5 to -1, and Total(DAYS) gives 0.
    EXPECT_EQ(d.Total(NSECS), -5400000000000LL);
    EXPECT_EQ(d.Total(HNSECS), -54000000000LL);
    EXPECT_EQ(d.Total(SECONDS), -5400);
    EXPECT_EQ(d.Total(HOURS), -1);
    EXPECT_EQ(d.Total(DAYS), 0);
    EXPECT_TRUE(d.IsNegative());
    // Zero does not count as negative.
    EXPECT_FALSE(XDuration::Zero().IsNegative());
}

TEST(XDurationTest, Operators)
{
    const XDuration a(SECONDS, 7), b(SECONDS, 2);
    // Dividing one duration by another gives a plain integer truncated toward zero, so 7 s / 2 s
    // is 3 and -7 s / 2 s is -3. Dividing by a number gives a duration: -7 hnsecs / 2 is -3.
    EXPECT_EQ(a / b, 3);
    EXPECT_EQ(-a / b, -3);
    EXPECT_EQ((XDuration(HNSECS, -7) / 2).Total(HNSECS), -3);
    EXPECT_EQ(a + b, XDuration(SECONDS, 9));
    EXPECT_EQ(a - b, XDuration(SECONDS, 5));
    EXPECT_EQ(b - a, XDuration(SECONDS, -5));
    EXPECT_EQ(a * -3, XDuration(SECONDS, -21));
    EXPECT_EQ(-a, XDuration(SECONDS, -7));
    EXPECT_LT(-a, b);
    EXPECT_GT(a, b);
    EXPECT_LE(b, b);
    EXPECT_GE(a, a);
    EXPECT_NE(a, b);
}

TEST(XDurationTest, CompoundAssignmentsReturnTheNewValue)
{
    XDuration d(SECONDS, 10);
    // Each compound assignment returns the updated value, so it can be copied or compared in the
    // same expression.
    const XDuration afterAdd = d += XDuration(SECONDS, 5);
    EXPECT_EQ(afterAdd, XDuration(SECONDS, 15));
    EXPECT_EQ(d, afterAdd);
    EXPECT_EQ(d -= XDuration(SECONDS, 20), XDuration(SECONDS, -5));
    EXPECT_EQ(d *= 4, XDuration(SECONDS, -20));
    // -20 s is -200000000 hnsecs, and dividing that by 3 truncates toward zero to -66666666.
    EXPECT_EQ(d /= 3, XDuration(HNSECS, -66666666));
    EXPECT_EQ(d, XDuration(HNSECS, -66666666));
}
