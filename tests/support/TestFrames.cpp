/*
 * Builds minimal H.264 and MPEG-4 frames around a caller's user-data bytes by appending fixed
 * units with FrameWriter.
 */
#include "TestFrames.h"

namespace TestFrames
{

Bytes IdrSlice()
{
    return Bytes{0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0xA0};
}

Bytes H264WithUserData(const Bytes& userData)
{
    Bytes frame = FrameWriter::SeiUserDataUnit(userData);
    FrameWriter::Append(frame, IdrSlice());
    return frame;
}

Bytes Mpeg4WithUserData(const Bytes& userData)
{
    // The 0xB2 user-data start code comes first, so userData follows it directly and ends where
    // the VOP start code begins.
    Bytes frame{0, 0, 1, 0xB2};
    FrameWriter::Append(frame, userData);
    FrameWriter::Append(frame, Bytes{0, 0, 1, 0xB6, 0x10, 0x22, 0x33});
    return frame;
}

} // namespace TestFrames
