#ifndef TESTS_SUPPORT_TESTFRAMES_H
#define TESTS_SUPPORT_TESTFRAMES_H

#include "FrameWriter.h"

// Small frames around a user-data block, for tests of what is found inside the block.
namespace TestFrames
{

using FrameWriter::Bytes;

// An H.264 IDR slice unit (four-byte start code, header 0x65, a few slice bytes).
Bytes IdrSlice();
// SEI (user data unregistered: a 16-byte UUID, then `userData`) followed by an IDR slice.
// The block the parser scans is the UUID and `userData`.
Bytes H264WithUserData(const Bytes& userData);
// MPEG-4: a user-data segment holding exactly `userData`, then an intra VOP.
Bytes Mpeg4WithUserData(const Bytes& userData);

} // namespace TestFrames

#endif
