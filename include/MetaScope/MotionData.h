#ifndef METASCOPE_MOTIONDATA_H
#define METASCOPE_MOTIONDATA_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>

namespace MetaScope
{

// The motion grid a camera sends with a frame: columns x rows cells, one bit each.
//
// Payload: columns (1 byte), rows (1 byte), then ceil(columns * rows / 8) mask bytes.
// Cell (c, r) is cell index k = r * columns + c (row-major, row 0 first); its bit is
// bit (k % 8) of mask byte k / 8, bit 0 being the least significant. Bits past the last
// cell carry nothing.
//
// Copies share the mask buffer through its reference count; a mask is never written
// after SetData fills it, so copies may be read from different threads.
class METASCOPE_API MotionData
{
public:
    MotionData();
    MotionData(const MotionData& other);
    MotionData& operator=(const MotionData& other);
    ~MotionData();

    // Decodes a payload of `length` bytes and replaces what was held. Throws
    // MetaScopeException when `length` is below 3 or does not match the grid size, and
    // XException (allocation form) when the mask cannot be allocated; in every one of
    // those cases the object is left exactly as it was. `data` must hold `length` bytes.
    void SetData(const unsigned char* data, unsigned int length);
    // Back to the empty grid: no cells, no mask.
    void Clear();

    int Rows() const;
    int Columns() const;
    // First mask byte, or null when no mask is held. Valid while this object or a copy
    // holds the buffer.
    const unsigned char* Bitmask() const;
    unsigned int BitmaskLength() const;

    // True when cell (column, row) saw motion; false for a cell outside the grid. Keeps
    // the bit order in one place for everything that reads the mask.
    bool IsCellSet(int column, int row) const;

private:
    unsigned char _columns;
    unsigned char _rows;
    Bedrock::XIRef<Bedrock::XMemory> _bitmask;
    unsigned int _bitmaskLength;
};

} // namespace MetaScope

#endif
