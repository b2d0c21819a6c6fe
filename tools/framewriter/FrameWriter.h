#ifndef FRAMEWRITER_FRAMEWRITER_H
#define FRAMEWRITER_FRAMEWRITER_H

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace FrameWriter
{

using Bytes = std::vector<unsigned char>;
using ByteView = std::span<const unsigned char>;

class RsaKey;

void AppendBE16(Bytes& out, uint16_t value);
void AppendBE32(Bytes& out, uint32_t value);
void Append(Bytes& out, ByteView bytes);
void Append(Bytes& out, const std::string& text);

// Section ids of the metadata container.
enum : uint32_t
{
    kTimestampSection = 640,
    kMotionSection = 760,
    kDrawingSection = 1460,
};

struct Section
{
    uint32_t id;
    Bytes payload;
};

// Timestamp payload: seconds and microseconds since 1970 (UTC), two offsets in minutes.
Bytes TimestampPayload(uint32_t seconds, uint32_t micros, int16_t offsetMinutesA, int16_t offsetMinutesB);
// Motion payload: columns, rows, then one bit per cell, row-major, lowest bit first.
Bytes MotionPayload(uint8_t columns, uint8_t rows, const std::vector<bool>& cells);

// One drawing primitive as cameras send it: type, object id, points (x, y in the
// normalised space where 10000 is the full width or height), draw colour, then the
// type's tail (fill colour, text length and text, object type or direction).
struct Primitive
{
    uint8_t type;
    uint8_t objectId;
    std::vector<std::pair<int16_t, int16_t>> points;
    uint8_t color;
    Bytes tail;
};

enum PrimitiveType : uint8_t
{
    kLine = 1,
    kPolygon = 2,
    kFilledPolygon = 3,
    kText = 6,
    kTrack = 7,
    kArrow = 8,
};

Primitive Line(uint8_t objectId, std::pair<int16_t, int16_t> from, std::pair<int16_t, int16_t> to, uint8_t color);
Primitive Polygon(uint8_t objectId, std::vector<std::pair<int16_t, int16_t>> points, uint8_t color);
Primitive FilledPolygon(uint8_t objectId, std::vector<std::pair<int16_t, int16_t>> points, uint8_t color, uint8_t fill);
Primitive Text(uint8_t objectId, std::pair<int16_t, int16_t> at, const std::string& text, uint8_t color);
// A tracked object's box, given by two opposite corners.
Primitive Track(uint8_t objectId, std::pair<int16_t, int16_t> corner, std::pair<int16_t, int16_t> opposite,
                uint8_t color, uint8_t objectType);
Primitive Arrow(uint8_t objectId, std::pair<int16_t, int16_t> at, uint8_t direction, uint8_t color);
Bytes DrawingPayload(const std::vector<Primitive>& primitives);

// Zero-run escaping: every run of zero bytes becomes 00 k (k from 1 to 255, longer runs
// split), so the escaped body never holds two zero bytes in a row.
Bytes EscapeZeroRuns(ByteView body);
// The "VMTO" container: tag, escaped length + 512 (big-endian), escaped records.
Bytes Container(const std::vector<Section>& sections);
// The security text cameras write: {UUID=..;HASH=<name>;SIG=<base64>;ENC=NONE;}
std::string SecurityText(const std::string& hashName, const std::string& signatureBase64);
// The "VMTA" section: tag, six reserved bytes, id 650, text length, text.
Bytes SecuritySection(const std::string& text);

// H.264 emulation prevention: 00 00 followed by 00..03 gets an 03 in between.
Bytes AddEmulationPrevention(ByteView rbsp);
// A complete SEI NAL unit (four-byte start code included) holding one user-data
// unregistered message: a 16-byte UUID followed by `userData`.
Bytes SeiUserDataUnit(ByteView userData);

// One unit of a frame as found by start codes: `start` is the first byte of the start
// code, `data` the first byte after it, `end` one past the unit.
struct Unit
{
    size_t start;
    size_t data;
    size_t end;
};
// Units of an H.264 byte stream or MPEG-4 frame, split at 00 00 01 (a preceding zero
// byte belongs to the start code).
std::vector<Unit> SplitUnits(ByteView frame);

// Digest of the concatenated ranges by its camera name ("MD5", "SHA1", "RMD160",
// "SHA256", "CRC32"). Throws std::invalid_argument for any other name.
Bytes DigestOf(const std::string& hashName, const std::vector<ByteView>& ranges);

// Where an MPEG-4 signature starts: at the first VOP (the picture) or at the frame start.
enum class Mpeg4SignedFrom
{
    Picture,
    FrameStart,
};

// An H.264 access unit with metadata inserted as an SEI unit before its first slice,
// signed with `key` when it is not null (the SEI then carries the security section too).
Bytes BuildH264Frame(ByteView accessUnit, const std::vector<Section>& sections, const RsaKey* key,
                     const std::string& hashName);

// An MPEG-4 frame with a user-data segment holding the container after the headers and
// before the first VOP, and, when `key` is not null, a final user-data segment holding the
// signed security section.
Bytes BuildMpeg4Frame(ByteView frame, const std::vector<Section>& sections, const RsaKey* key,
                      const std::string& hashName, Mpeg4SignedFrom signedFrom = Mpeg4SignedFrom::FrameStart);

std::string Base64(ByteView bytes);

} // namespace FrameWriter

#endif
