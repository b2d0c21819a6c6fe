#ifndef BEDROCK_XMEMORY_H
#define BEDROCK_XMEMORY_H

#include <Bedrock/XBaseObject.h>
#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>

namespace Bedrock
{

inline constexpr _X_UUID kXMemoryClassId = {
    {0x03, 0x52, 0x52, 0xe5, 0x3f, 0x1d, 0x47, 0x03, 0xb1, 0x8d, 0xc8, 0x41, 0x78, 0x8b, 0x7a, 0x04}};

// A counted, growable byte buffer: a capacity (buffer size) and the bytes in use
// (data size). Held through XIRef<XMemory>.
class X_SPLIT_CLASS XMemory : public XBaseObject
{
public:
    // A buffer of `size` bytes of capacity holding no data.
    X_LIB explicit XMemory(unsigned int size = 1024);
    X_LIB ~XMemory() override;

    // Grows the data size by n bytes (reallocating when the capacity is short) and
    // returns the first new byte. Throws std::bad_alloc when the memory is not there
    // or the size would pass 4 GiB. The new bytes are not initialised: write them through
    // the returned reference.
    X_LIB unsigned char& Extend(unsigned int n);
    // A deep copy: same data, capacity of at least the data size.
    X_LIB XIRef<XMemory> Clone() const;

    unsigned char* Map() { return _data; }
    const unsigned char* Map() const { return _data; }
    unsigned char* begin() { return _data; }
    const unsigned char* begin() const { return _data; }
    unsigned char* end() { return _data + _dataSize; }
    const unsigned char* end() const { return _data + _dataSize; }
    unsigned char& Index(unsigned int i) { return _data[i]; }
    const unsigned char& Index(unsigned int i) const { return _data[i]; }
    unsigned int GetBufferSize() const { return _bufferSize; }
    unsigned int GetDataSize() const { return _dataSize; }
    bool empty() const { return _dataSize == 0; }

    _X_UUID GetClassId() const override { return kXMemoryClassId; }
    bool QueryInterface(const _X_UUID& id, void** out) const override
    {
        if (out == nullptr)
            X_THROW_QUIET("Null pointer passed to XBaseObject::QueryInterface");
        return XBaseObject::QueryInterface(id, out);
    }
    int AddRef() const override { return XBaseObject::AddRef(); }
    int Release() const override { return XBaseObject::Release(); }
    int GetReferenceCount() const override { return XBaseObject::GetReferenceCount(); }

private:
    unsigned int _bufferSize;
    unsigned int _dataSize;
    unsigned char* _data;
};

} // namespace Bedrock

#endif
