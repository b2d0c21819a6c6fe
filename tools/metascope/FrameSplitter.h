#ifndef METASCOPE_TOOL_FRAMESPLITTER_H
#define METASCOPE_TOOL_FRAMESPLITTER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace MetaScopeTool
{

enum class StreamKind
{
    Unknown,
    H264,
    Mpeg4,
};

// "H.264", "MPEG-4" or "unknown".
const char* StreamKindName(StreamKind kind);

// Fills up to `size` bytes of `buffer` and returns how many it wrote; 0 at the end of the
// input. Throws std::runtime_error when the input cannot be read.
using ReadFunction = std::function<size_t(unsigned char* buffer, size_t size)>;

// A ReadFunction over a C stream (a file or standard input).
ReadFunction ReadFromFile(std::FILE* file);

struct SplitterLimits
{
    // How much is read at a time.
    size_t chunkSize = size_t{1} << 20;
    // A frame longer than this is reported as an error and skipped instead of buffered.
    size_t maxFrameSize = size_t{64} << 20;
};

// One frame of an elementary stream, as it lies in the input.
struct Frame
{
    StreamKind kind = StreamKind::Unknown;
    // Offset in the input of the frame's first byte: the first byte of its first start code,
    // the zero byte of a four-byte start code included.
    uint64_t offset = 0;
    // Bytes of the frame in the input.
    uint64_t size = 0;
    // The frame's bytes; empty when `error` is set. Valid until the next FrameSplitter::Next.
    std::span<const unsigned char> bytes;
    // What the metadata parser is given. H.264: the access unit without a leading access
    // unit delimiter (it carries nothing the parser reads, and the parser's reader rejects
    // it), starting with a four-byte start code. Otherwise the same as `bytes`.
    std::span<const unsigned char> parserInput;
    bool delimiterDropped = false;
    // Set when the frame could not be taken whole (longer than the limit).
    std::string error;
};

// Splits an H.264 Annex B or MPEG-4 Part 2 elementary stream of any length into frames,
// reading it in chunks: only the frame being delimited (plus one chunk) is held.
//
// H.264: access units. A new one starts at an access unit delimiter, sequence or picture
// parameter set, SEI or NAL unit of types 14 to 18 that follows a slice of the current
// unit, and at a slice with first_mb_in_slice 0 when the current unit already has a slice.
//
// MPEG-4: each VOP with the headers (VOS, VO, VOL, GOV, user data) before it. User data
// right after a VOP that holds a security section ("VMTA") stays with that VOP: cameras put
// the signature after the picture it signs.
class FrameSplitter
{
public:
    // With StreamKind::Unknown the kind is told from the first chunk.
    explicit FrameSplitter(ReadFunction read, StreamKind kind = StreamKind::Unknown, SplitterLimits limits = {});
    ~FrameSplitter();
    FrameSplitter(const FrameSplitter&) = delete;
    FrameSplitter& operator=(const FrameSplitter&) = delete;

    // The next frame; false at the end of the input. Throws std::runtime_error when the
    // input cannot be read.
    bool Next(Frame& frame);

    // Known after the first Next: Unknown when the input holds no start code.
    StreamKind Kind() const { return _kind; }
    // Bytes before the first start code, which belong to no frame.
    uint64_t SkippedLeadingBytes() const { return _skippedLeading; }

private:
    static constexpr size_t kNone = ~size_t{0};

    void Start();
    bool Fill();
    void Compact(size_t keepFrom);
    bool EndsFrame(size_t code);
    void BeginFrame(size_t unitStart);
    void Apply(size_t code, size_t unitStart);
    // When the user data after a VOP (ending at `segmentEnd`) holds no signature, it opens
    // the next frame: the frame before it is emitted and true returned.
    bool SplitAtPendingUserData(Frame& frame, size_t segmentEnd);
    void Emit(Frame& frame, size_t end);
    void EmitTooLong(Frame& frame, size_t end);

    ReadFunction _read;
    StreamKind _kind;
    SplitterLimits _limits;

    std::unique_ptr<unsigned char[]> _buffer;
    size_t _capacity = 0;
    size_t _size = 0;
    uint64_t _base = 0; // input offset of _buffer[0]
    bool _eof = false;
    bool _started = false;
    uint64_t _skippedLeading = 0;

    size_t _frameStart = 0;
    size_t _scan = 0;
    bool _skipping = false; // inside a frame already reported as too long

    // The frame being delimited.
    unsigned int _units = 0;
    bool _hasPicture = false;            // H.264: a slice; MPEG-4: a VOP
    bool _leadingDelimiter = false;      // H.264: the first unit is an access unit delimiter
    size_t _afterDelimiter = kNone;      // H.264: where the unit after that delimiter starts
    size_t _pendingUserData = kNone;     // MPEG-4: user data after the VOP, not yet placed
    std::vector<unsigned char> _scratch; // parser input that needs a zero byte in front
};

} // namespace MetaScopeTool

#endif
