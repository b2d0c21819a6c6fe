/*
 * Extracts metadata carried in the user data of one video frame. SetData copies the frame and lets
 * the MPEG-4 parser, or failing that the H.264 parser, describe it. It then scans every user-data
 * block for VMTO containers and VMTA security texts. Containers are zero-run decoded into
 * id/length records, and their timestamp, motion and drawing payloads are copied into buffers of
 * their own; the security text yields a hash name and a signature. The getters read only those
 * stored copies, so they still work after SetData returns. Malformed containers throw
 * MetaScopeException out of SetData; other oddities are logged and tolerated.
 */
#include <MetaScope/MetaDataParser.h>
#include <MetaScope/MetaScopeException.h>

#include "H264MediaParser.h"
#include "MPEG4MediaParser.h"

#include <Bedrock/XException.h>
#include <Bedrock/XLog.h>

#include <cstdint>
#include <cstring>
#include <new>

using Bedrock::XIRef;
using Bedrock::XMemory;
using Bedrock::XRef;

namespace MetaScope
{

namespace
{

constexpr unsigned char kContainerTag[4] = {'V', 'M', 'T', 'O'};
constexpr unsigned char kSecurityTag[4] = {'V', 'M', 'T', 'A'};
// Upper bound for a container body, for each record in it and for each stored section; every
// length is checked against it before anything is copied.
constexpr unsigned int kMaxSectionLength = 65535;
// LookupSecurityValue rejects values of this length or longer.
constexpr unsigned int kMaxSecurityValue = 512;

// Every multi-byte field of the container, records, security header and timestamp is big-endian.
uint32_t ReadBE32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t ReadBE16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Logs at level 4 with the caller's line and this file's name, for conditions that are tolerated
// instead of thrown.
void LogTolerated(int line, const char* text)
{
    Bedrock::XLog::Write(Bedrock::X_DEFAULT_MODULE, 4, line, __FILE__, "%s", text);
}

// Zero-run escaping: 00 k stands for k zero bytes; a 00 that ends the body stands for one.
unsigned int DecodedSize(const unsigned char* body, unsigned int n)
{
    // Must agree byte for byte with DecodeZeroRuns, which writes into a buffer of exactly this
    // size. Example: 41 00 03 42 gives 5 (A, three zeros, B); 41 00 gives 2; 00 00 gives 0.
    unsigned int size = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        if (body[i] != 0)
            ++size;
        else if (i + 1 < n)
            size += body[++i];
        else
            ++size;
    }
    return size;
}

// Writes exactly DecodedSize(body, n) bytes to out, and the caller sizes the buffer from that
// call, so the two loops must keep the same rules.
void DecodeZeroRuns(const unsigned char* body, unsigned int n, unsigned char* out)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        if (body[i] != 0)
            *out++ = body[i];
        else if (i + 1 < n)
        {
            const unsigned int run = body[++i];
            if (run != 0) // a body of only empty runs decodes to nothing, with no buffer at all
            {
                std::memset(out, 0, run);
                out += run;
            }
        }
        else
            *out++ = 0;
    }
}

// The value of `key` in the security text [text, end): from just after the first match of
// the key to the first semicolon; empty when there is no semicolon, the value is 512 bytes
// or longer, or the key is missing. A NUL inside the value ends it.
Bedrock::XString LookupSecurityValue(const unsigned char* text, const unsigned char* end, const char* key)
{
    const size_t keyLength = std::strlen(key);
    // The loop needs at least one byte after a candidate key, so a key at the very end of the text
    // finds nothing. Example: in HASH=SHA1;SIG=ab;} the key HASH= yields SHA1.
    for (const unsigned char* q = text; q + keyLength < end; ++q)
    {
        if (std::memcmp(q, key, keyLength) != 0)
            continue;
        const unsigned char* value = q + keyLength;
        // Only the first match is tried: if it has no semicolon or too long a value, later matches
        // are not considered.
        const auto* semicolon = static_cast<const unsigned char*>(std::memchr(value, ';', size_t(end - value)));
        if (!semicolon || size_t(semicolon - value) >= kMaxSecurityValue)
            return Bedrock::XString();
        const auto* nul = static_cast<const unsigned char*>(std::memchr(value, 0, size_t(semicolon - value)));
        const unsigned char* valueEnd = nul ? nul : semicolon;
        return Bedrock::XString(reinterpret_cast<const char*>(value), size_t(valueEnd - value));
    }
    return Bedrock::XString();
}

} // namespace

