/*
 * Holds one reference on an object that keeps its own count. Every constructor and assignment that
 * stores a non-null pointer calls its AddRef. Clear, destruction and reassignment call Release on
 * the pointer given up. Moves pass the reference to another holder without touching the count.
 */
#ifndef BEDROCK_XIREF_H
#define BEDROCK_XIREF_H

#include <Bedrock/XDebug.h>

#include <cstddef>
#include <utility>

namespace Bedrock
{

// Holder of one reference on an intrusively counted object (T derives from IXUnknown).
template <class T>
class XIRef
{
public:
    XIRef() noexcept = default;
    XIRef(std::nullptr_t) noexcept {}
    // Adds a reference, so the caller still owns whatever reference it already had on ptr. A null
    // ptr makes an empty holder and nothing is called.
    XIRef(T* ptr) : _ptr(ptr) { Acquire(); }
    XIRef(const XIRef& other) : _ptr(other._ptr) { Acquire(); }
    // The source is left empty and the count does not change, because the single reference only
    // changes holder.
    XIRef(XIRef&& other) noexcept : _ptr(std::exchange(other._ptr, nullptr)) {}
    template <class U>
    XIRef(const XIRef<U>& other) : _ptr(other.Get())
    {
        Acquire();
    }
    ~XIRef() { Clear(); }

    XIRef& operator=(const XIRef& other) { return Assign(other._ptr); }
    XIRef& operator=(T* ptr) { return Assign(ptr); }
    XIRef& operator=(std::nullptr_t)
    {
        Clear();
        return *this;
    }
    XIRef& operator=(XIRef&& other) noexcept
    {
        if (this != &other)
        {
            // Takes other's pointer and empties other in one step. The adopted reference gets no
            // AddRef, and the reference this held is released afterwards.
            T* old = std::exchange(_ptr, std::exchange(other._ptr, nullptr));
            if (old)
                old->Release();
        }
        return *this;
    }

    T* operator->() const
    {
        X_DEBUG_ASSERT(_ptr != NULL);
        return _ptr;
    }
    T& operator*() const
    {
        X_DEBUG_ASSERT(_ptr != NULL);
        return *_ptr;
    }

    // Get and Raw both hand out the pointer without adding a reference, so the caller must not
    // Release it.
    T* Get() const noexcept { return _ptr; }
    T* Raw() const noexcept { return _ptr; }
    bool IsValid() const noexcept { return _ptr != nullptr; }
    bool IsEmpty() const noexcept { return _ptr == nullptr; }
    explicit operator bool() const noexcept { return _ptr != nullptr; }

    void Clear()
    {
        // _ptr is nulled before Release runs, so this holder is already empty while the released
        // object may be destroying itself.
        if (T* old = std::exchange(_ptr, nullptr))
            old->Release();
    }

    // Equality compares the held pointers, not the objects' contents.
    friend bool operator==(const XIRef& a, const XIRef& b) noexcept { return a._ptr == b._ptr; }
    friend bool operator==(const XIRef& a, const T* b) noexcept { return a._ptr == b; }
    friend bool operator==(const XIRef& a, std::nullptr_t) noexcept { return a._ptr == nullptr; }

private:
    void Acquire()
    {
        if (_ptr)
            _ptr->AddRef();
    }
    XIRef& Assign(T* ptr)
    {
        // Take the new reference first: assigning the held object keeps its count.
        if (ptr)
            ptr->AddRef();
        T* old = std::exchange(_ptr, ptr);
        if (old)
            old->Release();
        return *this;
    }

    T* _ptr = nullptr;
};

} // namespace Bedrock

#endif
