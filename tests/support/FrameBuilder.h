#ifndef TESTS_SUPPORT_FRAMEBUILDER_H
#define TESTS_SUPPORT_FRAMEBUILDER_H

#include <MetaScope/MediaInfo.h>

#include <optional>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A hand-made frame, put together unit by unit behind start codes.
class FrameBuilder
{
public:
    // A unit behind 00 00 00 01 (or 00 00 01).
    FrameBuilder& Add(const Bytes& unit, bool fourByteStartCode = true)
    {
        if (fourByteStartCode)
            _bytes.push_back(0);
        _bytes.insert(_bytes.end(), {0, 0, 1});
        return Raw(unit);
    }
    // 00 00 01, the start-code value and the payload.
    FrameBuilder& Code(unsigned char value, const Bytes& payload = {})
    {
        _bytes.insert(_bytes.end(), {0, 0, 1, value});
        return Raw(payload);
    }
    FrameBuilder& Raw(const Bytes& bytes)
    {
        _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& Get() const { return _bytes; }

private:
    Bytes _bytes;
};

// What a reader makes of a frame, or nothing when it fails.
template <class Reader>
std::optional<MEDIA_PARSER::MediaInfo> ParseFrame(const Bytes& frame)
{
    Reader reader(frame.data(), frame.size());
    MEDIA_PARSER::MediaInfo info;
    if (!reader.Parse(info))
        return std::nullopt;
    return info;
}

#endif
