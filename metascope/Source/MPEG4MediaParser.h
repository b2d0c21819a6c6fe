#ifndef METASCOPE_MPEG4MEDIAPARSER_H
#define METASCOPE_MPEG4MEDIAPARSER_H

#include <MetaScope/MediaInfo.h>

#include <cstddef>

namespace MEDIA_PARSER
{

// Reads one MPEG-4 Part 2 frame (a run of start-code segments) into a MediaInfo.
// The frame is not copied: it must outlive the parser and the segments it reports.
class MPEG4MediaParser
{
public:
    MPEG4MediaParser(const unsigned char* frame, size_t length);

    // True when any start code in the frame carries a video object layer, visual object
    // sequence, user data, visual object or VOP value.
    bool IsMPEG4();

    // Describes the frame into `out`. Fails (false, `out` untouched) only when the frame
    // is empty or not MPEG-4.
    bool Parse(MediaInfo& out);

private:
    void ReadVOLHeader(const unsigned char* value, const unsigned char* vosStart, MPEG4Info& info) const;

    const unsigned char* _frame;
    size_t _frameLength;
};

} // namespace MEDIA_PARSER

#endif
