#ifndef BEDROCK_XHASH_H
#define BEDROCK_XHASH_H

#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XInternalList.h>
#include <Bedrock/XString.h>

#include <cstdint>
#include <new>
#include <utility>

namespace Bedrock
{

// The two hash functions of XHash. Each reads the key's bytes up to the first zero byte
// as signed 8-bit values, computes in unsigned 32-bit arithmetic (wrapping), stores the
// bucket index in *index and returns 0. A bucket count of 0 gives index 0.
//
// Default (hash type 0): 5381, then for each byte h = h * 33 + byte.
inline int XHashDefaultFunc(unsigned int bucketCount, const char* key, unsigned int* index)
{
    std::uint32_t h = 5381;
    for (const char* p = key; *p; ++p)
        h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
    *index = bucketCount ? h % bucketCount : 0;
    return 0;
}

// Alternative (any other hash type): the bucket count, then for each byte
// h = (h << 4) + byte, and the lowest bit flipped when h is not zero.
inline int XHashAlternativeFunc(unsigned int bucketCount, const char* key, unsigned int* index)
{
    std::uint32_t h = bucketCount;
    for (const char* p = key; *p; ++p)
    {
        h = (h << 4) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
        if (h != 0)
            h ^= 1u;
    }
    *index = bucketCount ? h % bucketCount : 0;
    return 0;
}

// A hash table from non-empty XString keys to values of T, with separate chaining. The
// keys are also kept in an XInternalList, so iteration follows insertion order, or the
// comparator's order when one is given. The table doubles its buckets before an
// insertion that finds it half full.
//
// Allocation failures never leave the table half-changed:
// - growing relinks the existing chain nodes into the new bucket array, so once that
//   array is allocated nothing can fail; if it cannot be allocated the table keeps its
//   size and the insertion goes on;
// - Add links the new node into its bucket only after its key is in the key list;
// - Clear allocates the new minimum table before it frees anything, and keeps every
//   element when that allocation fails.
// A bucket count of 0 given to the constructor counts as 1.
//
// Clear and assignment reset the table's own cursor; iterators from GetIterator must not
// be used across them.
template <class T>
class X_VISIBLE XHash : public IXIterate<T>
{
    // One chain node.
    class XHashList
    {
    public:
        XHashList(const T& value, const XString& key) : _value(value), _key(key), _next(nullptr) {}
        virtual ~XHashList() = default;

        T _value;
        XString _key;
        XHashList* _next;
    };

public:
    using CompFunc = int (*)(const XString& a, const XString& b, void* context);
    using HashFunc = int (*)(unsigned int bucketCount, const char* key, unsigned int* index);

    class XHashIter : public IXIterate<T>
    {
    public:
        XHashIter(const XHashIter&) = default;
        XHashIter& operator=(const XHashIter&) = default;

        unsigned int GetElemCount() const override { return _table->_count; }
        void IterStart(bool forward) override { _keyIter.IterStart(forward); }
        void Iterate() override { _keyIter.Iterate(); }
        // The current key's value, or null when the iterator is on no key.
        T* IterData() const override { return _keyIter.IterValid() ? _table->_Find(*_keyIter.IterData()) : nullptr; }
        bool IterValid() const override { return _keyIter.IterValid(); }
        // The current key up to its first zero byte; empty when the iterator is on no key.
        virtual XString IterKey() { return _keyIter.IterValid() ? XString(_keyIter.IterData()->c_str()) : XString(); }

    private:
        friend class XHash;

        XHashIter(const XHash* table, bool forward) : _table(table), _keyIter(table->_keys.GetIterator(forward)) {}

        const XHash* _table;
        typename XInternalList<XString>::InternalListIter _keyIter;
    };

    explicit XHash(CompFunc comparator = nullptr, void* context = nullptr, unsigned int size = 20, int hashType = 0)
        : _keys(comparator, context), _cursor(this, true), _buckets(nullptr),
          _hash(hashType == 0 ? &XHashDefaultFunc : &XHashAlternativeFunc), _bucketCount(size ? size : 1), _count(0)
    {
        _buckets = NewBuckets(_bucketCount);
        if (!_buckets)
            X_THROW("libc malloc() failed.");
    }

    // Same comparator and keys (added in the other's key order), but always the default
    // hash and 20 buckets to start with, whatever the other table used.
    XHash(const XHash& other)
        : _keys(other._keys.GetCompFunc(), other._keys.GetCompContext()), _cursor(this, true), _buckets(nullptr),
          _hash(&XHashDefaultFunc), _bucketCount(kMinBuckets), _count(0)
    {
        _buckets = NewBuckets(_bucketCount);
        if (!_buckets)
            X_THROW("libc malloc() failed.");
        try
        {
            for (auto it = other._keys.GetIterator(true); it.IterValid(); it.Iterate())
                Add(*it.IterData(), *other._Find(*it.IterData()));
        }
        catch (...)
        {
            FreeChains();
            delete[] _buckets;
            throw;
        }
    }

