#ifndef BEDROCK_XINTERNALLIST_H
#define BEDROCK_XINTERNALLIST_H

#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XString.h>

#include <new>
#include <utility>

// Marks the explicit instantiations that libMetaScope compiles in and exports. On ELF
// the class templates are visible already; Windows exports and imports each one.
#if defined(_WIN32)
#    define X_SYS_INSTANTIATION METASCOPE_API
#else
#    define X_SYS_INSTANTIATION
#endif

namespace Bedrock
{

// Iteration shared by the list and the hash table: a cursor that walks the elements
// forward or backward.
template <class T>
class X_VISIBLE IXIterate
{
public:
    virtual ~IXIterate() = default;
    virtual unsigned int GetElemCount() const = 0;
    virtual void IterStart(bool forward) = 0;
    virtual void Iterate() = 0;
    // The current element, or null when the cursor is on none.
    virtual T* IterData() const = 0;
    virtual bool IterValid() const = 0;
};

// A doubly linked list of values with a built-in cursor. Built with a comparator it is
// sorted (InsertSorted only; an equal value goes before those already present),
// without one it keeps insertion order (Append only).
//
// Iterators point at nodes: an iterator on a removed element must not be used again,
// except the list's own cursor, which RemoveAtIter moves on to the next element in the
// cursor's direction. A failed insertion leaves the list as it was.
template <class T>
class X_VISIBLE XInternalList : public IXIterate<T>
{
    struct Node
    {
        Node(const T& value, Node* nextNode, Node* prevNode) : data(value), next(nextNode), prev(prevNode) {}
        T data;
        Node* next;
        Node* prev;
    };

public:
    using CompFunc = int (*)(const T& a, const T& b, void* context);

    class InternalListIter : public IXIterate<T>
    {
    public:
        InternalListIter(const InternalListIter&) = default;
        InternalListIter& operator=(const InternalListIter&) = default;

        unsigned int GetElemCount() const override { return _list->_count; }
        void IterStart(bool forward) override
        {
            _forward = forward;
            _node = forward ? _list->_first : _list->_last;
        }
        void Iterate() override
        {
            if (!_node)
                X_THROW("Bedrock::XInternalList::Iterate(): Cannot iterate an invalid iterator.");
            _node = _forward ? _node->next : _node->prev;
        }
        T* IterData() const override { return _node ? &_node->data : nullptr; }
        bool IterValid() const override { return _node != nullptr; }

    private:
        friend class XInternalList;

        InternalListIter(const XInternalList* list, bool forward) : _node(nullptr), _list(list), _forward(forward)
        {
            IterStart(forward);
        }

        Node* _node;
        const XInternalList* _list;
        bool _forward;
    };

    explicit XInternalList(CompFunc comparator = nullptr, void* context = nullptr)
        : _first(nullptr), _last(nullptr), _count(0), _cursor(this, true), _comp(comparator), _context(context)
    {
    }

    // Same elements in the same order, same comparator; the copy's cursor starts on no
    // element.
    XInternalList(const XInternalList& other)
        : _first(nullptr), _last(nullptr), _count(0), _cursor(this, true), _comp(other._comp), _context(other._context)
    {
        try
        {
            for (Node* n = other._first; n; n = n->next)
                _Append(n->data);
        }
        catch (...)
        {
            FreeNodes();
            throw;
        }
    }

    // All or nothing: on failure this list is unchanged. The cursor starts over on no
    // element.
    XInternalList& operator=(const XInternalList& other)
    {
        if (this != &other)
        {
            XInternalList copy(other);
            Swap(copy);
        }
        return *this;
    }

    ~XInternalList() override { FreeNodes(); }

    // Exchanges the contents and comparators; both cursors start over on no element.
    void Swap(XInternalList& other) noexcept
    {
        std::swap(_first, other._first);
        std::swap(_last, other._last);
        std::swap(_count, other._count);
        std::swap(_comp, other._comp);
        std::swap(_context, other._context);
        _cursor._node = other._cursor._node = nullptr;
        _cursor._forward = other._cursor._forward = true;
    }

