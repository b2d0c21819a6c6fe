// Base-library half of the time zones: UTC, the machine's local zone through the C
// library, the fixed-offset zone's daylight-saving rule, and their XML.
#include <Bedrock/XTime.h>
#include <Bedrock/XTimeZone.h>

#include <chrono>
#include <ctime>
#include <limits>

namespace Bedrock
{

namespace
{

using namespace std::chrono;

constexpr int64 kTicksPerSecond = 10000000LL;
constexpr int64 kTicksPerMinute = 600000000LL;
constexpr int64 kTicksPerHour = 36000000000LL;
constexpr int64 kTicksPerDay = 864000000000LL;
constexpr int64 kMax = std::numeric_limits<int64>::max();
constexpr int64 kMin = std::numeric_limits<int64>::min();

int64 SaturatingAdd(int64 a, int64 b)
{
    if (b > 0 && a > kMax - b)
        return kMax;
    if (b < 0 && a < kMin - b)
        return kMin;
    return a + b;
}

int64 SaturatingSub(int64 a, int64 b)
{
    if (b < 0 && a > kMax + b)
        return kMax;
    if (b > 0 && a < kMin + b)
        return kMin;
    return a - b;
}

// The UTC instant of wall-clock ticks `wall`, for a zone whose total offset at a UTC
// instant is offsetAt(instant). The offsets a day before and a day after are the two
// candidates: a repeated wall time takes the earlier instant, a skipped one the offset
// from before the change.
template <class OffsetAt>
int64 WallToUtc(int64 wall, OffsetAt offsetAt)
{
    const int64 before = offsetAt(SaturatingSub(wall, kTicksPerDay));
    const int64 after = offsetAt(SaturatingAdd(wall, kTicksPerDay));
    const bool beforeFits = offsetAt(SaturatingSub(wall, before)) == before;
    const bool afterFits = offsetAt(SaturatingSub(wall, after)) == after;
    if (beforeFits && afterFits)
        return SaturatingSub(wall, before > after ? before : after);
    return SaturatingSub(wall, afterFits ? after : before);
}

XIRef<XDomParserNode> ZoneNode(const char* tagName, const XHash<XString>& attributes)
{
    return XIRef<XDomParserNode>(new XDomParserNode(tagName, XString(), attributes, false));
}

// Ticks at midnight starting a date.
int64 TicksOf(const sys_days& date)
{
    return (date - sys_days{year{1} / January / 1}).count() * kTicksPerDay;
}

// The Unix second holding `ticks`, rounded down.
int64 UnixSecondOf(int64 ticks)
{
    int64 seconds = ticks / kTicksPerSecond;
    if (ticks % kTicksPerSecond < 0)
        --seconds;
    return seconds - kUnixEpochTicks / kTicksPerSecond;
}

// The local broken-down time of Unix second `t`; false when the C library cannot tell.
bool LocalTime(int64 t, std::tm& out)
{
    if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max())
        return false;
    const auto tt = static_cast<std::time_t>(t);
#if defined(_WIN32)
    _tzset();
    return localtime_s(&out, &tt) == 0;
#else
    tzset(); // localtime_r alone does not see a changed TZ
    return localtime_r(&tt, &out) != nullptr;
#endif
}

// Local minus UTC, in seconds, at Unix second `t` whose local time is `local`.
int64 OffsetSeconds(const std::tm& local, int64 t)
{
    const sys_days date{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                        day{static_cast<unsigned>(local.tm_mday)}};
    const int64 wall =
        date.time_since_epoch().count() * 86400LL + local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    return wall - t;
}

// The local zone's standard offset and daylight-saving addition (seconds) this year,
// from its offsets on January 1 and July 1 (one of them is in winter on either
// hemisphere).
struct LocalRule
{
    int64 standard = 0;
    int64 daylight = 0;
};

LocalRule CurrentLocalRule()
{
    timeval now{};
    win32_gettimeofday(&now, nullptr);
    const year_month_day today{floor<days>(sys_seconds{seconds{now.tv_sec}})};
    struct Probe
    {
        int64 offset = 0;
        bool dst = false;
    } probes[2];
    const sys_days dates[2] = {today.year() / January / 1, today.year() / July / 1};
    for (int i = 0; i < 2; ++i)
    {
        const int64 t = dates[i].time_since_epoch().count() * 86400LL;
        std::tm local{};
        if (LocalTime(t, local))
            probes[i] = {OffsetSeconds(local, t), local.tm_isdst > 0};
    }
    LocalRule rule;
    const Probe& standard = probes[0].dst && !probes[1].dst ? probes[1] : probes[0];
    const Probe& other = &standard == &probes[0] ? probes[1] : probes[0];
    rule.standard = standard.offset;
    if (other.dst && !standard.dst)
        rule.daylight = other.offset - standard.offset;
    return rule;
}

} // namespace

