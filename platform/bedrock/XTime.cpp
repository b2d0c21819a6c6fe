// Base-library half of calendar time: the clock, and the calendar arithmetic (ticks to
// dates and back, in the proleptic Gregorian calendar of <chrono>).
#include <Bedrock/XTime.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace Bedrock
{

namespace
{

using namespace std::chrono;

// One tick is 100 ns: 10,000,000 ticks per second and 86,400 seconds per day.
constexpr int64 kTicksPerDay = 864000000000LL;
constexpr int64 kTicksPerSecond = 10000000LL;
constexpr int kMinYear = -32767;
constexpr int kMaxYear = 32767;
// Day number 1 is January 1 of year 1, and ticks count from the midnight that starts it.
constexpr sys_days kDayOne = sys_days{year{1} / January / 1};

int Compare(int a, int b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

int64 DayNumber(const year_month_day& date)
{
    // For example, January 2 of year 1 is day 2; dates before year 1 give zero or negative
    // numbers.
    return (sys_days{date} - kDayOne).count() + 1;
}

// These are the year bounds the XDateTuple constructor accepts, expressed as day numbers for
// FromDayOfGregorianCal's range check.
const int64 kFirstDay = DayNumber(year{kMinYear} / January / 1);
const int64 kLastDay = DayNumber(year{kMaxYear} / December / 31);

// The installed source, shared so that a reader can use it while another thread
// replaces it.
std::mutex gSourceMutex;
std::shared_ptr<const XTimeSource> gSource;

// Splits the clock into whole seconds and microseconds, keeping the microseconds in 0 to 999999
// even before 1970, so -1 microsecond becomes -1 s plus 999999 us.
void SystemTime(timeval& tv)
{
    const int64 usecs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    int64 seconds = usecs / 1000000;
    int64 rest = usecs % 1000000;
    if (rest < 0)
    {
        seconds -= 1;
        rest += 1000000;
    }
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(seconds);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>(rest);
}

} // namespace

int win32_gettimeofday(timeval* tv, void* /*tz*/)
{
    if (!tv)
        return -1;
    // The source is only copied under the lock and is called after the lock is released, so a slow
    // source does not hold up SetTimeSource.
    std::shared_ptr<const XTimeSource> source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gSource;
    }
    if (source)
        (*source)(*tv);
    else
        SystemTime(*tv);
    return 0;
}

XTimeSource SetTimeSource(XTimeSource source)
{
    // An empty function is stored as null, which makes win32_gettimeofday fall back to the system
    // clock.
    auto fresh = source ? std::make_shared<const XTimeSource>(std::move(source)) : nullptr;
    std::shared_ptr<const XTimeSource> previous;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        previous = std::exchange(gSource, std::move(fresh));
    }
    // Returns the previous source, or an empty one when the system clock was in use.
    return previous ? *previous : XTimeSource();
}

XDateTuple::XDateTuple(int yearValue, int monthValue, int dayValue)
    : _year(yearValue), _month(monthValue), _day(dayValue)
{
    // The ranges are checked first so that the unsigned casts below stay small. ok() then rejects
    // days the month lacks, such as February 30, or February 29 in a non-leap year.
    const bool inRange = yearValue >= kMinYear && yearValue <= kMaxYear && monthValue >= 1 && monthValue <= 12 &&
                         dayValue >= 1 && dayValue <= 31;
    if (!inRange ||
        !year_month_day{year{yearValue}, month{static_cast<unsigned>(monthValue)}, day{static_cast<unsigned>(dayValue)}}
             .ok())
        X_THROW_TYPED(XException, "Invalid date: year [%d] month [%d] day [%d]", yearValue, monthValue, dayValue);
}

int XDateTuple::Cmp(const XDateTuple& other) const
{
    // Returns -1, 0 or 1, ordering by year, then month, then day.
    if (_year != other._year)
        return Compare(_year, other._year);
    if (_month != other._month)
        return Compare(_month, other._month);
    return Compare(_day, other._day);
}

int64 XDateTuple::DayOfGregorianCal() const
{
    return DayNumber(year{_year} / month{static_cast<unsigned>(_month)} / day{static_cast<unsigned>(_day)});
}

int64 XDateTuple::DayOfGregorianCal(int64 ticks)
{
    // Uses floor division: tick 0 is on day 1, and tick -1 falls on day 0, not day 1.
    int64 days = ticks / kTicksPerDay;
    if (ticks % kTicksPerDay < 0)
        --days;
    return days + 1;
}

XDateTuple XDateTuple::FromDayOfGregorianCal(int64 dayNumber)
{
    // Throws for day numbers outside years -32767 to 32767, the same range the constructor
    // accepts.
    if (dayNumber < kFirstDay || dayNumber > kLastDay)
        X_THROW_TYPED(XException, "Day %I64d is outside the calendar's years [-32767 - 32767].", dayNumber);
    const year_month_day date{kDayOne + days{dayNumber - 1}};
    return XDateTuple(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())));
}

XTimeTuple::XTimeTuple(int hour, int minute, int second) : _hour(hour), _minute(minute), _second(second)
{
    // Seconds stop at 59, so a leap second is rejected.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        X_THROW_TYPED(XException, "Invalid time: hour [%d] minute [%d] second [%d]", hour, minute, second);
}

int XTimeTuple::Cmp(const XTimeTuple& other) const
{
    if (_hour != other._hour)
        return Compare(_hour, other._hour);
    if (_minute != other._minute)
        return Compare(_minute, other._minute);
    return Compare(_second, other._second);
}

std::pair<XDateTuple, XTimeTuple> XTimeTuple::addDuration(const std::pair<XDateTuple, XTimeTuple>& dateTime,
                                                          const XDuration& duration)
{
    const XTimeTuple& time = dateTime.second;
    const int64 hnsecs = duration.Total(HNSECS);
    // Days and time of day apart, so that no sum leaves the 64-bit range.
    int64 dayNumber = dateTime.first.DayOfGregorianCal() + hnsecs / kTicksPerDay;
    int64 timeOfDay =
        (time._hour * 3600LL + time._minute * 60LL + time._second) * kTicksPerSecond + hnsecs % kTicksPerDay;
    // The remainder keeps the sign of the duration, so timeOfDay lies between minus one day and
    // two days and one correction is enough: 23:00 plus 2 hours gives 25:00, which becomes 01:00
    // on the next day, and 00:30 minus 1 hour becomes 23:30 on the day before.
    if (timeOfDay < 0)
    {
        timeOfDay += kTicksPerDay;
        --dayNumber;
    }
    else if (timeOfDay >= kTicksPerDay)
    {
        timeOfDay -= kTicksPerDay;
        ++dayNumber;
    }
    // Any fraction of a second carried by the duration is dropped here.
    const int seconds = static_cast<int>(timeOfDay / kTicksPerSecond);
    return {XDateTuple::FromDayOfGregorianCal(dayNumber), XTimeTuple(seconds / 3600, seconds / 60 % 60, seconds % 60)};
}

XDateTuple XTime::ToXDateTuple() const
{
    return XDateTuple::FromDayOfGregorianCal(DayOfGregorianCal());
}

XTimeTuple XTime::ToXTimeTuple() const
{
    // Keeps only the ticks within the day and truncates them to whole seconds.
    const int seconds = static_cast<int>(AdjTime() % kTicksPerDay / kTicksPerSecond);
    return XTimeTuple(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace Bedrock
