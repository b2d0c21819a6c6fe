#ifndef BEDROCK_XDURATION_H
#define BEDROCK_XDURATION_H

#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>

namespace Bedrock
{

// All time arithmetic counts hnsecs: units of 100 nanoseconds in a signed 64-bit integer.
using int64 = long long;

enum TimeUnits
{
    NSECS = 0, // 100 of them make one hnsec; only convert() and XDuration::Total accept it
    HNSECS = 1,
    USECS = 2,
    MSECS = 3,
    SECONDS = 4,
    MINUTES = 5,
    HOURS = 6,
    DAYS = 7,
    WEEKS = 8
};

// Arithmetic that leaves the 64-bit range wraps around (two's complement) instead of
// being undefined: the callers never check for overflow, and a wrapped value is at least
// the same on every compiler and sanitizer.
namespace XTimeArith
{

inline int64 Add(int64 a, int64 b)
{
    return static_cast<int64>(static_cast<unsigned long long>(a) + static_cast<unsigned long long>(b));
}

inline int64 Sub(int64 a, int64 b)
{
    return static_cast<int64>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}

inline int64 Mul(int64 a, int64 b)
{
    return static_cast<int64>(static_cast<unsigned long long>(a) * static_cast<unsigned long long>(b));
}

inline int64 Neg(int64 a)
{
    return Sub(0, a);
}

// Truncates toward zero; the one quotient that does not fit (smallest value by -1) wraps.
inline int64 Div(int64 a, int64 b)
{
    return b == -1 ? Neg(a) : a / b;
}

} // namespace XTimeArith

// hnsecs in one unit; `units` must be HNSECS..WEEKS.
inline int64 hnsecsPer(TimeUnits units)
{
    X_ASSERT(units >= HNSECS && units <= WEEKS);
    static constexpr int64 kPer[] = {
        0, 1, 10, 10000, 10000000, 600000000LL, 36000000000LL, 864000000000LL, 6048000000000LL};
    return kPer[units];
}

// `value` counted in `from`, expressed in `to`: multiply first, then divide, truncating
// toward zero. Nanoseconds go through hnsecs (100 to one).
inline int64 convert(TimeUnits from, TimeUnits to, int64 value)
{
    X_ASSERT(from >= NSECS && from <= WEEKS);
    X_ASSERT(to >= NSECS && to <= WEEKS);
    if (from == NSECS)
    {
        if (to == NSECS)
            return value;
        value /= 100;
        from = HNSECS;
    }
    if (to == NSECS)
        return XTimeArith::Mul(convert(from, HNSECS, value), 100);
    return XTimeArith::Mul(hnsecsPer(from), value) / hnsecsPer(to);
}

// The whole units in `hnsecs` (toward zero; `units` HNSECS..WEEKS).
inline int64 getUnitsFromHNSecs(TimeUnits units, int64 hnsecs)
{
    return convert(HNSECS, units, hnsecs);
}

// What is left of `hnsecs` after taking out its whole units; it has the sign of `hnsecs`.
inline int64 removeUnitsFromHNSecs(TimeUnits units, int64 hnsecs)
{
    return hnsecs - convert(units, HNSECS, convert(HNSECS, units, hnsecs));
}

// The whole units of `hnsecs`; leaves the remainder in `hnsecs`.
inline int64 splitUnitsFromHNSecs(TimeUnits units, int64& hnsecs)
{
    const int64 whole = getUnitsFromHNSecs(units, hnsecs);
    hnsecs = removeUnitsFromHNSecs(units, hnsecs);
    return whole;
}

// The fraction of a second: a count of hnsecs in -9999999..9999999.
//
// Arguments are range-checked on their full 64-bit value after the conversion to
// hnsecs, so an argument beyond the 32-bit range is refused rather than accepted with a
// wrapped count. A refused set keeps the old count.
class METASCOPE_API XFracSec
{
public:
    // Throws (typed, XException) when `value` in `units` is not a valid fraction.
    XFracSec(TimeUnits units, int64 value);
    XFracSec(const XFracSec&) = default;
    XFracSec& operator=(const XFracSec&) = default;
    virtual ~XFracSec() = default;

    static XFracSec Zero() { return XFracSec(0); }

    int HNSecs() const { return _hnsecs; }
    int USecs() const { return _hnsecs / 10; }
    int MSecs() const { return _hnsecs / 10000; }
    int64 NSecs() const { return static_cast<int64>(_hnsecs) * 100; }

    void HNSecs(int hnsecs);
    void USecs(int usecs);
    void MSecs(int msecs);
    // Truncates toward zero to whole hnsecs.
    void NSecs(int64 nsecs);

