#ifndef METASCOPE_TOOL_REPORTTEXT_H
#define METASCOPE_TOOL_REPORTTEXT_H

#include "FrameReport.h"

#include <string>

// The words the outputs use for the library's values, so that the table and the JSON say
// the same thing.
namespace MetaScopeTool
{

// "KEY", "NON_KEY", "SPS", "PPS", "SEI" or "NONE".
const char* FrameTypeName(MEDIA_PARSER::_FRAME_TYPE type);
// "LINE", "FILLED_POLYGON", ...; "RESERVED_4" and the like for the types without a meaning.
const char* PrimitiveTypeName(int type);
// "RED" ... "SILVER"; numbers outside the palette as "COLOR_<n>".
std::string ColorName(int color);
// "NORTH" ... "NORTH_WEST", "NO_DIRECTION"; others as "DIRECTION_<n>".
std::string DirectionName(int direction);
// "none", "unchecked", "verified" or "failed".
const char* SignatureResultName(SignatureResult result);
// 2024-05-01T12:00:00.040000Z: UTC, microseconds as sent (more than six digits when the
// camera sends a value above 999999).
std::string IsoUtc(int64_t seconds, uint32_t microseconds);

} // namespace MetaScopeTool

#endif