// XTimeZone

XTimeZone::~XTimeZone() = default;

XDuration XTimeZone::UTCOffsetAt(int64 ticks) const
{
    return XDuration(HNSECS, XTimeArith::Sub(UTCToTZ(ticks), ticks));
}

XIRef<XDomParserNode> XTimeZoneToXML(const XTimeZone& zone)
{
    return zone.ToXML();
}

// XSimpleTimeZone

XSimpleTimeZone::~XSimpleTimeZone() = default;

bool XSimpleTimeZone::HasDST() const
{
    return _dstOffset != 0;
}

bool XSimpleTimeZone::DSTInEffect(int64 ticks) const
{
    if (_dstOffset == 0)
        return false;
    // The rule's times are standard time: read the instant that way.
    const int64 standard = SaturatingAdd(ticks, _utcOffset * kTicksPerMinute);
    const year y{XDateTuple::FromDayOfGregorianCal(XDateTuple::DayOfGregorianCal(standard)).Year()};
    const int64 begins = TicksOf(sys_days{y / March / Sunday[2]}) + 2 * kTicksPerHour;
    const int64 ends = TicksOf(sys_days{y / November / Sunday[1]}) + 2 * kTicksPerHour - _dstOffset * kTicksPerMinute;
    return standard >= begins && standard < ends;
}

int XSimpleTimeZone::UTCOffset() const
{
    return _utcOffset;
}

int XSimpleTimeZone::DSTOffset() const
{
    return _dstOffset;
}

int64 XSimpleTimeZone::UTCToTZ(int64 ticks) const
{
    const int minutes = _utcOffset + (DSTInEffect(ticks) ? _dstOffset : 0);
    return SaturatingAdd(ticks, minutes * kTicksPerMinute);
}

int64 XSimpleTimeZone::TZToUTC(int64 ticks) const
{
    return WallToUtc(ticks, [this](int64 utc) { return SaturatingSub(UTCToTZ(utc), utc); });
}

XIRef<XDomParserNode> XSimpleTimeZone::ToXML() const
{
    XHash<XString> attributes;
    attributes.Add("utcOffset", XString::Format("%d", _utcOffset));
    attributes.Add("dstOffset", XString::Format("%d", _dstOffset));
    return ZoneNode("XSimpleTimeZone", attributes);
}

// XLocalTime

XIRef<XTimeZone> XLocalTime::Instance()
{
    static const XIRef<XTimeZone> instance(new XLocalTime());
    return instance;
}

bool XLocalTime::HasDST() const
{
    return CurrentLocalRule().daylight != 0;
}

bool XLocalTime::DSTInEffect(int64 ticks) const
{
    std::tm local{};
    return LocalTime(UnixSecondOf(ticks), local) && local.tm_isdst > 0;
}

int XLocalTime::UTCOffset() const
{
    return static_cast<int>(CurrentLocalRule().standard / 60);
}

int XLocalTime::DSTOffset() const
{
    return static_cast<int>(CurrentLocalRule().daylight / 60);
}

int64 XLocalTime::UTCToTZ(int64 ticks) const
{
    const int64 t = UnixSecondOf(ticks);
    std::tm local{};
    const int64 offset = LocalTime(t, local) ? OffsetSeconds(local, t) : CurrentLocalRule().standard;
    return SaturatingAdd(ticks, offset * kTicksPerSecond);
}

int64 XLocalTime::TZToUTC(int64 ticks) const
{
    return WallToUtc(ticks, [this](int64 utc) { return SaturatingSub(UTCToTZ(utc), utc); });
}

XIRef<XDomParserNode> XLocalTime::ToXML() const
{
    return ZoneNode("XLocalTime", XHash<XString>());
}

// XUTC

XIRef<XTimeZone> XUTC::Instance()
{
    static const XIRef<XTimeZone> instance(new XUTC());
    return instance;
}

bool XUTC::HasDST() const
{
    return false;
}

bool XUTC::DSTInEffect(int64) const
{
    return false;
}

int XUTC::UTCOffset() const
{
    return 0;
}

int XUTC::DSTOffset() const
{
    return 0;
}

int64 XUTC::UTCToTZ(int64 ticks) const
{
    return ticks;
}

int64 XUTC::TZToUTC(int64 ticks) const
{
    return ticks;
}

XIRef<XDomParserNode> XUTC::ToXML() const
{
    return ZoneNode("XUTC", XHash<XString>());
}

} // namespace Bedrock
