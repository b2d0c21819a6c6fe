#ifndef METASCOPE_PATTERNSEARCH_H
#define METASCOPE_PATTERNSEARCH_H

#include <Bedrock/XExport.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace MEDIA_PARSER
{

// Forward search for byte patterns in a range. Each match moves the position past
// itself, so repeated calls walk the range.
// The first position p in [first, last] where p[0] and p[1] are both zero, or null. Reads up
// to last[1], which the caller keeps inside its data. Every start code (00 00 01) begins with
// such a pair; the search runs at close to memory speed (vector code where the processor
// has it).
METASCOPE_API const unsigned char* FindZeroPair(const unsigned char* first, const unsigned char* last);

class PatternSearch
{
public:
    PatternSearch(const unsigned char* start, size_t length) : _start(start), _length(start ? length : 0) {}

    // The byte just after the first match at or after the position (end() when the
    // match ends the range), or null without touching the position.
    const unsigned char* find(const unsigned char* pattern, size_t patternLength)
    {
        if (_length < patternLength || _position > _length - patternLength)
            return nullptr;
        if (patternLength == 0)
            return _start + _position;

        // Candidates are the bytes equal to the pattern's first (zero pairs for start codes);
        // the search skips the rest fast.
        const unsigned char* p = _start + _position;
        const unsigned char* const lastStart = _start + (_length - patternLength);
        const bool zeroPair = patternLength >= 2 && pattern[0] == 0 && pattern[1] == 0;
        while (p <= lastStart)
        {
            const void* hit = zeroPair ? FindZeroPair(p, lastStart)
                                       : std::memchr(p, pattern[0], static_cast<size_t>(lastStart - p) + 1);
            if (hit == nullptr)
                return nullptr;
            p = static_cast<const unsigned char*>(hit);
            size_t matched = 1;
            while (matched < patternLength && p[matched] == pattern[matched])
                ++matched;
            if (matched == patternLength)
            {
                _position = static_cast<size_t>(p - _start) + patternLength;
                return _start + _position;
            }
            ++p;
        }
        return nullptr;
    }

    const unsigned char* end() const { return _start + _length; }
    size_t GetPosition() const { return _position; }

private:
    const unsigned char* _start;
    size_t _length;
    size_t _position = 0;
};

} // namespace MEDIA_PARSER

#endif