    // A copy as the copy constructor makes it (default hash); on failure this table is
    // unchanged.
    XHash& operator=(const XHash& other)
    {
        if (this != &other)
        {
            XHash copy(other);
            Swap(copy);
        }
        return *this;
    }

    ~XHash() override
    {
        FreeChains();
        delete[] _buckets;
    }

    void Swap(XHash& other) noexcept
    {
        _keys.Swap(other._keys);
        std::swap(_buckets, other._buckets);
        std::swap(_hash, other._hash);
        std::swap(_bucketCount, other._bucketCount);
        std::swap(_count, other._count);
        _cursor = XHashIter(this, true);
        other._cursor = XHashIter(&other, true);
    }

    void Add(const XString& key, const T& value)
    {
        if (key.empty())
            X_THROW("XHash keys must have a Length greater than 0.");
        if (_count >= _bucketCount / 2)
            Grow();

        unsigned int index = 0;
        _hash(_bucketCount, key.c_str(), &index);
        for (XHashList* n = _buckets[index]; n; n = n->_next)
            if (n->_key == key)
                X_THROW("An object with key [%s] already exists in the table.", key.c_str());

        XHashList* node = nullptr;
        try
        {
            node = new XHashList(value, key);
        }
        catch (const std::bad_alloc&)
        {
            X_THROW("Unable to allocate new XHashList object.");
        }
        try
        {
            if (_keys.IsSorted())
                _keys.InsertSorted(key);
            else
                _keys.Append(key);
        }
        catch (...)
        {
            delete node;
            throw;
        }
        node->_next = _buckets[index];
        _buckets[index] = node;
        ++_count;
    }

    // The value stored under `key` up to its first zero byte, or null.
    T* Find(const XString& key) const { return _Find(XString(key.c_str())); }

    virtual void Clear()
    {
        XHashList** fresh = NewBuckets(kMinBuckets);
        if (!fresh)
            X_THROW("Unable to allocate new minimum table.");
        FreeChains();
        _keys.Clear();
        delete[] _buckets;
        _buckets = fresh;
        _bucketCount = kMinBuckets;
        _count = 0;
        _cursor = XHashIter(this, true);
    }

    unsigned int GetElemCount() const override { return _keys.GetElemCount(); }
    virtual bool Empty() const { return _keys.Empty(); }

    // On the first (forward) or last (backward) key.
    XHashIter GetIterator(bool forward) const { return XHashIter(this, forward); }

    // The table's own cursor.
    void IterStart(bool forward) override { _cursor.IterStart(forward); }
    void Iterate() override { _cursor.Iterate(); }
    T* IterData() const override { return _cursor.IterData(); }
    bool IterValid() const override { return _cursor.IterValid(); }
    virtual XString IterKey() { return _cursor.IterKey(); }

    unsigned int GetBucketCount() const { return _bucketCount; }
    HashFunc GetHashFunc() const { return _hash; }

private:
    static constexpr unsigned int kMinBuckets = 20;

    static XHashList** NewBuckets(unsigned int count)
    {
        return new (std::nothrow) XHashList* [count] {};
    }

    T* _Find(const XString& key) const
    {
        if (key.empty())
            X_THROW("XHash keys must have a Length greater than 0.");
        unsigned int index = 0;
        _hash(_bucketCount, key.c_str(), &index);
        for (XHashList* n = _buckets[index]; n; n = n->_next)
            if (n->_key == key)
                return &n->_value;
        return nullptr;
    }

    void Grow() noexcept
    {
        if (_bucketCount > ~0u / 2)
            return;
        const unsigned int grownCount = _bucketCount * 2;
        XHashList** grown = NewBuckets(grownCount);
        if (!grown)
            return;
        for (unsigned int b = 0; b < _bucketCount; ++b)
        {
            while (XHashList* node = _buckets[b])
            {
                _buckets[b] = node->_next;
                unsigned int index = 0;
                _hash(grownCount, node->_key.c_str(), &index);
                node->_next = grown[index];
                grown[index] = node;
            }
        }
        delete[] _buckets;
        _buckets = grown;
        _bucketCount = grownCount;
    }

    void FreeChains() noexcept
    {
        for (unsigned int b = 0; b < _bucketCount; ++b)
            for (XHashList* n = std::exchange(_buckets[b], nullptr); n;)
                delete std::exchange(n, n->_next);
    }

    XInternalList<XString> _keys;
    XHashIter _cursor;
    XHashList** _buckets;
    HashFunc _hash;
    unsigned int _bucketCount;
    unsigned int _count;
};

// Compiled into and exported from libMetaScope.
#if !defined(BEDROCK_BUILDING)
extern template class X_SYS_INSTANTIATION XHash<XString>;
#endif

} // namespace Bedrock

#endif