MetaDataParser::MetaDataParser() = default;

MetaDataParser::~MetaDataParser() = default;

// Drops the frame copy, every stored section, the media description and the security results.
void MetaDataParser::Clear()
{
    _frameCopy.Clear();
    _timestamp.Clear();
    _motion.Clear();
    _drawing.Clear();
    _mediaInfo = MEDIA_PARSER::MediaInfo();
    _securityBlockIndex = -1;
    _hashName.clear();
    _signature.clear();
}

// Sections, hash name, signature and security block index left by an earlier frame are not reset
// here; they stay until this frame's containers replace them or Clear is called.
void MetaDataParser::SetData(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0)
        X_THROW_TYPED(MetaScopeException,
                      "MetaDataParser: The buffer set on the metadata parser was either NULL or the length was 0");

    // The previous description points into the frame copy released here, so it goes too.
    _mediaInfo = MEDIA_PARSER::MediaInfo();
    _frameCopy.Clear();
    // The media parsers keep pointers into the frame, so they are given this owned copy and never
    // the caller's buffer.
    X_TRY_ALLOC({
        XIRef<XMemory> copy(new XMemory(length));
        std::memcpy(&copy->Extend(length), data, length);
        _frameCopy = std::move(copy);
    });

    if (_frameCopy->GetDataSize() < 4)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Buffer was too small");

    const unsigned char* frame = _frameCopy->Map();
    const unsigned int frameLength = _frameCopy->GetDataSize();

    // MPEG-4 is tried first. Only a frame with no MPEG-4 start-code value falls to H.264, and a
    // frame that is neither throws.
    MEDIA_PARSER::MPEG4MediaParser mpeg4(frame, frameLength);
    if (mpeg4.IsMPEG4())
    {
        // A parse failure is logged, and SetData returns normally without scanning any user data.
        if (!mpeg4.Parse(_mediaInfo))
        {
            LogTolerated(__LINE__, "Invalid MPEG-4 header.");
            return;
        }
    }
    else
    {
        MEDIA_PARSER::H264MediaParser h264(frame, frameLength);
        if (!h264.IsH264())
            X_THROW_TYPED(MetaScopeException, "MetaDataParser: Not valid H.264 or MPEG-4 data.");
        if (!h264.Parse(_mediaInfo))
        {
            LogTolerated(__LINE__, "Invalid H.264 header.");
            return;
        }
    }

    // An exception from container parsing leaves this loop and SetData; sections stored before the
    // throw remain.
    for (const auto& [block, index] : _mediaInfo.GetUserData())
        if (block)
            ScanUserData(block->Map(), block->GetDataSize(), index);
}

void MetaDataParser::ScanUserData(const unsigned char* block, unsigned int n, unsigned int index)
{
    // A tag needs at least one byte after it. Every position is tried, so tags inside a
    // container or a security text are found as well.
    for (unsigned int p = 0; p + 4 < n;)
    {
        // Searching only n - 4 - p bytes keeps each hit at n - 5 or earlier, so the four tag bytes
        // and one more lie inside the block. Example: n = 10 searches positions 0 to 5.
        const auto* hit = static_cast<const unsigned char*>(std::memchr(block + p, 'V', n - 4 - p));
        if (!hit)
            break;
        // p moves to the hit and then one past it, so the next search starts inside the section
        // just handled.
        p = static_cast<unsigned int>(hit - block);
        if (std::memcmp(hit, kContainerTag, 4) == 0)
        {
            ParseContainer(hit, n - p);
        }
        else if (std::memcmp(hit, kSecurityTag, 4) == 0)
        {
            if (_securityBlockIndex != -1)
                LogTolerated(__LINE__,
                             "Multiple VMTA sections in a single frame. MetaScope assumes that there's only one.");
            // Only the last VMTA section found sets the index, which is the one the media parser
            // recorded for this block; an H.264 block in the last NAL unit is logged, and its
            // security text is not read.
            _securityBlockIndex = static_cast<int>(index);
            if (_mediaInfo.GetMediaType() == MEDIA_PARSER::MEDIA_TYPE_H264 &&
                index + 1 == _mediaInfo.GetNALUnits().size())
                LogTolerated(__LINE__, "SEI unit with VMTA section is the last NAL unit in an H.264 frame. MetaScope "
                                       "assumes that it's not.");
            else
                ParseSecurity(block, n, p);
        }
        ++p;
    }
}

