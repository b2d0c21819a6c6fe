#ifndef BEDROCK_XTIME_H
#define BEDROCK_XTIME_H

#include <Bedrock/XDuration.h>
#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XString.h>
#include <Bedrock/XTimeZone.h>

#include <functional>
#include <utility>

#if defined(_WIN32)
#    include <winsock2.h>
#else
#    include <sys/time.h>
#endif

namespace Bedrock
{

// Ticks are hnsecs since 0001-01-01T00:00:00 UTC in the proleptic Gregorian calendar.
// The Unix epoch, 1970-01-01T00:00:00 UTC, is 719162 days later.
inline constexpr int64 kUnixEpochTicks = 621355968000000000LL;

inline int64 unixTimeToTicks(long t)
{
    return XTimeArith::Add(convert(SECONDS, HNSECS, t), kUnixEpochTicks);
}

// Truncates toward zero.
inline long ticksToUnixTime(int64 ticks)
{
    return static_cast<long>(convert(HNSECS, SECONDS, XTimeArith::Sub(ticks, kUnixEpochTicks)));
}

inline int64 unixTimeEpochToTicks(int64 hnsecs)
{
    return XTimeArith::Add(hnsecs, kUnixEpochTicks);
}

inline int64 ticksToUnixTimeEpoch(int64 ticks)
{
    return XTimeArith::Sub(ticks, kUnixEpochTicks);
}

// A calendar date (proleptic Gregorian; astronomical years, so 0 is 1 BC).
class X_SPLIT_CLASS XDateTuple
{
public:
    // January 1 of year 1.
    XDateTuple() : _year(1), _month(1), _day(1) {}
    // Throws (typed, XException) for a date that does not exist or a year outside
    // -32767..32767.
    X_LIB XDateTuple(int year, int month, int day);

    int Year() const { return _year; }
    int Month() const { return _month; }
    int Day() const { return _day; }

    bool operator==(const XDateTuple& other) const
    {
        return _year == other._year && _month == other._month && _day == other._day;
    }
    bool operator!=(const XDateTuple& other) const { return !(*this == other); }
    bool operator<(const XDateTuple& other) const { return Cmp(other) < 0; }
    bool operator<=(const XDateTuple& other) const { return Cmp(other) <= 0; }
    bool operator>(const XDateTuple& other) const { return Cmp(other) > 0; }
    bool operator>=(const XDateTuple& other) const { return Cmp(other) >= 0; }

    // Whole days from `other` to this date.
    XDuration operator-(const XDateTuple& other) const
    {
        return XDuration(DAYS, DayOfGregorianCal() - other.DayOfGregorianCal());
    }

    // Negative, zero or positive as this date comes before, on or after `other`.
    X_LIB int Cmp(const XDateTuple& other) const;

    // Days numbered consecutively: 0001-01-01 is day 1, the day before it day 0.
    X_LIB int64 DayOfGregorianCal() const;
    // The day number of the day that holds `ticks` (earlier days for negative ticks).
    X_LIB static int64 DayOfGregorianCal(int64 ticks);
    // The date of a day number; throws (typed, XException) beyond the year range.
    X_LIB static XDateTuple FromDayOfGregorianCal(int64 day);

private:
    int _year;
    int _month;
    int _day;
};

// A time of day, to the second.
class X_SPLIT_CLASS XTimeTuple
{
public:
    XTimeTuple() : _hour(0), _minute(0), _second(0) {}
    // Throws (typed, XException) unless 0..23, 0..59, 0..59.
    X_LIB XTimeTuple(int hour, int minute, int second);

    int Hour() const { return _hour; }
    int Minute() const { return _minute; }
    int Second() const { return _second; }

    bool operator==(const XTimeTuple& other) const
    {
        return _hour == other._hour && _minute == other._minute && _second == other._second;
    }
    bool operator!=(const XTimeTuple& other) const { return !(*this == other); }
    bool operator<(const XTimeTuple& other) const { return Cmp(other) < 0; }
    bool operator<=(const XTimeTuple& other) const { return Cmp(other) <= 0; }
    bool operator>(const XTimeTuple& other) const { return Cmp(other) > 0; }
    bool operator>=(const XTimeTuple& other) const { return Cmp(other) >= 0; }

    // "07:05:09"
    XString ToISOExtString() const { return XString::Format("%02d:%02d:%02d", _hour, _minute, _second); }

