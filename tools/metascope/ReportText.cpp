/*
 * Turns the parser's enums and numeric codes into the fixed text names that the writers print.
 * Values outside the known range get a fallback name instead of an error; for colours and
 * directions the fallback keeps the number. IsoUtc formats a timestamp from the seconds and
 * microseconds that come with a frame.
 */
#include "ReportText.h"

#include <chrono>
#include <cstdio>

namespace MetaScopeTool
{

using MetaScope::DrawingPrimitive;

const char* FrameTypeName(MEDIA_PARSER::_FRAME_TYPE type)
{
    switch (type)
    {
    case MEDIA_PARSER::FRAME_TYPE_KEY:
        return "KEY";
    case MEDIA_PARSER::FRAME_TYPE_NON_KEY:
        return "NON_KEY";
    case MEDIA_PARSER::FRAME_TYPE_SPS:
        return "SPS";
    case MEDIA_PARSER::FRAME_TYPE_PPS:
        return "PPS";
    case MEDIA_PARSER::FRAME_TYPE_SEI:
        return "SEI";
    default:
        return "NONE";
    }
}

const char* PrimitiveTypeName(int type)
{
    static const char* const kNames[] = {"RESERVED_0", "LINE", "POLYGON", "FILLED_POLYGON", "RESERVED_4",
                                         "RESERVED_5", "TEXT", "TRACK",   "ARROW",          "RESERVED_9"};
    // The table is indexed directly by the type value, so its order must match the primitive type
    // numbers; anything outside 0 to 9 is "UNKNOWN".
    return type >= 0 && type < 10 ? kNames[type] : "UNKNOWN";
}

std::string ColorName(int color)
{
    static const char* const kNames[] = {"RED",        "BLUE",   "GREEN", "MAGENTA", "ORANGE", "CYAN",
                                         "DARK_GREEN", "MAROON", "NAVY",  "OLIVE",   "PURPLE", "GREY",
                                         "TEAL",       "BLACK",  "WHITE", "SILVER"};
    if (color >= 0 && color < 16)
        return kNames[color];
    // Unlisted colours keep their number, so 20 gives "COLOR_20".
    return "COLOR_" + std::to_string(color);
}

std::string DirectionName(int direction)
{
    static const char* const kNames[] = {"NORTH",      "NORTH_EAST", "EAST",       "SOUTH_EAST",  "SOUTH",
                                         "SOUTH_WEST", "WEST",       "NORTH_WEST", "NO_DIRECTION"};
    // The upper bound is DrawingPrimitive::NO_DIRECTION, and the table's last entry is the name
    // for that value.
    if (direction >= 0 && direction <= DrawingPrimitive::NO_DIRECTION)
        return kNames[direction];
    return "DIRECTION_" + std::to_string(direction);
}

const char* SignatureResultName(SignatureResult result)
{
    switch (result)
    {
    case SignatureResult::Unchecked:
        return "unchecked";
    case SignatureResult::Verified:
        return "verified";
    case SignatureResult::Failed:
        return "failed";
    default:
        return "none";
    }
}

std::string IsoUtc(int64_t seconds, uint32_t microseconds)
{
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds(seconds)};
    // floor (not truncation) puts times before 1970 on the right day: -1 seconds gives day -1 and
    // a time of day of 86399 seconds, printed as 1969-12-31T23:59:59Z.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    std::string out(text);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06u", microseconds);
    // The fraction goes just before the trailing Z, so 5 microseconds gives ...T23:59:59.000005Z.
    out.insert(out.size() - 1, fraction);
    return out;
}

} // namespace MetaScopeTool
