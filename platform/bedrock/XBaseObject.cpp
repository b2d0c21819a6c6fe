/*
 * Provides intrusive reference counting for Bedrock objects, plus a lazily made proxy that can
 * outlive its object. The object holds one reference on its proxy. Its destructor detaches the
 * proxy, so GetObjectPtr returns null afterwards. Release runs the CleanUp hook and deletes the
 * object when the count reaches zero.
 */
#include <Bedrock/XBaseObject.h>
#include <Bedrock/XException.h>

namespace Bedrock
{

XBaseObject::XBaseObject() noexcept : _refCount(0), _proxy(nullptr) {}

XBaseObject::~XBaseObject()
{
    if (XObjectProxy* proxy = _proxy.exchange(nullptr))
    {
        proxy->Detach();
        proxy->Release();
    }
}

int XBaseObject::AddRef() const
{
    // A relaxed increment is enough because taking a reference needs no ordering; the value
    // returned is the count after the increment.
    return _refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int XBaseObject::Release() const
{
    // Acquire-release ordering makes every earlier write made through other references visible to
    // the thread that deletes the object.
    const int count = _refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
    {
        auto* self = const_cast<XBaseObject*>(this);
        self->CleanUp();
        delete self;
    }
    return count;
}

int XBaseObject::GetReferenceCount() const
{
    return _refCount.load(std::memory_order_acquire);
}

bool XBaseObject::QueryInterface(const _X_UUID& id, void** out) const
{
    if (out == nullptr)
        X_THROW_QUIET("Null pointer passed to XBaseObject::QueryInterface");
    // A match on the base id or on the object's own class id hands out a new reference, which the
    // caller then owns.
    if (id == kXBaseObjectClassId || id == GetClassId())
    {
        AddRef();
        *out = const_cast<XBaseObject*>(this);
        return true;
    }
    *out = nullptr;
    return false;
}

_X_UUID XBaseObject::GetClassId() const
{
    return kXBaseObjectClassId;
}

XIRef<XObjectProxy> XBaseObject::GetProxy() const
{
    XObjectProxy* proxy = _proxy.load(std::memory_order_acquire);
    if (!proxy)
    {
        auto* fresh = new XObjectProxy(this);
        fresh->AddRef(); // the object's own reference
        // Only one proxy is ever stored, because compare_exchange installs this one only while the
        // slot is still null.
        if (_proxy.compare_exchange_strong(proxy, fresh, std::memory_order_acq_rel))
            proxy = fresh;
        else
            fresh->Release(); // another thread won; `proxy` now holds its proxy
    }
    return XIRef<XObjectProxy>(proxy);
}

void XBaseObject::CleanUp() {}

XObjectProxy::XObjectProxy(const XBaseObject* object) noexcept : _object(object) {}

void* XObjectProxy::GetObjectPtr() const noexcept
{
    return const_cast<XBaseObject*>(_object.load(std::memory_order_acquire));
}

_X_UUID XObjectProxy::GetClassId() const
{
    return kXObjectProxyClassId;
}

void XObjectProxy::Detach() noexcept
{
    _object.store(nullptr, std::memory_order_release);
}

} // namespace Bedrock
