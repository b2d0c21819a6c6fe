/*
 * Builds camera-style metadata into compressed video frames. Payload builders turn timestamps,
 * motion grids and drawing primitives into section bytes, and Container wraps the sections in a
 * zero-run-escaped "VMTO" block. The frame builders then place that block in an H.264 SEI unit or
 * an MPEG-4 user-data segment ahead of the first picture. When a key is given, BuildSigned runs
 * the frame builder twice, hashing the signed byte ranges with DigestOf and putting the raw RSA
 * signature from RsaKey into a "VMTA" security section. SplitUnits finds the start codes both
 * builders rely on, and Base64 encodes signatures and key files.
 */
#include "FrameWriter.h"
#include "RsaKey.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace FrameWriter
{

namespace
{

// The 16-byte UUID written ahead of the user data in every SEI message built here.
constexpr unsigned char kUserDataUuid[16] = {0x6d, 0x65, 0x74, 0x61, 0x73, 0x63, 0x6f, 0x70,
                                             0x65, 0x2d, 0x75, 0x73, 0x65, 0x72, 0x64, 0x61};

// Returns the offset of the first four-byte match of `tag` at or after `from`; only the first four
// characters of `tag` are compared. Throws std::logic_error when there is no match, which the
// signing code treats as a frame it built wrongly.
size_t FindTag(ByteView bytes, size_t from, const char* tag)
{
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if (std::equal(tag, tag + 4, bytes.begin() + static_cast<std::ptrdiff_t>(i)))
            return i;
    throw std::logic_error(std::string("tag not found: ") + tag);
}

// A view of the half-open range [begin, end); `end` must not be below `begin`.
ByteView Slice(ByteView bytes, size_t begin, size_t end)
{
    return bytes.subspan(begin, end - begin);
}

// All-zero bytes as long as the stored modulus, so the Base64 has the length of a real signature
// and the draft frame lays out its bytes like the final one.
std::string PlaceholderSignature(const RsaKey& key)
{
    return Base64(Bytes(key.Modulus().size(), 0));
}

// Builds the unit twice: once with a placeholder signature of the final length to learn
// the signed bytes, then with the real signature. The signed bytes never include the
// signature itself, so both builds agree on them.
template <class Build, class SignedRanges>
Bytes BuildSigned(const RsaKey& key, const std::string& hashName, Build build, SignedRanges signedRanges)
{
    const Bytes draft = build(PlaceholderSignature(key));
    const Bytes digest = DigestOf(hashName, signedRanges(draft));
    const Bytes signedFrame = build(Base64(key.Sign(digest)));
    // A second digest over the final frame confirms the ranges did not shift; any difference
    // throws rather than returning a frame whose signature covers other bytes.
    if (DigestOf(hashName, signedRanges(signedFrame)) != digest)
        throw std::logic_error("signed bytes moved when the signature was filled in");
    return signedFrame;
}

} // namespace

// Most significant byte first: 0x1234 appends 12 34.
void AppendBE16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Two big-endian halves, high half first: 0x00010203 appends 00 01 02 03.
void AppendBE32(Bytes& out, uint32_t value)
{
    AppendBE16(out, static_cast<uint16_t>(value >> 16));
    AppendBE16(out, static_cast<uint16_t>(value));
}

void Append(Bytes& out, ByteView bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void Append(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Twelve bytes: seconds and microseconds as big-endian 32-bit values, then each offset as its
// 16-bit two's complement, so -60 becomes FF C4.
Bytes TimestampPayload(uint32_t seconds, uint32_t micros, int16_t offsetMinutesA, int16_t offsetMinutesB)
{
    Bytes out;
    AppendBE32(out, seconds);
    AppendBE32(out, micros);
    AppendBE16(out, static_cast<uint16_t>(offsetMinutesA));
    AppendBE16(out, static_cast<uint16_t>(offsetMinutesB));
    return out;
}

// Two header bytes, then ceil(columns*rows/8) bytes of cell bits; a 16 by 12 grid gives 192 cells
// and 26 bytes.
Bytes MotionPayload(uint8_t columns, uint8_t rows, const std::vector<bool>& cells)
{
    const size_t count = size_t(columns) * rows;
    Bytes out(2 + (count + 7) / 8, 0);
    out[0] = columns;
    out[1] = rows;
    // Cells past the grid are ignored, and cells missing from a short vector stay off. Cell k sets
    // bit k%8 of data byte k/8, so cell 9 is bit 1 of the second data byte.
    for (size_t k = 0; k < count && k < cells.size(); ++k)
        if (cells[k])
            out[2 + k / 8] |= static_cast<unsigned char>(1u << (k % 8));
    return out;
}

Primitive Line(uint8_t objectId, std::pair<int16_t, int16_t> from, std::pair<int16_t, int16_t> to, uint8_t color)
{
    return Primitive{kLine, objectId, {from, to}, color, {}};
}

Primitive Polygon(uint8_t objectId, std::vector<std::pair<int16_t, int16_t>> points, uint8_t color)
{
    return Primitive{kPolygon, objectId, std::move(points), color, {}};
}

Primitive FilledPolygon(uint8_t objectId, std::vector<std::pair<int16_t, int16_t>> points, uint8_t color, uint8_t fill)
{
    return Primitive{kFilledPolygon, objectId, std::move(points), color, {fill}};
}

// The tail is a length byte followed by the text; texts over 255 bytes throw because the length
// must fit that byte.
Primitive Text(uint8_t objectId, std::pair<int16_t, int16_t> at, const std::string& text, uint8_t color)
{
    if (text.size() > 255)
        throw std::length_error("drawing text longer than 255 bytes");
    Bytes tail{static_cast<unsigned char>(text.size())};
    Append(tail, text);
    return Primitive{kText, objectId, {at}, color, tail};
}

Primitive Track(uint8_t objectId, std::pair<int16_t, int16_t> corner, std::pair<int16_t, int16_t> opposite,
                uint8_t color, uint8_t objectType)
{
    return Primitive{kTrack, objectId, {corner, opposite}, color, {objectType}};
}

Primitive Arrow(uint8_t objectId, std::pair<int16_t, int16_t> at, uint8_t direction, uint8_t color)
{
    return Primitive{kArrow, objectId, {at}, color, {direction}};
}

// Each primitive is written as type, object id, point count, each point as big-endian x then y,
// the draw colour and the tail, so a line takes 3 + 8 + 1 = 12 bytes. More than 255 points throws
// because the count is one byte.
Bytes DrawingPayload(const std::vector<Primitive>& primitives)
{
    Bytes out;
    for (const Primitive& p : primitives)
    {
        if (p.points.size() > 255)
            throw std::length_error("a primitive holds at most 255 points");
        out.push_back(p.type);
        out.push_back(p.objectId);
        out.push_back(static_cast<unsigned char>(p.points.size()));
        for (const auto& [x, y] : p.points)
        {
            AppendBE16(out, static_cast<uint16_t>(x));
            AppendBE16(out, static_cast<uint16_t>(y));
        }
        out.push_back(p.color);
        Append(out, p.tail);
    }
    return out;
}

Bytes EscapeZeroRuns(ByteView body)
{
    Bytes out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size();)
    {
        if (body[i] != 0)
        {
            out.push_back(body[i++]);
            continue;
        }
        // A zero run becomes 00 and its length, capped at 255 per pair: 01 00 00 00 02 becomes 01
        // 00 03 02, and 300 zeros become 00 FF 00 2D.
        size_t run = 0;
        while (i < body.size() && body[i] == 0 && run < 255)
            ++run, ++i;
        out.push_back(0);
        out.push_back(static_cast<unsigned char>(run));
    }
    return out;
}

// Each record is its id and payload length as big-endian 32-bit values, then the payload. The
// whole body is escaped before its length is measured; the escaped size must fit 65535, and the
// length field stores that size plus 512 as given.
Bytes Container(const std::vector<Section>& sections)
{
    Bytes body;
    for (const Section& s : sections)
    {
        AppendBE32(body, s.id);
        AppendBE32(body, static_cast<uint32_t>(s.payload.size()));
        Append(body, s.payload);
    }
    const Bytes escaped = EscapeZeroRuns(body);
    if (escaped.size() > 65535)
        throw std::length_error("metadata container body exceeds 65535 bytes");
    Bytes out{'V', 'M', 'T', 'O'};
    AppendBE32(out, static_cast<uint32_t>(escaped.size() + 512));
    Append(out, escaped);
    return out;
}

std::string SecurityText(const std::string& hashName, const std::string& signatureBase64)
{
    return "{UUID=6d657461-7363-6f70-652d-757365726461;HASH=" + hashName + ";SIG=" + signatureBase64 + ";ENC=NONE;}";
}

Bytes SecuritySection(const std::string& text)
{
    // The length is checked against 32767 before being stored in 16 bits; 650 goes ahead of it as
    // a big-endian 16-bit value.
    if (text.size() > 32767)
        throw std::length_error("security text too long");
    // The six reserved bytes: a version byte and zeros. They never form 00 00 01.
    Bytes out{'V', 'M', 'T', 'A', 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    AppendBE16(out, 650);
    AppendBE16(out, static_cast<uint16_t>(text.size()));
    Append(out, text);
    return out;
}

// `zeros` counts the zero input bytes just written, and an inserted 03 resets it. So 00 00 00 00
// becomes 00 00 03 00 00, and 00 00 01 becomes 00 00 03 01.
Bytes AddEmulationPrevention(ByteView rbsp)
{
    Bytes out;
    out.reserve(rbsp.size() + rbsp.size() / 64);
    int zeros = 0;
    for (const unsigned char b : rbsp)
    {
        if (zeros >= 2 && b <= 3)
        {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

Bytes SeiUserDataUnit(ByteView userData)
{
    Bytes rbsp{5}; // payload type: user data unregistered
    // The payload size counts the UUID and the user data and is written as FF bytes followed by
    // the remainder: 16 + 300 = 316 gives FF 3D, and exactly 255 gives FF 00.
    size_t size = sizeof kUserDataUuid + userData.size();
    for (; size >= 255; size -= 255)
        rbsp.push_back(255);
    rbsp.push_back(static_cast<unsigned char>(size));
    Append(rbsp, ByteView(kUserDataUuid, sizeof kUserDataUuid));
    Append(rbsp, userData);
    rbsp.push_back(0x80); // rbsp trailing bits
    // A four-byte start code and header byte 06 (NAL unit type 6, SEI) go in front unescaped;
    // emulation prevention covers only the bytes after them.
    Bytes out{0, 0, 0, 1, 0x06};
    Append(out, AddEmulationPrevention(rbsp));
    return out;
}

// Scans for 00 00 01 and closes the previous unit at each new start, so the last unit runs to the
// end of the frame. For 00 00 00 01 67 the match is found at offset 1, giving start 0 and data 4.
// Bytes before the first start code belong to no unit.
std::vector<Unit> SplitUnits(ByteView frame)
{
    std::vector<Unit> units;
    const size_t n = frame.size();
    for (size_t i = 0; i + 3 <= n; ++i)
    {
        if (frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 1)
            continue;
        const size_t start = i > 0 && frame[i - 1] == 0 ? i - 1 : i;
        if (!units.empty())
            units.back().end = start;
        units.push_back(Unit{start, i + 3, n});
        // Skips past the matched 00 00 01 so its bytes are not scanned again.
        i += 2;
    }
    return units;
}

Bytes DigestOf(const std::string& hashName, const std::vector<ByteView>& ranges)
{
    static const struct
    {
        const char* name;
        int algorithm;
    } kNames[] = {{"MD5", GCRY_MD_MD5},
                  {"SHA1", GCRY_MD_SHA1},
                  {"RMD160", GCRY_MD_RMD160},
                  {"SHA256", GCRY_MD_SHA256},
                  {"CRC32", GCRY_MD_CRC32}};
    // Zero means no match; the libgcrypt algorithm ids listed are all non-zero.
    int algorithm = 0;
    for (const auto& entry : kNames)
        if (hashName == entry.name)
            algorithm = entry.algorithm;
    if (!algorithm)
        throw std::invalid_argument("unknown digest name: " + hashName);
    // libgcrypt must be initialised before the first digest handle is opened.
    RsaKey::InitialiseGcrypt();
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, algorithm, 0) != 0)
        throw std::runtime_error("gcry_md_open failed for " + hashName);
    for (ByteView r : ranges)
        gcry_md_write(handle, r.data(), r.size());
    // gcry_md_read returns a buffer owned by the handle, so the digest is copied out before
    // gcry_md_close frees it.
    const unsigned char* digest = gcry_md_read(handle, algorithm);
    Bytes out(digest, digest + gcry_md_get_algo_dlen(algorithm));
    gcry_md_close(handle);
    return out;
}

Bytes BuildH264Frame(ByteView accessUnit, const std::vector<Section>& sections, const RsaKey* key,
                     const std::string& hashName)
{
    const std::vector<Unit> units = SplitUnits(accessUnit);
    // The first unit whose header byte has a NAL unit type from 1 to 5 (a coded slice) marks where
    // the pictures begin.
    const auto firstSlice = std::find_if(units.begin(), units.end(),
                                         [&](const Unit& u)
                                         {
                                             const unsigned type = accessUnit[u.data] & 0x1F;
                                             return type >= 1 && type <= 5;
                                         });
    if (firstSlice == units.end())
        throw std::invalid_argument("access unit holds no slice");
    // `head` keeps everything before the slice's start code, including a leading zero byte, and
    // `pictures` starts at that start code; the SEI goes between them.
    const ByteView head = accessUnit.first(firstSlice->start);
    const ByteView pictures = accessUnit.subspan(firstSlice->start);
    // 3 or 4, the length of the slice's start code, so the signed range can begin at the slice's
    // header byte.
    const size_t sliceStartCode = firstSlice->data - firstSlice->start;

    auto build = [&](const std::string* signature)
    {
        // Without sections, the SEI still carries the UUID, followed by empty user data.
        Bytes userData = sections.empty() ? Bytes() : Container(sections);
        if (signature)
            Append(userData, SecuritySection(SecurityText(hashName, *signature)));
        Bytes frame(head.begin(), head.end());
        Append(frame, SeiUserDataUnit(userData));
        Append(frame, pictures);
        return frame;
    };
    if (!key)
        return build(nullptr);
    // The signed ranges are located by the VMTO and VMTA tags, so a signed frame without a
    // container would have nothing to find.
    if (sections.empty())
        throw std::invalid_argument("a signed H.264 frame needs a metadata container");

    // Signed: the units after the SEI from their header byte to the end of the frame, then
    // the SEI's raw bytes from the container tag up to the security tag.
    auto signedRanges = [&](const Bytes& frame)
    {
        const ByteView all(frame);
        const size_t seiStart = head.size();
        // The frame is head, SEI, pictures, so the SEI ends where the unchanged picture bytes
        // begin.
        const size_t after = frame.size() - pictures.size();
        const ByteView sei = Slice(all, seiStart, after);
        // Both tags are searched in the SEI bytes as they appear in the frame, after emulation
        // prevention; the security tag is looked for only after the container tag.
        const size_t container = FindTag(sei, 0, "VMTO");
        const size_t security = FindTag(sei, container + 4, "VMTA");
        return std::vector<ByteView>{all.subspan(after + sliceStartCode), Slice(sei, container, security)};
    };
    return BuildSigned(
        *key, hashName, [&](const std::string& sig) { return build(&sig); }, signedRanges);
}

Bytes BuildMpeg4Frame(ByteView frame, const std::vector<Section>& sections, const RsaKey* key,
                      const std::string& hashName, Mpeg4SignedFrom signedFrom)
{
    const std::vector<Unit> units = SplitUnits(frame);
    // Unit data starting with B6 marks a VOP start code.
    const auto firstVop =
        std::find_if(units.begin(), units.end(), [&](const Unit& u) { return frame[u.data] == 0xB6; });
    if (firstVop == units.end())
        throw std::invalid_argument("frame holds no VOP");
    // Exactly the 00 00 01 of the VOP: a zero byte before it stays with the headers.
    const size_t vopStart = firstVop->data - 3;

    // `body` holds the headers, an optional user-data segment with the container, then the
    // picture; it is the same in both signing builds.
    Bytes body(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(vopStart));
    if (!sections.empty())
    {
        Append(body, Bytes{0, 0, 1, 0xB2});
        Append(body, Container(sections));
    }
    // Offset of the VOP start code in `body`, used when signing from the picture.
    const size_t pictureStart = body.size();
    Append(body, frame.subspan(vopStart));
    if (!key)
        return body;

    // The security section goes after the picture in its own user-data segment, outside the signed
    // range.
    auto build = [&](const std::string& signature)
    {
        Bytes out = body;
        Append(out, Bytes{0, 0, 1, 0xB2});
        Append(out, SecuritySection(SecurityText(hashName, signature)));
        return out;
    };
    // Signed: from the picture (or the frame start) up to the security user-data start code.
    auto signedRanges = [&](const Bytes& out)
    {
        // The range always ends at body.size(), where the security segment's 00 00 01 B2 begins;
        // with FrameStart it also covers the headers and the container.
        const size_t from = signedFrom == Mpeg4SignedFrom::Picture ? pictureStart : 0;
        return std::vector<ByteView>{Slice(ByteView(out), from, body.size())};
    };
    return BuildSigned(*key, hashName, build, signedRanges);
}

// Base64 with '=' padding: every three bytes give four characters. One leftover byte gives two
// characters and ==, and two give three characters and =, so the single byte 0x4D encodes as TQ==.
std::string Base64(ByteView bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const uint32_t g = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6)
            out += kAlphabet[(g >> k) & 63];
    }
    if (const size_t rest = bytes.size() - i)
    {
        const uint32_t g = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[g >> 18];
        out += kAlphabet[(g >> 12) & 63];
        out += rest == 2 ? kAlphabet[(g >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

} // namespace FrameWriter