    bool IsNegative() const { return _hnsecs < 0; }
    XFracSec operator-() const { return XFracSec(-_hnsecs); }

    bool operator==(const XFracSec& other) const { return _hnsecs == other._hnsecs; }
    bool operator!=(const XFracSec& other) const { return _hnsecs != other._hnsecs; }
    bool operator<(const XFracSec& other) const { return _hnsecs < other._hnsecs; }
    bool operator<=(const XFracSec& other) const { return _hnsecs <= other._hnsecs; }
    bool operator>(const XFracSec& other) const { return _hnsecs > other._hnsecs; }
    bool operator>=(const XFracSec& other) const { return _hnsecs >= other._hnsecs; }

private:
    friend class XDuration;
    friend class XTime;

    // For counts known to be valid; anything else fails a logged assertion.
    explicit XFracSec(int hnsecs) : _hnsecs(hnsecs) { X_ASSERT(IsValid(hnsecs)); }

    // Below one second in magnitude.
    static bool IsValid(int64 hnsecs) { return hnsecs > -10000000 && hnsecs < 10000000; }

    int _hnsecs;
};

// A signed span of time in hnsecs, any value.
class XDuration
{
public:
    XDuration() : _hnsecs(0) {}
    // No range check: the count is convert(units, HNSECS, value).
    XDuration(TimeUnits units, int64 value) : _hnsecs(convert(units, HNSECS, value)) {}
    XDuration(const XDuration&) = default;
    XDuration& operator=(const XDuration&) = default;
    virtual ~XDuration() = default;

    static XDuration Zero() { return XDuration(); }

    bool operator==(const XDuration& other) const { return _hnsecs == other._hnsecs; }
    bool operator!=(const XDuration& other) const { return _hnsecs != other._hnsecs; }
    bool operator<(const XDuration& other) const { return _hnsecs < other._hnsecs; }
    bool operator<=(const XDuration& other) const { return _hnsecs <= other._hnsecs; }
    bool operator>(const XDuration& other) const { return _hnsecs > other._hnsecs; }
    bool operator>=(const XDuration& other) const { return _hnsecs >= other._hnsecs; }

    XDuration operator+(const XDuration& other) const { return Of(XTimeArith::Add(_hnsecs, other._hnsecs)); }
    XDuration operator-(const XDuration& other) const { return Of(XTimeArith::Sub(_hnsecs, other._hnsecs)); }
    XDuration operator*(int64 factor) const { return Of(XTimeArith::Mul(_hnsecs, factor)); }
    // Truncates toward zero; the divisor must not be zero.
    XDuration operator/(int64 divisor) const
    {
        X_ASSERT(divisor != 0);
        return Of(XTimeArith::Div(_hnsecs, divisor));
    }
    int64 operator/(const XDuration& divisor) const
    {
        X_ASSERT(divisor._hnsecs != 0);
        return XTimeArith::Div(_hnsecs, divisor._hnsecs);
    }
    XDuration operator-() const { return Of(XTimeArith::Neg(_hnsecs)); }

    // These return the new value, not a reference.
    XDuration operator+=(const XDuration& other) { return *this = *this + other; }
    XDuration operator-=(const XDuration& other) { return *this = *this - other; }
    XDuration operator*=(int64 factor) { return *this = *this * factor; }
    XDuration operator/=(int64 divisor) { return *this = *this / divisor; }

    // The whole duration in `units` (NSECS allowed).
    int64 Total(TimeUnits units) const { return convert(HNSECS, units, _hnsecs); }

    // The component in `units`, SECONDS..WEEKS: whole weeks, or the whole units left
    // once the next larger unit is taken out (90061 s: 1 day, 1 hour, 1 minute, 1 second).
    int64 Get(TimeUnits units) const
    {
        X_ASSERT(units >= SECONDS && units <= WEEKS);
        if (units == WEEKS)
            return getUnitsFromHNSecs(WEEKS, _hnsecs);
        const TimeUnits larger = static_cast<TimeUnits>(units + 1);
        return getUnitsFromHNSecs(units, removeUnitsFromHNSecs(larger, _hnsecs));
    }

    // The sub-second part, with the sign of the duration.
    XFracSec FracSec() const { return XFracSec(static_cast<int>(removeUnitsFromHNSecs(SECONDS, _hnsecs))); }

    bool IsNegative() const { return _hnsecs < 0; }

private:
    static XDuration Of(int64 hnsecs) { return XDuration(HNSECS, hnsecs); }

    int64 _hnsecs;
};

} // namespace Bedrock

#endif
