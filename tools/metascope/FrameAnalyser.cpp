/*
 * Turns each split frame into a FrameReport using the MetaScope parser: media type, stream size
 * and rate, timestamp, signature check, drawing primitives and motion. While a FrameAnalyser
 * exists, Bedrock log records up to level 4 go into its own list and become that frame's notes.
 * Its destructor restores the previous sink and level. Width, height and frame rate carry over
 * between frames, because only frames with stream info update them. Summary tallies the finished
 * reports, and the key helpers read a two-line Base64 public key file.
 */
#include "FrameAnalyser.h"

#include <MetaScope/MetaScopeException.h>

#include <Bedrock/XException.h>

#include <climits>
#include <fstream>
#include <stdexcept>

namespace MetaScopeTool
{

using Bedrock::XLog;
using Bedrock::XString;
using MetaScope::DrawingPrimitive;

namespace
{

// Rejects empty text and text that decodes to no bytes. The decoded bytes are only checked; the
// key keeps the original text.
void CheckBase64(const std::string& text, const char* what)
{
    const Bedrock::XIRef<Bedrock::XMemory> bytes = XString(text).FromBase64();
    if (text.empty() || !bytes || bytes->GetDataSize() == 0)
        throw std::runtime_error(std::string("the ") + what + " is not Base64 text of an integer");
}

// Strips trailing CR, space and tab so key files with CRLF endings or trailing blanks still load:
// "AQAB\r" becomes "AQAB".
std::string TrimLine(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    return line;
}

// A thrown exception writes its own record and a backtrace; the exception itself is what
// gets reported, so neither is a note.
bool IsThrowRecord(const std::string& text)
{
    // rfind at position 0 is a prefix test for "Backtrace:".
    return text.rfind("Backtrace:", 0) == 0 || text.find(" thrown. Msg: \"") != std::string::npos;
}

} // namespace

PublicKey MakePublicKey(const std::string& modulus, const std::string& exponent)
{
    CheckBase64(modulus, "modulus");
    CheckBase64(exponent, "exponent");
    return PublicKey{XString(modulus), XString(exponent)};
}

PublicKey LoadPublicKey(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read the key file " + path);
    std::string modulus, exponent;
    // Only the first two lines are read; anything after them is ignored.
    if (!std::getline(in, modulus) || !std::getline(in, exponent))
        throw std::runtime_error("the key file " + path + " needs two lines: the Base64 modulus and exponent");
    try
    {
        return MakePublicKey(TrimLine(modulus), TrimLine(exponent));
    }
    catch (const std::runtime_error& e)
    {
        // Prefixes the path so the message says which key file was bad.
        throw std::runtime_error("key file " + path + ": " + e.what());
    }
}

// The old level is captured in the initializer list before SetLevel changes it, so the destructor
// can restore it.
FrameAnalyser::FrameAnalyser(std::optional<PublicKey> key) : _key(std::move(key)), _previousLevel(XLog::GetLevel())
{
    XLog::SetLevel(4);
    _previousSink = XLog::SetSink(
        [this](const Bedrock::XLogRecord& record)
        {
            if (record.level <= 4 && !IsThrowRecord(record.text))
            {
                std::string text = record.text;
                // Trailing newlines are dropped so each note prints as a single line.
                while (!text.empty() && text.back() == '\n')
                    text.pop_back();
                _records.push_back(std::move(text));
            }
        });
}

FrameAnalyser::~FrameAnalyser()
{
    XLog::SetSink(std::move(_previousSink));
    XLog::SetLevel(_previousLevel);
}

void FrameAnalyser::TakeNotes(FrameReport& report)
{
    // Records are moved into the report and the list emptied, so a later frame never repeats them.
    for (std::string& record : _records)
        report.notes.push_back(std::move(record));
    _records.clear();
}

// Report fields are filled before any parsing, so even a frame the splitter flagged still carries
// its offset, size and the last known dimensions.
FrameReport FrameAnalyser::Analyse(const Frame& frame, uint64_t index)
{
    FrameReport report;
    report.index = index;
    report.offset = frame.offset;
    report.streamKind = frame.kind;
    report.size = frame.size;
    report.delimiterDropped = frame.delimiterDropped;
    report.width = _width;
    report.height = _height;
    report.frameRate = _frameRate;
    report.signature = SignatureResult::None;
    if (!frame.error.empty())
    {
        report.error = frame.error;
        return report;
    }

    // Clearing both the records and the parser keeps state and log lines from the previous frame
    // out of this report.
    _records.clear();
    _parser.Clear();
    try
    {
        // SetData takes an unsigned int length, so longer input is rejected instead of being
        // silently truncated.
        if (frame.parserInput.size() > UINT_MAX)
            throw std::length_error("frame longer than the parser takes");
        _parser.SetData(frame.parserInput.data(), static_cast<unsigned int>(frame.parserInput.size()));
        Describe(report);
    }
    catch (const std::exception& e)
    {
        // MetaScopeException and XException say what() as the parser wrote it.
        report.error = e.what();
    }
    TakeNotes(report);
    // With no exception but no media type, the last logged line is taken as the reason; it moves
    // from notes into error.
    if (report.error.empty() && report.mediaType == MEDIA_PARSER::MEDIA_TYPE_NONE)
    {
        // The reader rejected the frame; the parser logged why and looked no further.
        report.error = report.notes.empty() ? std::string("the frame could not be described") : report.notes.back();
        report.notes.pop_back();
    }
    return report;
}

void FrameAnalyser::Describe(FrameReport& report)
{
    const MEDIA_PARSER::MediaInfo& info = _parser.GetMediaInfo();
    report.mediaType = info.GetMediaType();
    // Nothing more is read from a rejected frame; Analyse sees the NONE media type and reports it.
    if (report.mediaType == MEDIA_PARSER::MEDIA_TYPE_NONE)
        return;
    report.frameType = info.GetFrameType();
    report.keyFrame = info.ContainsKeyFrame();
    if (info.HasStreamInfo())
    {
        _width = info.GetFrameWidth();
        _height = info.GetFrameHeight();
        _frameRate = info.GetFrameRate();
        report.streamInfoInFrame = true;
    }
    report.width = _width;
    report.height = _height;
    report.frameRate = _frameRate;

    if (_parser.HasTimestamp())
    {
        timeval tv{};
        unsigned int offsetB = 0, offsetA = 0;
        // GetTimestamp takes offsetB before offsetA, so the two are stored back by name rather
        // than by position.
        _parser.GetTimestamp(false, &tv, nullptr, &offsetB, &offsetA);
        report.hasTimestamp = true;
        report.timestamp.seconds = tv.tv_sec;
        report.timestamp.microseconds = static_cast<uint32_t>(tv.tv_usec);
        report.timestamp.offsetMinutesA = static_cast<int>(offsetA);
        report.timestamp.offsetMinutesB = static_cast<int>(offsetB);
    }

    report.hasSignature = _parser.HasSignature();
    report.hashName = _parser.GetHashName();
    // Unsigned frames keep the None that Analyse set. Signed frames become Unchecked without a
    // key, and Verified or Failed with one.
    if (report.hasSignature && !_key)
        report.signature = SignatureResult::Unchecked;
    else if (report.hasSignature)
        report.signature = _parser.VerifySignature(_key->modulus, _key->exponent) ? SignatureResult::Verified
                                                                                  : SignatureResult::Failed;

    report.drawingPayload = _parser.GetDrawingDataRaw();
    if (report.drawingPayload)
    {
        // Walked here rather than through DrawingData to learn where a walk stops early.
        const unsigned char* data = report.drawingPayload->Map();
        const unsigned int length = report.drawingPayload->GetDataSize();
        unsigned int position = 0;
        // Parse advances position and returns null when no further primitive can be read. For a
        // 40-byte payload whose primitives cover 32 bytes, the note reads "8 of 40 bytes from byte
        // 32".
        while (Bedrock::XRef<DrawingPrimitive> primitive = DrawingPrimitive::Parse(data, &position, length))
            report.primitives.push_back(primitive);
        if (position < length)
            report.notes.push_back("drawing payload: " + std::to_string(length - position) + " of " +
                                   std::to_string(length) + " bytes from byte " + std::to_string(position) +
                                   " are not a primitive");
    }

    report.motionPayload = _parser.GetMotionDataRaw();
    // Last: a motion payload of the wrong length throws, and the frame is malformed, but
    // everything above is still reported.
    report.motion = _parser.GetMotionData();
}

// Once a key is given, failed counts every frame that is not Verified, including unsigned and
// malformed ones.
void Summary::Add(const FrameReport& report)
{
    ++frames;
    if (report.HasMetadata())
        ++withMetadata;
    if (report.hasSignature)
        ++signedFrames;
    if (report.signature == SignatureResult::Verified)
        ++verified;
    if (!report.error.empty())
        ++malformed;
    if (keyGiven && report.signature != SignatureResult::Verified)
        ++failed;
}

} // namespace MetaScopeTool
