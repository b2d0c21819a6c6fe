#ifndef METASCOPE_USERDATABLOCK_H
#define METASCOPE_USERDATABLOCK_H

#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace MEDIA_PARSER
{

// A new buffer holding a copy of data[0..length). The readers hand user data out this
// way so that it outlives the frame it came from.
inline Bedrock::XIRef<Bedrock::XMemory> CopyUserDataBlock(const unsigned char* data, size_t length)
{
    if (length > 0xFFFFFFFFu)
        throw std::bad_alloc();
    const auto size = static_cast<unsigned int>(length);
    Bedrock::XIRef<Bedrock::XMemory> block(new Bedrock::XMemory(size));
    unsigned char& first = block->Extend(size);
    if (size > 0)
        std::memcpy(&first, data, size);
    return block;
}

} // namespace MEDIA_PARSER

#endif
