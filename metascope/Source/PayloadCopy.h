#ifndef METASCOPE_PAYLOADCOPY_H
#define METASCOPE_PAYLOADCOPY_H

#include <Bedrock/XException.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>

#include <cstring>

namespace MetaScope
{

// A fresh buffer whose data size is exactly `length`, holding a copy of `data`. An
// allocation failure leaves as the allocation throw, before the caller has changed
// anything.
inline Bedrock::XIRef<Bedrock::XMemory> CopyPayload(const unsigned char* data, unsigned int length)
{
    Bedrock::XIRef<Bedrock::XMemory> copy;
    X_TRY_ALLOC(copy = new Bedrock::XMemory(length));
    X_TRY_ALLOC(copy->Extend(length));
    // memcpy wants a valid source even for zero bytes.
    if (length > 0)
        std::memcpy(copy->Map(), data, length);
    return copy;
}

} // namespace MetaScope

#endif