void MetaDataParser::ParseContainer(const unsigned char* p, unsigned int remaining)
{
    // Layout from p: a 4-byte tag, a 4-byte length offset by 512, then the zero-run escaped body.
    // Example: a length field of 0x215 (533) gives a 21-byte body, which must fit in remaining -
    // 8.
    if (remaining <= 8)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Buffer was too small %d", static_cast<int>(remaining));
    const auto encoded = static_cast<int32_t>(ReadBE32(p + 4));
    if (encoded < 512)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Length was not encoded %d", encoded);
    const int32_t n = encoded - 512;
    if (n < 9 || n > static_cast<int32_t>(kMaxSectionLength))
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Invalid data length of %d", n);
    if (static_cast<unsigned int>(n) + 8 > remaining)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Data length %d larger than frame boundry %d", n,
                      static_cast<int>(remaining));

    const unsigned char* body = p + 8;
    const unsigned int decodedSize = DecodedSize(body, static_cast<unsigned int>(n));
    std::vector<unsigned char> decoded(decodedSize);
    DecodeZeroRuns(body, static_cast<unsigned int>(n), decoded.data());

    // Each decoded record is id (4 bytes), length (4 bytes), then the payload. The records must
    // fill the decoded body exactly; a leftover of fewer than 8 bytes, or a record running past
    // the end, throws.
    for (unsigned int consumed = 0;;)
    {
        if (decodedSize - consumed < 8)
            X_THROW_TYPED(MetaScopeException,
                          "MetaDataParser: Remaining buffer length is too small to fit data id and data length %d",
                          static_cast<int>(decodedSize - consumed));
        const unsigned char* record = decoded.data() + consumed;
        const uint32_t id = ReadBE32(record);
        const uint32_t length = ReadBE32(record + 4);
        if (length == 0 || length > kMaxSectionLength)
            X_THROW_TYPED(MetaScopeException, "MetaDataParser: Bad data");
        consumed += length + 8;
        if (consumed > decodedSize)
            X_THROW_TYPED(MetaScopeException, "MetaDataParser: Would overrun buffer %d %d", static_cast<int>(consumed),
                          static_cast<int>(decodedSize));
        StoreSection(id, record + 8, length);
        if (consumed == decodedSize)
            return;
    }
}

// Timestamp, motion and drawing ids each get a fresh copy that replaces the earlier one; any other
// id is ignored.
void MetaDataParser::StoreSection(unsigned int id, const unsigned char* payload, unsigned int length)
{
    if (length == 0 || length > kMaxSectionLength)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: User data section has an invalid length %d",
                      static_cast<int>(length));
    XIRef<XMemory>* slot = nullptr;
    switch (id)
    {
    case TIMESTAMP_SECTION_ID:
        slot = &_timestamp;
        break;
    case MOTION_SECTION_ID:
        slot = &_motion;
        break;
    case DRAWING_SECTION_ID:
        slot = &_drawing;
        break;
    default:
        return;
    }
    XIRef<XMemory> copy(new XMemory(length));
    std::memcpy(&copy->Extend(length), payload, length);
    *slot = std::move(copy);
}

