/*
 * Holds one motion grid read from a payload: a two-byte header giving columns then rows, then one
 * bit per cell packed into bytes. SetData checks the length against the grid size and copies the
 * bitmask before it replaces any stored state. IsCellSet reads a single bit from that copy, and
 * Clear empties it.
 */
#include <MetaScope/MetaScopeException.h>
#include <MetaScope/MotionData.h>

#include "PayloadCopy.h"

#include <utility>

namespace MetaScope
{

namespace
{

constexpr unsigned int kHeaderLength = 2;
constexpr unsigned int kMinimumLength = 3;

} // namespace

MotionData::MotionData() : _columns(0), _rows(0), _bitmask(), _bitmaskLength(0) {}

MotionData::MotionData(const MotionData& other) = default;

MotionData& MotionData::operator=(const MotionData& other) = default;

MotionData::~MotionData() = default;

void MotionData::SetData(const unsigned char* data, unsigned int length)
{
    // Three bytes is the smallest accepted payload, so a grid with zero cells is always rejected,
    // because its expected length would be the two header bytes alone.
    if (length < kMinimumLength)
        X_THROW_TYPED(MetaScopeException, "MotionData: The given length %d was less than our minimum %d",
                      static_cast<int>(length), static_cast<int>(kMinimumLength));

    const unsigned char columns = data[0];
    const unsigned char rows = data[1];
    const unsigned int cells = static_cast<unsigned int>(columns) * rows;
    // The length is the header plus the cells rounded up to whole bytes: 5 columns by 3 rows is 15
    // cells, 1 full byte plus 1 partial, so 4 bytes in all.
    const unsigned int expectedLength = kHeaderLength + cells / 8 + (cells % 8 != 0 ? 1 : 0);
    if (length != expectedLength)
        X_THROW_TYPED(MetaScopeException, "MotionData: The expectedLength %d was not equal to the actual length %d",
                      static_cast<int>(expectedLength), static_cast<int>(length));

    // Everything that can fail happens before the first member changes.
    Bedrock::XIRef<Bedrock::XMemory> bitmask = CopyPayload(data + kHeaderLength, length - kHeaderLength);
    _columns = columns;
    _rows = rows;
    _bitmask = std::move(bitmask);
    _bitmaskLength = length - kHeaderLength;
}

void MotionData::Clear()
{
    _columns = 0;
    _rows = 0;
    _bitmask.Clear();
    _bitmaskLength = 0;
}

int MotionData::Rows() const
{
    return _rows;
}

int MotionData::Columns() const
{
    return _columns;
}

const unsigned char* MotionData::Bitmask() const
{
    return _bitmask ? _bitmask->Map() : nullptr;
}

unsigned int MotionData::BitmaskLength() const
{
    return _bitmaskLength;
}

bool MotionData::IsCellSet(int column, int row) const
{
    if (!_bitmask || column < 0 || row < 0 || column >= _columns || row >= _rows)
        return false;
    // Cells run row by row, least significant bit first within each byte: with 5 columns, column 2
    // of row 1 is index 7, which is bit 7 of byte 0.
    const unsigned int index = static_cast<unsigned int>(row) * _columns + static_cast<unsigned int>(column);
    return (_bitmask->Index(index / 8) >> (index % 8)) & 1;
}

} // namespace MetaScope
