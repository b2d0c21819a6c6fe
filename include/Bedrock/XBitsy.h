#ifndef BEDROCK_XBITSY_H
#define BEDROCK_XBITSY_H

#include <Bedrock/XExport.h>

#include <cstddef>
#include <cstdint>

namespace Bedrock
{

// Reads a byte range bit by bit, most significant bit first. Never reads outside it.
class BEDROCK_API XBitsy
{
public:
    XBitsy(const unsigned char* data, size_t length) noexcept;

    // The next n bits (n from 0 to 32), unsigned. Throws XException, without consuming
    // anything, when fewer than n bits remain or n is above 32.
    uint32_t GetExactBits(unsigned int n);

    // The next n bits (n from 0 to 32; larger counts read 32). Past the end of the data the stream reads as
    // zero bits: a read that runs off the end returns the bits that remain followed by
    // zeros, and the position stops at the end. Never throws.
    uint32_t GetBits(unsigned int n) noexcept;

    // Number of bits needed to write `value` in binary: 1 for 0 and 1, 2 for 2 and 3,
    // 5 for 16 to 31, 32 for values from 2^31 up.
    static unsigned int NeededBits(uint32_t value) noexcept;

    size_t GetBitPosition() const noexcept { return _bitPos; }
    size_t GetBitsRemaining() const noexcept { return _bitLength - _bitPos; }

private:
    uint32_t Peek(unsigned int n) const noexcept;

    const unsigned char* _data;
    size_t _bitLength;
    size_t _bitPos = 0;
};

} // namespace Bedrock

#endif
