#ifndef TESTS_SUPPORT_BITWRITER_H
#define TESTS_SUPPORT_BITWRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes bit fields most significant bit first, for hand-made stream headers.
class BitWriter
{
public:
    BitWriter& U(unsigned int bits, uint64_t value)
    {
        for (unsigned int i = bits; i-- > 0;)
            Bit((value >> i) & 1);
        return *this;
    }
    BitWriter& Flag(bool value) { return U(1, value ? 1 : 0); }
    // ue(v), for values up to 2^32 - 1.
    BitWriter& UE(uint64_t value)
    {
        const uint64_t code = value + 1;
        unsigned int width = 0;
        while ((code >> width) > 1)
            ++width;
        U(width, 0);
        return U(width + 1, code);
    }
    BitWriter& SE(int64_t value)
    {
        return UE(value > 0 ? 2 * static_cast<uint64_t>(value) - 1 : 2 * static_cast<uint64_t>(-value));
    }
    // rbsp_trailing_bits: a one bit, then zeros up to the byte boundary.
    BitWriter& Trailing()
    {
        Bit(1);
        while (_used != 0)
            Bit(0);
        return *this;
    }
    // The bytes written so far; a partial last byte is padded with zeros.
    const std::vector<unsigned char>& Bytes() const { return _bytes; }
    size_t BitCount() const { return _bitCount; }

private:
    void Bit(uint64_t bit)
    {
        if (_used == 0)
            _bytes.push_back(0);
        if (bit)
            _bytes.back() |= static_cast<unsigned char>(0x80 >> _used);
        _used = (_used + 1) & 7;
        ++_bitCount;
    }

    std::vector<unsigned char> _bytes;
    unsigned int _used = 0;
    size_t _bitCount = 0;
};

#endif
