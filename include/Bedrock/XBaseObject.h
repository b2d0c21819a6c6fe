#ifndef BEDROCK_XBASEOBJECT_H
#define BEDROCK_XBASEOBJECT_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>

#include <atomic>
#include <cstring>

namespace Bedrock
{

// A 16-byte class identifier, compared byte for byte.
struct _X_UUID
{
    unsigned char bytes[16];
};

inline bool operator==(const _X_UUID& a, const _X_UUID& b) noexcept
{
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

class BEDROCK_API XUuid
{
public:
    XUuid() noexcept : _id{} {}
    XUuid(const _X_UUID& id) noexcept : _id(id) {}
    const _X_UUID& Get() const noexcept { return _id; }
    bool operator==(const XUuid& other) const noexcept { return _id == other._id; }
    bool operator==(const _X_UUID& other) const noexcept { return _id == other; }

private:
    _X_UUID _id;
};

inline constexpr _X_UUID kXBaseObjectClassId = {
    {0x7c, 0x32, 0xd1, 0x8d, 0xba, 0x80, 0x42, 0x1b, 0xab, 0x06, 0x20, 0x9f, 0xaa, 0xaf, 0xd8, 0x1f}};
inline constexpr _X_UUID kXObjectProxyClassId = {
    {0x8f, 0xc2, 0xbe, 0x4f, 0x5a, 0x34, 0x4b, 0xdb, 0xa6, 0xbf, 0x44, 0x26, 0x4d, 0xa9, 0x99, 0x4a}};

class XObjectProxy;

class X_VISIBLE IXUnknown
{
public:
    virtual ~IXUnknown() = default;
    virtual int AddRef() const = 0;
    virtual int Release() const = 0;
    virtual int GetReferenceCount() const = 0;
    virtual bool QueryInterface(const _X_UUID& id, void** out) const = 0;
    virtual _X_UUID GetClassId() const = 0;
};

class X_VISIBLE IXWeakReference : public IXUnknown
{
public:
    virtual XIRef<XObjectProxy> GetProxy() const = 0;
};

// Intrusively counted object. It is born with a count of 0; whoever keeps it takes a
// reference (normally by storing it in an XIRef) and the last Release destroys it.
// Counts are atomic, so references may be taken and dropped on several threads.
class BEDROCK_API XBaseObject : public IXWeakReference
{
public:
    XBaseObject() noexcept;
    XBaseObject(const XBaseObject&) = delete;
    XBaseObject& operator=(const XBaseObject&) = delete;
    ~XBaseObject() override;

    int AddRef() const override;
    // Returns the new count; at zero, calls CleanUp and destroys the object.
    int Release() const override;
    int GetReferenceCount() const override;
    // Answers this object for XBaseObject's identifier and for GetClassId(), taking a
    // reference for the caller; else stores null and returns false.
    // A null `out` is a quiet throw.
    bool QueryInterface(const _X_UUID& id, void** out) const override;
    _X_UUID GetClassId() const override;
    // The weak handle of this object, made on first use and shared afterwards.
    XIRef<XObjectProxy> GetProxy() const override;

protected:
    // Last call before destruction, while the object is still whole.
    virtual void CleanUp();

private:
    mutable std::atomic<int> _refCount;
    mutable std::atomic<XObjectProxy*> _proxy;
};

// Weak handle: reads the object while it lives, null once it is destroyed.
class BEDROCK_API XObjectProxy : public XBaseObject
{
public:
    explicit XObjectProxy(const XBaseObject* object) noexcept;
    void* GetObjectPtr() const noexcept;
    _X_UUID GetClassId() const override;

private:
    friend class XBaseObject;
    void Detach() noexcept;

    std::atomic<const XBaseObject*> _object;
};

} // namespace Bedrock

#endif
