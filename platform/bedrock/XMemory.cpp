/*
 * A growable byte buffer built on malloc and realloc. _bufferSize is the allocated capacity and
 * _dataSize is the used prefix; Extend hands out room at the end and grows the allocation when
 * needed. Running out of memory or overflowing the size is reported as std::bad_alloc.
 */
#include <Bedrock/XMemory.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Bedrock
{

XMemory::XMemory(unsigned int size) : _bufferSize(size), _dataSize(0), _data(nullptr)
{
    if (size)
    {
        _data = static_cast<unsigned char*>(std::malloc(size));
        if (!_data)
            throw std::bad_alloc();
    }
}

XMemory::~XMemory()
{
    std::free(_data);
}

unsigned char& XMemory::Extend(unsigned int n)
{
    constexpr unsigned int kMax = std::numeric_limits<unsigned int>::max();
    // Checks that the total stays within the unsigned int range before adding.
    if (n > kMax - _dataSize)
        throw std::bad_alloc();
    const unsigned int needed = _dataSize + n;
    if (needed > _bufferSize || !_data)
    {
        // Double the capacity so that repeated small extensions stay linear.
        unsigned int capacity = _bufferSize > kMax / 2 ? kMax : _bufferSize * 2;
        if (capacity < needed)
            capacity = needed;
        if (capacity == 0)
            capacity = 1;
        auto* grown = static_cast<unsigned char*>(std::realloc(_data, capacity));
        if (!grown)
            throw std::bad_alloc();
        _data = grown;
        _bufferSize = capacity;
    }
    unsigned char* first = _data + _dataSize;
    _dataSize = needed;
    // The reference points into the buffer and goes stale after any later Extend that reallocates.
    return *first;
}

XIRef<XMemory> XMemory::Clone() const
{
    XIRef<XMemory> copy(new XMemory(_dataSize));
    // An empty source gives an empty copy that allocates nothing.
    if (_dataSize)
        std::memcpy(&copy->Extend(_dataSize), _data, _dataSize);
    return copy;
}

} // namespace Bedrock