    X_LIB int Cmp(const XTimeTuple& other) const;

    // The date and time moved by `duration`, carrying into the date. The result keeps
    // whole seconds: a fraction of a second is dropped toward the past (00:00:00 minus
    // one hnsec is 23:59:59 of the day before). Throws (typed, XException) when the date
    // leaves the year range.
    X_LIB static std::pair<XDateTuple, XTimeTuple> addDuration(const std::pair<XDateTuple, XTimeTuple>& dateTime,
                                                               const XDuration& duration);

private:
    int _hour;
    int _minute;
    int _second;
};

inline std::pair<XDateTuple, XTimeTuple> addDuration(const std::pair<XDateTuple, XTimeTuple>& dateTime,
                                                     const XDuration& duration)
{
    return XTimeTuple::addDuration(dateTime, duration);
}

// A point in time: UTC ticks and the zone its calendar fields are read in. The zone
// never changes the instant; comparisons and differences use the ticks only.
//
// Arithmetic that leaves the tick range wraps (see XTimeArith). The calendar fields read
// the wall-clock ticks of the zone, where anything before 0001-01-01 counts as its
// first instant.
class X_SPLIT_CLASS XTime
{
public:
    // Tick 0 in the local zone.
    XTime() : _ticks(0), _tz(XLocalTime::Instance()) {}
    XTime(int64 ticks, XIRef<XTimeZone> tz) : _ticks(ticks), _tz(std::move(tz)) {}
    XTime(const timeval& tv, XIRef<XTimeZone> tz) : _ticks(FromTimeVal(tv)), _tz(std::move(tz)) {}
    XTime(const XTime&) = default;
    XTime& operator=(const XTime&) = default;
    virtual ~XTime() = default;

    void Set(int64 ticks, XIRef<XTimeZone> tz)
    {
        _ticks = ticks;
        _tz = std::move(tz);
    }
    void Set(const timeval& tv, XIRef<XTimeZone> tz) { Set(FromTimeVal(tv), std::move(tz)); }
    // Throws (typed, XException) for a negative fraction, leaving the time unchanged.
    void Set(long seconds, XFracSec frac, XIRef<XTimeZone> tz)
    {
        if (frac.IsNegative())
            X_THROW_TYPED(XException, "Attempted to set an XTime's XFracSec component to a negative value.");
        Set(XTimeArith::Add(unixTimeToTicks(seconds), frac.HNSecs()), std::move(tz));
    }

    static XTime CreateFromUnixTimeAsMSecs(int64 msecs, XIRef<XTimeZone> tz)
    {
        return XTime(XTimeArith::Add(convert(MSECS, HNSECS, msecs), kUnixEpochTicks), std::move(tz));
    }
    static XTime Min() { return XTime(0, XUTC::Instance()); }
    static XTime Max() { return XTime(9223372036854775807LL, XUTC::Instance()); }

    int64 Ticks() const { return _ticks; }
    XIRef<XTimeZone> TimeZone() const { return _tz; }
    void SetTimeZone(XIRef<XTimeZone> tz) { _tz = std::move(tz); }

    XTime ToLocalTime() const { return XTime(_ticks, XLocalTime::Instance()); }
    XTime ToUTC() const { return XTime(_ticks, XUTC::Instance()); }
    XTime ToOtherTZ(XIRef<XTimeZone> tz) const { return XTime(_ticks, std::move(tz)); }

    // The calendar fields of the zone's wall-clock time.
    X_LIB XDateTuple ToXDateTuple() const;
    X_LIB XTimeTuple ToXTimeTuple() const;
    int Year() const { return ToXDateTuple().Year(); }
    int Month() const { return ToXDateTuple().Month(); }
    int Day() const { return ToXDateTuple().Day(); }
    int Hour() const { return ToXTimeTuple().Hour(); }
    int Minute() const { return ToXTimeTuple().Minute(); }
    int Second() const { return ToXTimeTuple().Second(); }
    XFracSec FracSec() const { return XFracSec(static_cast<int>(removeUnitsFromHNSecs(SECONDS, AdjTime()))); }

    bool DSTInEffect() const { return _tz->DSTInEffect(_ticks); }
    XDuration UTCOffset() const { return _tz->UTCOffsetAt(_ticks); }

