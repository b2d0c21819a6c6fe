#include "FrameSplitter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace MetaScopeTool
{

namespace
{

constexpr size_t kNotFound = ~size_t{0};
// Bytes wanted after a start code before it is classified: the NAL header and the first
// byte of a slice header.
constexpr size_t kLookahead = 2;
// How much of the stream the kind is told from.
constexpr size_t kDetectionWindow = size_t{1} << 20;

// Index of the first 00 00 01 at or after `from` lying wholly inside [0, end).
size_t FindStartCode(const unsigned char* d, size_t from, size_t end)
{
    while (from + 3 <= end)
    {
        const void* zero = std::memchr(d + from, 0, end - from - 2);
        if (zero == nullptr)
            return kNotFound;
        const size_t i = static_cast<size_t>(static_cast<const unsigned char*>(zero) - d);
        if (d[i + 1] != 0)
            from = i + 2;
        else if (d[i + 2] == 1)
            return i;
        else
            from = d[i + 2] == 0 ? i + 1 : i + 3;
    }
    return kNotFound;
}

bool IsH264PictureSlice(unsigned int type)
{
    return type >= 1 && type <= 5;
}

bool Contains(const unsigned char* begin, const unsigned char* end, const char (&tag)[5])
{
    return std::search(begin, end, tag, tag + 4) != end;
}

} // namespace

const char* StreamKindName(StreamKind kind)
{
    switch (kind)
    {
    case StreamKind::H264:
        return "H.264";
    case StreamKind::Mpeg4:
        return "MPEG-4";
    default:
        return "unknown";
    }
}

ReadFunction ReadFromFile(std::FILE* file)
{
    return [file](unsigned char* buffer, size_t size) -> size_t
    {
        const size_t n = std::fread(buffer, 1, size, file);
        if (n < size && std::ferror(file))
            throw std::runtime_error(std::strerror(errno));
        return n;
    };
}

FrameSplitter::FrameSplitter(ReadFunction read, StreamKind kind, SplitterLimits limits)
    : _read(std::move(read)), _kind(kind), _limits(limits)
{
    _limits.chunkSize = std::max<size_t>(_limits.chunkSize, 1);
}

FrameSplitter::~FrameSplitter() = default;

bool FrameSplitter::Fill()
{
    if (_eof)
        return false;
    if (_capacity - _size < _limits.chunkSize)
    {
        const size_t capacity = std::max(_capacity * 2, _size + _limits.chunkSize);
        auto grown = std::make_unique<unsigned char[]>(capacity);
        if (_size > 0)
            std::memcpy(grown.get(), _buffer.get(), _size);
        _buffer = std::move(grown);
        _capacity = capacity;
    }
    const size_t n = _read(_buffer.get() + _size, _limits.chunkSize);
    _size += n;
    _eof = n == 0;
    return n > 0;
}

void FrameSplitter::Compact(size_t keepFrom)
{
    if (keepFrom == 0)
        return;
    std::memmove(_buffer.get(), _buffer.get() + keepFrom, _size - keepFrom);
    _size -= keepFrom;
    _base += keepFrom;
    auto shift = [keepFrom](size_t& index)
    {
        if (index != kNone)
            index = index >= keepFrom ? index - keepFrom : 0;
    };
    shift(_frameStart);
    shift(_scan);
    shift(_afterDelimiter);
    shift(_pendingUserData);
}

void FrameSplitter::Start()
{
    _started = true;
    for (;;)
    {
        const size_t code = FindStartCode(_buffer.get(), 0, _size);
        if (code != kNotFound)
        {
            const size_t start = code > 0 && _buffer[code - 1] == 0 ? code - 1 : code;
            _skippedLeading += start;
            Compact(start);
            break;
        }
        // The last three bytes may begin a four-byte start code.
        const size_t drop = _eof ? _size : (_size >= 3 ? _size - 3 : 0);
        _skippedLeading += drop;
        Compact(drop);
        if (_eof)
            return;
        Fill();
    }
    while (!_eof && _size < kDetectionWindow)
        Fill();

    if (_kind == StreamKind::Unknown)
    {
        // No H.264 NAL header has its top bit set; every MPEG-4 frame holds a VOP (B6).
        _kind = StreamKind::H264;
        for (size_t i = FindStartCode(_buffer.get(), 0, _size); i != kNotFound && i + 3 < _size;
             i = FindStartCode(_buffer.get(), i + 3, _size))
        {
            if (_buffer[i + 3] & 0x80)
            {
                _kind = StreamKind::Mpeg4;
                break;
            }
        }
    }
    BeginFrame(0);
    _scan = 0;
}

void FrameSplitter::BeginFrame(size_t unitStart)
{
    _frameStart = unitStart;
    _units = 0;
    _hasPicture = false;
    _leadingDelimiter = false;
    _afterDelimiter = kNone;
    _pendingUserData = kNone;
}

bool FrameSplitter::EndsFrame(size_t code)
{
    const unsigned char value = _buffer[code];
    if (!_hasPicture)
        return false;
    if (_kind == StreamKind::H264)
    {
        if (value & 0x80)
            return false; // not a NAL header; the parser reports the frame
        const unsigned int type = value & 0x1F;
        if (type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18))
            return true;
        // first_mb_in_slice is the ue(v) that opens the slice header, and ue(v) is 0 exactly
        // when its first bit is 1. That bit is the top bit of the byte after the NAL header,
        // which can never be an emulation prevention byte.
        if (IsH264PictureSlice(type))
            return code + 1 < _size && (_buffer[code + 1] & 0x80) != 0;
        return false;
    }
    // MPEG-4: VO and VOL (00-2F), VOS (B0), GOV (B3), visual object (B5) and VOP (B6)
    // open the next frame; user data waits until its end is known.
    return value <= 0x2F || value == 0xB0 || value == 0xB3 || value == 0xB5 || value == 0xB6;
}

