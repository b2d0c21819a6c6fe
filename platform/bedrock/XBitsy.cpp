/*
 * Reads big-endian bit fields from a byte buffer. Peek assembles up to 32 bits from the current
 * bit position without moving it. GetExactBits throws unless all the requested bits remain.
 * GetBits clamps the request and never advances past the end, and NeededBits gives a value's width
 * in bits.
 */
#include <Bedrock/XBitsy.h>
#include <Bedrock/XException.h>

namespace Bedrock
{

// A null buffer gets zero length, so every read from it returns only zero bits.
XBitsy::XBitsy(const unsigned char* data, size_t length) noexcept : _data(data), _bitLength(data ? length * 8 : 0) {}

uint32_t XBitsy::Peek(unsigned int n) const noexcept
{
    // Reads n (<= 32) bits from the current position; bits past the end read as 0.
    uint64_t value = 0;
    size_t pos = _bitPos;
    for (unsigned int got = 0; got < n;)
    {
        if (pos >= _bitLength)
        {
            value <<= (n - got);
            break;
        }
        const unsigned int bitInByte = static_cast<unsigned int>(pos & 7);
        const unsigned int avail = 8 - bitInByte;
        // Each step takes the smaller of what is left in the current byte and what is left of the
        // request: from bit 3, a 6-bit read takes 5 bits, then 1 bit from the next byte.
        const unsigned int take = avail < n - got ? avail : n - got;
        const unsigned int byte = _data[pos >> 3];
        const unsigned int bits = (byte >> (avail - take)) & ((1u << take) - 1u);
        value = (value << take) | bits;
        got += take;
        pos += take;
    }
    return static_cast<uint32_t>(value);
}

uint32_t XBitsy::GetExactBits(unsigned int n)
{
    if (n > 32)
        throw XException("XBitsy::GetExactBits: %u bits requested, at most 32 can be read", n);
    if (n > _bitLength - _bitPos)
        throw XException("XBitsy::GetExactBits: %u bits requested, %zu remain", n, _bitLength - _bitPos);
    const uint32_t value = Peek(n);
    _bitPos += n;
    return value;
}

uint32_t XBitsy::GetBits(unsigned int n) noexcept
{
    if (n > 32)
        n = 32;
    const uint32_t value = Peek(n);
    const size_t left = _bitLength - _bitPos;
    _bitPos += n < left ? n : left;
    return value;
}

unsigned int XBitsy::NeededBits(uint32_t value) noexcept
{
    unsigned int bits = 1;
    // Zero still counts as one bit, and 5 (binary 101) needs 3.
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

} // namespace Bedrock
