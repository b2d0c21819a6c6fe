/*
 * Shares ownership of an object that has no count of its own. The pointer is paired with a
 * separately allocated XBaseObject, which serves only as the counter. Construction from a raw
 * pointer creates the counter and takes the first reference; copies, including converting copies
 * from XRef<U>, share that same counter and add to it. Clear runs on destruction and when a
 * swapped temporary ends after assignment; it releases the counter and deletes the object once
 * Release reports zero or less.
 */
#ifndef BEDROCK_XREF_H
#define BEDROCK_XREF_H

#include <Bedrock/XBaseObject.h>
#include <Bedrock/XDebug.h>

#include <cstddef>
#include <new>
#include <utility>

namespace Bedrock
{

// Shared ownership of a plain object through a separate counter (a bare XBaseObject).
// The last holder deletes the object through its own (virtual, when polymorphic)
// destructor. Safe to copy and drop on several threads at once.
template <class T>
class XRef
{
public:
    XRef() noexcept = default;
    XRef(std::nullptr_t) noexcept {}
    // Takes ownership of `ptr`. If the counter cannot be made the object is deleted and
    // std::bad_alloc propagates.
    explicit XRef(T* ptr) : _ptr(ptr)
    {
        // A null pointer makes no counter, so an empty XRef has a null _counter and
        // GetReferenceCount gives 0.
        if (!_ptr)
            return;
        try
        {
            _counter = new XBaseObject();
        }
        catch (...)
        {
            delete ptr;
            _ptr = nullptr;
            throw;
        }
        // This holder's reference on the newly made counter.
        _counter->AddRef();
    }
    XRef(const XRef& other) noexcept : _ptr(other._ptr), _counter(other._counter) { Acquire(); }
    XRef(XRef&& other) noexcept
        : _ptr(std::exchange(other._ptr, nullptr)), _counter(std::exchange(other._counter, nullptr))
    {
    }
    template <class U>
    XRef(const XRef<U>& other) noexcept : _ptr(other._ptr), _counter(other._counter)
    {
        Acquire();
    }
    ~XRef() { Clear(); }

    XRef& operator=(const XRef& other)
    {
        // Holders that already share one counter skip the work. Otherwise copy-then-swap takes the
        // new reference before the old one is dropped, and the temporary's destructor releases
        // what this held.
        if (this != &other && _counter != other._counter)
        {
            XRef copy(other);
            Swap(copy);
        }
        return *this;
    }
    XRef& operator=(XRef&& other) noexcept
    {
        if (this != &other)
        {
            // Moving into a temporary and swapping leaves other empty, and releases this holder's
            // old object when moved goes out of scope.
            XRef moved(std::move(other));
            Swap(moved);
        }
        return *this;
    }
    XRef& operator=(std::nullptr_t)
    {
        Clear();
        return *this;
    }

    T* operator->() const
    {
        X_DEBUG_ASSERT(_ptr && _counter);
        return _ptr;
    }
    T& operator*() const
    {
        X_DEBUG_ASSERT(_ptr && _counter);
        return *_ptr;
    }

    T* Get() const noexcept { return _ptr; }
    bool IsValid() const noexcept { return _ptr != nullptr; }
    bool IsEmpty() const noexcept { return _ptr == nullptr; }
    explicit operator bool() const noexcept { return _ptr != nullptr; }
    // The number of holders sharing this object, or 0 for an empty XRef.
    int GetReferenceCount() const { return _counter ? _counter->GetReferenceCount() : 0; }

    void Clear()
    {
        // Both members are cleared before Release, so this holder is empty whatever the deletion
        // does. Only the holder whose Release brings the count to zero or below deletes the
        // object.
        T* ptr = std::exchange(_ptr, nullptr);
        XBaseObject* counter = std::exchange(_counter, nullptr);
        if (counter && counter->Release() <= 0)
            delete ptr;
    }

    void Swap(XRef& other) noexcept
    {
        std::swap(_ptr, other._ptr);
        std::swap(_counter, other._counter);
    }

    friend bool operator==(const XRef& a, const XRef& b) noexcept { return a._ptr == b._ptr; }
    friend bool operator==(const XRef& a, std::nullptr_t) noexcept { return a._ptr == nullptr; }

private:
    template <class U>
    friend class XRef;

    void Acquire() noexcept
    {
        if (_counter)
            _counter->AddRef();
    }

    T* _ptr = nullptr;
    XBaseObject* _counter = nullptr;
};

} // namespace Bedrock

#endif