void FrameSplitter::Apply(size_t code, size_t unitStart)
{
    ++_units;
    const unsigned char value = _buffer[code];
    if (_kind == StreamKind::H264)
    {
        const unsigned int type = value & 0x1F;
        if (_units == 1 && type == 9)
            _leadingDelimiter = true;
        else if (_units == 2 && _leadingDelimiter)
            _afterDelimiter = unitStart;
        if (IsH264PictureSlice(type) && !(value & 0x80))
            _hasPicture = true;
        return;
    }
    if (value == 0xB6)
        _hasPicture = true;
    else if (value == 0xB2 && _hasPicture && !_skipping)
        _pendingUserData = unitStart;
}

bool FrameSplitter::SplitAtPendingUserData(Frame& frame, size_t segmentEnd)
{
    if (_pendingUserData == kNone)
        return false;
    const size_t start = _pendingUserData;
    _pendingUserData = kNone;
    if (Contains(_buffer.get() + start, _buffer.get() + segmentEnd, "VMTA"))
        return false; // the signature of the picture before it
    Emit(frame, start);
    BeginFrame(start);
    _units = 1;
    return true;
}

void FrameSplitter::EmitTooLong(Frame& frame, size_t end)
{
    frame.kind = _kind;
    frame.offset = _base + _frameStart;
    frame.size = end - _frameStart;
    frame.bytes = {};
    frame.parserInput = {};
    frame.delimiterDropped = false;
    frame.error = "frame longer than " + std::to_string(_limits.maxFrameSize) + " bytes; skipped up to the next frame";
}

void FrameSplitter::Emit(Frame& frame, size_t end)
{
    if (end - _frameStart > _limits.maxFrameSize)
    {
        // Found whole in what was already read, but held to the same limit.
        EmitTooLong(frame, end);
        return;
    }
    const unsigned char* begin = _buffer.get() + _frameStart;
    frame.kind = _kind;
    frame.offset = _base + _frameStart;
    frame.size = end - _frameStart;
    frame.bytes = std::span<const unsigned char>(begin, end - _frameStart);
    frame.parserInput = frame.bytes;
    frame.delimiterDropped = false;
    frame.error.clear();
    if (_kind != StreamKind::H264)
        return;

    size_t from = _frameStart;
    if (_leadingDelimiter && _afterDelimiter != kNone && _afterDelimiter < end)
    {
        from = _afterDelimiter;
        frame.delimiterDropped = true;
    }
    const unsigned char* p = _buffer.get() + from;
    const size_t n = end - from;
    // The parser looks for a four-byte start code; a leading zero byte is legal in front of
    // any start code, so a three-byte one gets it here.
    if (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1)
    {
        _scratch.assign(1, 0);
        _scratch.insert(_scratch.end(), p, p + n);
        frame.parserInput = std::span<const unsigned char>(_scratch);
    }
    else
    {
        frame.parserInput = std::span<const unsigned char>(p, n);
    }
}

bool FrameSplitter::Next(Frame& frame)
{
    if (!_started)
        Start();
    if (_kind == StreamKind::Unknown)
        return false;

    for (;;)
    {
        const size_t i = FindStartCode(_buffer.get(), _scan, _size);
        const bool deferred = i != kNotFound && !_eof && _size - (i + 3) < kLookahead;
        if (deferred)
            _scan = i; // classified once more bytes are in
        else if (i != kNotFound)
        {
            const size_t unitStart = i > _frameStart && _buffer[i - 1] == 0 ? i - 1 : i;
            const size_t code = i + 3;
            _scan = code;
            if (code >= _size)
                continue; // a start code that ends the input stays with the frame

            if (SplitAtPendingUserData(frame, unitStart))
            {
                Apply(code, unitStart);
                return true;
            }
            if (_units > 0 && EndsFrame(code))
            {
                const bool report = !_skipping;
                if (report)
                    Emit(frame, unitStart);
                _skipping = false;
                BeginFrame(unitStart);
                Apply(code, unitStart);
                if (report)
                    return true;
                continue;
            }
            Apply(code, unitStart);
            continue;
        }

        if (!_eof)
        {
            if (!deferred && _scan + 2 < _size)
                _scan = _size - 2; // the last two bytes may begin a start code
            if (!_skipping && _size - _frameStart > _limits.maxFrameSize)
            {
                EmitTooLong(frame, _size);
                _skipping = true;
                _pendingUserData = kNone;
                return true;
            }
            if (_skipping)
            {
                // Keep only what the next start code may need: the byte before it.
                const size_t keep = _scan > _frameStart + 1 ? _scan - 1 : _frameStart;
                _frameStart = keep;
            }
            Compact(_frameStart);
            Fill();
            continue;
        }

        // End of the input.
        if (SplitAtPendingUserData(frame, _size))
            return true;
        if (_skipping)
        {
            _skipping = false;
            _frameStart = _size;
            return false;
        }
        if (_frameStart < _size)
        {
            Emit(frame, _size);
            _frameStart = _size;
            return true;
        }
        return false;
    }
}

} // namespace MetaScopeTool
