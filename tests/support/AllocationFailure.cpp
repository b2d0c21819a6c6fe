/*
 * Replaces the program's global operator new and delete with malloc and free, and lets a
 * FailAllocation arm a countdown that makes one chosen allocation on the current thread fail.
 * Every throwing form goes through Allocate, which ticks the countdown before it calls malloc. The
 * nothrow forms wrap Allocate and turn any exception into null. The countdown and the flag are
 * thread_local, so allocations on other threads neither tick it nor fail.
 */
#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace
{

thread_local int tCountdown = 0;
thread_local bool tHappened = false;

bool FailThisOne()
{
    // A countdown of 0 means disarmed. With nth = 2, the first call drops it to 1 and passes, and
    // the second drops it to 0 and fails. It then stays 0, so later calls succeed.
    if (tCountdown > 0 && --tCountdown == 0)
    {
        tHappened = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size)
{
    if (FailThisOne())
        throw std::bad_alloc();
    for (;;)
    {
        // malloc(0) may return null, which would look like exhaustion; asking for one byte keeps a
        // zero-size new returning a usable pointer.
        if (void* p = std::malloc(size ? size : 1))
            return p;
        // While malloc fails, the installed new_handler is called and the allocation retried; with
        // no handler installed, bad_alloc is thrown.
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* AllocateNoThrow(std::size_t size) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace

FailAllocation::FailAllocation(int nth)
{
    tCountdown = nth;
    tHappened = false;
}

FailAllocation::~FailAllocation()
{
    // Disarming here keeps a failure that has not come yet from striking after the object is gone.
    tCountdown = 0;
}

bool FailAllocation::Happened() const
{
    return tHappened;
}

// Every ordinary form is replaced, so that new and delete always pair up (malloc and
// free), also under the sanitizers.
void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateNoThrow(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