    void Append(const T& value)
    {
        if (IsSorted())
            X_THROW("Bedrock::XInternalList::Append() Not Supported: The list is sorted.");
        _Append(value);
    }

    void InsertSorted(const T& value)
    {
        if (!IsSorted())
            X_THROW("Bedrock::XInternalList::InsertSorted() Not Supported: The list is not sorted.");
        for (InternalListIter it(this, true); it.IterValid(); it.Iterate())
        {
            if (_comp(value, *it.IterData(), _context) <= 0)
            {
                _InsertBeforeIter(value, it);
                return;
            }
        }
        _Append(value);
    }

    // On the first (forward) or last (backward) element; invalid when the list is empty.
    InternalListIter GetIterator(bool forward) const { return InternalListIter(this, forward); }

    // Removes the element under `it` and returns a forward iterator on the element that
    // followed it. A refused call changes nothing.
    InternalListIter RemoveAtIter(InternalListIter it)
    {
        if (!it.IterValid())
            X_THROW("Bedrock::XInternalList::RemoveAtIter() Given iterator is invalid.");
        if (it._list != this)
            X_THROW("Bedrock::XInternalList::RemoveAtIter() Given iterator points to a different container.");
        if (!it._forward)
            X_THROW("Bedrock::XInternalList::RemoveAtIter() You cannot insert with a reverse iterator.");

        Node* node = it._node;
        (node->prev ? node->prev->next : _first) = node->next;
        (node->next ? node->next->prev : _last) = node->prev;
        if (_cursor._node == node)
            _cursor._node = _cursor._forward ? node->next : node->prev;

        InternalListIter next(this, true);
        next._node = node->next;
        delete node;
        --_count;
        return next;
    }

    virtual void Clear()
    {
        InternalListIter it(this, true);
        while (it.IterValid())
            it = RemoveAtIter(it);
        _count = 0;
    }

    unsigned int GetElemCount() const override { return _count; }
    virtual bool Empty() const { return _count == 0; }
    bool IsSorted() const { return _comp != nullptr; }
    CompFunc GetCompFunc() const { return _comp; }
    void* GetCompContext() const { return _context; }

    // The list's own cursor.
    void IterStart(bool forward) override { _cursor.IterStart(forward); }
    void Iterate() override { _cursor.Iterate(); }
    T* IterData() const override { return _cursor.IterData(); }
    bool IterValid() const override { return _cursor.IterValid(); }

private:
    void _Append(const T& value)
    {
        Node* node = nullptr;
        try
        {
            node = new Node(value, nullptr, _last);
        }
        catch (const std::bad_alloc&)
        {
            X_THROW("Bedrock::XInternalList::_Append() memory allocation failed.");
        }
        (_last ? _last->next : _first) = node;
        _last = node;
        ++_count;
    }

    void _InsertBeforeIter(const T& value, InternalListIter it)
    {
        Node* before = it._node;
        Node* node = nullptr;
        try
        {
            node = new Node(value, before, before->prev);
        }
        catch (const std::bad_alloc&)
        {
            X_THROW("Bedrock::XInternalList::InsertBeforeIter() memory allocation failed.");
        }
        (before->prev ? before->prev->next : _first) = node;
        before->prev = node;
        ++_count;
    }

    void FreeNodes() noexcept
    {
        for (Node* n = _first; n;)
            delete std::exchange(n, n->next);
        _first = _last = nullptr;
        _count = 0;
        _cursor._node = nullptr;
    }

    Node* _first;
    Node* _last;
    unsigned int _count;
    InternalListIter _cursor;
    CompFunc _comp;
    void* _context;
};

// Compiled into and exported from libMetaScope.
#if !defined(BEDROCK_BUILDING)
extern template class X_SYS_INSTANTIATION IXIterate<XString>;
extern template class X_SYS_INSTANTIATION XInternalList<XString>;
#endif

} // namespace Bedrock

#endif