void MetaDataParser::ParseSecurity(const unsigned char* block, unsigned int n, unsigned int p)
{
    // The security header is 14 bytes from the tag: the section id is read at offset 10 and a
    // signed 16-bit text length at offset 12.
    const unsigned int remaining = n - p;
    if (remaining < 14)
        X_THROW_TYPED(MetaScopeException, "MetaDataParser: Could not parse security, buffer was too small %d",
                      static_cast<int>(remaining));
    const unsigned char* section = block + p;
    const unsigned int id = ReadBE16(section + 10);
    const auto textLength = static_cast<int16_t>(ReadBE16(section + 12));
    if (id != SECURITY_SECTION_ID)
        return;
    // The text length only has to fit in the block; the '}' search and the key lookups after it
    // run to the end of the block.
    if (static_cast<int64_t>(p) + 14 + textLength > static_cast<int64_t>(n))
        return;
    const unsigned char* text = section + 14;
    const unsigned char* end = block + n;
    if (!std::memchr(text, '}', size_t(end - text)))
        return;
    // Either value stays empty when its key is missing, has no semicolon, or is 512 bytes or
    // longer.
    _hashName = LookupSecurityValue(text, end, "HASH=");
    _signature = LookupSecurityValue(text, end, "SIG=");
}

void MetaDataParser::GetTimestamp(bool applyOffsets, timeval* tv, tm* brokenDown, unsigned int* outB,
                                  unsigned int* outA) const
{
    // Timestamp section layout: seconds (4), microseconds (4), then signed 16-bit offsets A and B.
    // A section shorter than 12 bytes, or no section at all, gives all zeros and no shift.
    uint32_t seconds = 0;
    uint32_t micros = 0;
    int16_t offsetA = 0;
    int16_t offsetB = 0;
    if (_timestamp && _timestamp->GetDataSize() >= 12)
    {
        const unsigned char* p = _timestamp->Map();
        seconds = ReadBE32(p);
        micros = ReadBE32(p + 4);
        offsetA = static_cast<int16_t>(ReadBE16(p + 8));
        offsetB = static_cast<int16_t>(ReadBE16(p + 10));
    }
    else
    {
        applyOffsets = false;
    }

    // Offsets are sign-extended before becoming unsigned, so -60 is reported as 0xFFFFFFC4.
    if (outB)
        *outB = static_cast<unsigned int>(static_cast<int32_t>(offsetB));
    if (outA)
        *outA = static_cast<unsigned int>(static_cast<int32_t>(offsetA));

    // Seconds are a signed 32-bit count; the shift wraps as 32-bit arithmetic does.
    uint32_t shifted = seconds;
    // Offsets count minutes: B = 120 and A = 60 move the time 3600 seconds later.
    if (applyOffsets)
        shifted += static_cast<uint32_t>((int32_t(offsetB) - int32_t(offsetA)) * 60);
    const auto t = static_cast<int32_t>(shifted);

    // If gmtime fails, the caller gets a zeroed tm rather than an error.
    if (brokenDown)
    {
        const time_t asTimeT = t;
        tm result{};
#if defined(_WIN32)
        if (gmtime_s(&result, &asTimeT) != 0)
            result = tm{};
#else
        if (!gmtime_r(&asTimeT, &result))
            result = tm{};
#endif
        *brokenDown = result;
    }
    if (tv)
    {
        tv->tv_sec = t;
        tv->tv_usec = static_cast<decltype(tv->tv_usec)>(micros);
    }
}

// Builds a new MotionData from the stored section on each call, and returns null when no motion
// section is stored.
XRef<MotionData> MetaDataParser::GetMotionData() const
{
    if (!_motion)
        return XRef<MotionData>();
    XRef<MotionData> motion;
    X_TRY_ALLOC(motion = XRef<MotionData>(new MotionData()));
    motion->SetData(_motion->Map(), _motion->GetDataSize());
    return motion;
}

XRef<DrawingData> MetaDataParser::GetDrawingData() const
{
    if (!_drawing)
        return XRef<DrawingData>();
    XRef<DrawingData> drawing;
    X_TRY_ALLOC(drawing = XRef<DrawingData>(new DrawingData()));
    drawing->SetData(_drawing->Map(), _drawing->GetDataSize());
    return drawing;
}

XIRef<XMemory> MetaDataParser::GetMotionDataRaw() const
{
    return _motion ? _motion->Clone() : XIRef<XMemory>();
}

XIRef<XMemory> MetaDataParser::GetDrawingDataRaw() const
{
    return _drawing ? _drawing->Clone() : XIRef<XMemory>();
}

} // namespace MetaScope