    // Truncates toward zero.
    long ToUnixTime() const { return ticksToUnixTime(_ticks); }
    int64 ToUnixTimeAsMSecs() const { return convert(HNSECS, MSECS, ticksToUnixTimeEpoch(_ticks)); }
    // Whole seconds rounded down and the microseconds after them (always 0..999999), so
    // a time before 1970 gives a consistent pair: half a second before the epoch is
    // { -1, 500000 }.
    timeval ToTimeVal() const
    {
        const int64 sinceEpoch = ticksToUnixTimeEpoch(_ticks);
        int64 seconds = convert(HNSECS, SECONDS, sinceEpoch);
        int64 rest = removeUnitsFromHNSecs(SECONDS, sinceEpoch);
        if (rest < 0)
        {
            seconds -= 1;
            rest += hnsecsPer(SECONDS);
        }
        timeval tv{};
        tv.tv_sec = static_cast<decltype(tv.tv_sec)>(seconds);
        tv.tv_usec = static_cast<decltype(tv.tv_usec)>(rest / 10);
        return tv;
    }

    bool operator==(const XTime& other) const { return _ticks == other._ticks; }
    bool operator!=(const XTime& other) const { return _ticks != other._ticks; }
    bool operator<(const XTime& other) const { return _ticks < other._ticks; }
    bool operator<=(const XTime& other) const { return _ticks <= other._ticks; }
    bool operator>(const XTime& other) const { return _ticks > other._ticks; }
    bool operator>=(const XTime& other) const { return _ticks >= other._ticks; }

    XDuration operator-(const XTime& other) const { return XDuration(HNSECS, XTimeArith::Sub(_ticks, other._ticks)); }
    XTime operator+(const XDuration& d) const { return XTime(XTimeArith::Add(_ticks, d.Total(HNSECS)), _tz); }
    XTime operator-(const XDuration& d) const { return XTime(XTimeArith::Sub(_ticks, d.Total(HNSECS)), _tz); }
    XTime& operator+=(const XDuration& d)
    {
        _ticks = XTimeArith::Add(_ticks, d.Total(HNSECS));
        return *this;
    }
    XTime& operator-=(const XDuration& d)
    {
        _ticks = XTimeArith::Sub(_ticks, d.Total(HNSECS));
        return *this;
    }

private:
    static int64 FromTimeVal(const timeval& tv)
    {
        return XTimeArith::Add(unixTimeToTicks(static_cast<long>(tv.tv_sec)), convert(USECS, HNSECS, tv.tv_usec));
    }

    // The zone's wall-clock ticks, never below 0.
    int64 AdjTime() const
    {
        const int64 adjusted = _tz->UTCToTZ(_ticks < 0 ? 0 : _ticks);
        return adjusted < 0 ? 0 : adjusted;
    }
    // Stores the instant of the zone's wall-clock ticks `adjusted`, never below 0.
    void AdjTime(int64 adjusted)
    {
        const int64 ticks = _tz->TZToUTC(adjusted < 0 ? 0 : adjusted);
        _ticks = ticks < 0 ? 0 : ticks;
    }
    int64 DayOfGregorianCal() const { return XDateTuple::DayOfGregorianCal(AdjTime()); }

    int64 _ticks;
    XIRef<XTimeZone> _tz;
};

// The system clock: seconds and microseconds since 1970-01-01 UTC. `tz` is unused
// (pass null). Returns 0.
BEDROCK_API int win32_gettimeofday(timeval* tv, void* tz);

// Where win32_gettimeofday reads the time. Tests install their own source to move time
// by hand; an empty source restores the system clock. Returns the previous source
// (empty for the system clock).
using XTimeSource = std::function<void(timeval& now)>;
BEDROCK_API XTimeSource SetTimeSource(XTimeSource source);

class Clock
{
public:
    // The current UTC tick count, to the microsecond.
    static int64 currTick()
    {
        timeval tv{};
        win32_gettimeofday(&tv, nullptr);
        return XTimeArith::Add(XTimeArith::Add(convert(SECONDS, HNSECS, tv.tv_sec), convert(USECS, HNSECS, tv.tv_usec)),
                               kUnixEpochTicks);
    }
    static XTime currTime(XIRef<XTimeZone> tz) { return XTime(currTick(), std::move(tz)); }
};

} // namespace Bedrock

#endif
