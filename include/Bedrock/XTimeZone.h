#ifndef BEDROCK_XTIMEZONE_H
#define BEDROCK_XTIMEZONE_H

#include <Bedrock/XBaseObject.h>
#include <Bedrock/XDomParserNode.h>
#include <Bedrock/XDuration.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>

namespace Bedrock
{

class XTimeZone;

// The zone's XML node (the zone's own ToXML is private to the base library).
BEDROCK_API XIRef<XDomParserNode> XTimeZoneToXML(const XTimeZone& zone);

// A time zone: turns UTC ticks (hnsecs since 0001-01-01 UTC) into the zone's wall-clock
// ticks and back. Offsets are in minutes.
//
// Conversions saturate at the ends of the 64-bit tick range. A wall-clock time that
// occurs twice (the hour repeated when daylight saving ends) is read as the first
// occurrence, in daylight saving time; one that does not occur (the hour skipped when it
// begins) is read with the offset in effect before the change, so it lands that much
// later in the new offset (02:30 becomes 03:30 daylight time).
class BEDROCK_API XTimeZone : public XBaseObject
{
public:
    ~XTimeZone() override;

    virtual bool HasDST() const = 0;
    virtual bool DSTInEffect(int64 ticks) const = 0;
    // The total offset at that instant: UTCToTZ(ticks) - ticks.
    virtual XDuration UTCOffsetAt(int64 ticks) const;
    // The standard offset, without daylight saving.
    virtual int UTCOffset() const = 0;
    // What daylight saving adds to the standard offset (0 for a zone without it).
    virtual int DSTOffset() const = 0;
    virtual int64 UTCToTZ(int64 ticks) const = 0;
    virtual int64 TZToUTC(int64 ticks) const = 0;

private:
    friend XIRef<XDomParserNode> XTimeZoneToXML(const XTimeZone& zone);

    // A node without data, attributes or end tag naming the zone, e.g.
    // <XSimpleTimeZone utcOffset="-300" dstOffset="60"/>, <XLocalTime/>, <XUTC/>.
    virtual XIRef<XDomParserNode> ToXML() const = 0;
};

// A zone with a fixed standard offset and a fixed daylight-saving offset, both in
// minutes.
//
// Daylight saving follows one rule every year (the one of the United States and Canada
// since 2007), and only when the daylight-saving offset is not zero: it begins at 02:00
// standard time on the second Sunday of March and ends at 02:00 daylight time on the
// first Sunday of November.
class X_SPLIT_CLASS XSimpleTimeZone : public XTimeZone
{
public:
    // Throws (typed, XException) for a negative daylight-saving offset, or when the
    // standard or the total offset is beyond 13 hours either way.
    X_SYS XSimpleTimeZone(int utcOffset, int dstOffset);
    X_LIB ~XSimpleTimeZone() override;

    X_LIB bool HasDST() const override;
    X_LIB bool DSTInEffect(int64 ticks) const override;
    X_LIB int UTCOffset() const override;
    X_LIB int DSTOffset() const override;
    X_LIB int64 UTCToTZ(int64 ticks) const override;
    X_LIB int64 TZToUTC(int64 ticks) const override;

private:
    X_LIB XIRef<XDomParserNode> ToXML() const override;

    int _utcOffset;
    int _dstOffset;
};

// The machine's local zone, read through the C library's time zone data (the TZ
// environment variable or the system's setting) at every call, so a change of the
// machine's zone is seen at once. The standard and daylight-saving offsets are those of
// the current year.
class BEDROCK_API XLocalTime : public XTimeZone
{
public:
    static XIRef<XTimeZone> Instance();

    bool HasDST() const override;
    bool DSTInEffect(int64 ticks) const override;
    int UTCOffset() const override;
    int DSTOffset() const override;
    int64 UTCToTZ(int64 ticks) const override;
    int64 TZToUTC(int64 ticks) const override;

private:
    XLocalTime() = default;
    XIRef<XDomParserNode> ToXML() const override;
};

// Coordinated Universal Time: no offset, no daylight saving.
class BEDROCK_API XUTC : public XTimeZone
{
public:
    static XIRef<XTimeZone> Instance();

    bool HasDST() const override;
    bool DSTInEffect(int64 ticks) const override;
    int UTCOffset() const override;
    int DSTOffset() const override;
    int64 UTCToTZ(int64 ticks) const override;
    int64 TZToUTC(int64 ticks) const override;

private:
    XUTC() = default;
    XIRef<XDomParserNode> ToXML() const override;
};

} // namespace Bedrock

#endif
