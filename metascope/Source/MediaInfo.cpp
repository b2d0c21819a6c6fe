#include <MetaScope/MediaInfo.h>

namespace MEDIA_PARSER
{

// Out of line so the exported class has one definition of its special members.
MediaInfo::MediaInfo() = default;
MediaInfo::MediaInfo(const MediaInfo& other) = default;
MediaInfo& MediaInfo::operator=(const MediaInfo& other) = default;
MediaInfo::MediaInfo(MediaInfo&& other) noexcept = default;
MediaInfo& MediaInfo::operator=(MediaInfo&& other) noexcept = default;
MediaInfo::~MediaInfo() = default;

H264Info::H264Info() = default;
H264Info::~H264Info() = default;

} // namespace MEDIA_PARSER
