#ifndef BEDROCK_XDOMPARSERNODE_H
#define BEDROCK_XDOMPARSERNODE_H

#include <Bedrock/XBaseObject.h>
#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XHash.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XString.h>

#include <list>

namespace Bedrock
{

inline constexpr _X_UUID kXDomParserNodeClassId = {
    {0xa6, 0x6c, 0x82, 0xbf, 0x20, 0xb6, 0x4d, 0x51, 0xa0, 0xfd, 0xc6, 0xd6, 0x59, 0x78, 0xe0, 0x19}};

// One node of an XML tree: a tag, its text, its name-to-text attributes (the metadata
// set), its children (held strongly) and its parent (held weakly, through the parent's
// proxy), so a tree has no reference cycle and goes when its root's last holder lets go.
//
// Construction, AddChild and _Copy are the base library's (X_LIB); the accessors are the
// system's. The base library's copy is deep: the copy gets its own copies of the
// children (whose parent is the copy) and keeps its own parent link, so assigning a node
// never moves it within its tree; the children it had lose their parent link.
class X_SPLIT_CLASS XDomParserNode : public XBaseObject
{
public:
    // An empty node: no tag, no data, no attributes, no end tag.
    X_LIB XDomParserNode();
    X_LIB XDomParserNode(const XString& tagName, const XString& data, const XHash<XString>& metaData, bool hasEndTag);
    // A deep copy of `other` (see _Copy), with no parent.
    X_LIB XDomParserNode(const XDomParserNode& other);
    // Member order makes the destruction order: the metadata set, then the children,
    // then the parent proxy, then the texts.
    ~XDomParserNode() override = default;

    XDomParserNode& operator=(const XDomParserNode& other)
    {
        _Copy(other);
        return *this;
    }

    XString GetTagName() const { return _tagName; }
    void SetTagName(const XString& tagName) { _tagName = tagName; }
    XString GetData() const { return _data; }
    XHash<XString> GetMetaDataSet() const { return _metaData; }
    const std::list<XIRef<XDomParserNode>>& GetChildren() const { return _children; }
    bool HasEndTag() const { return _hasEndTag; }

    // Null when no parent is set, when the parent is gone or when it is not a node.
    XIRef<XDomParserNode> GetParent() const
    {
        if (!_parent)
            return XIRef<XDomParserNode>();
        auto* object = static_cast<XBaseObject*>(_parent->GetObjectPtr());
        IXUnknown* unknown = object;
        auto* node = dynamic_cast<XDomParserNode*>(unknown);
        // A count of 0 means the parent is already on its way out.
        if (!node || node->GetReferenceCount() <= 0)
            return XIRef<XDomParserNode>();
        return XIRef<XDomParserNode>(node);
    }

    void SetParent(XIRef<XDomParserNode> parent)
    {
        _parent.Clear();
        if (parent)
            _parent = parent->GetProxy();
    }

    // Appends `child` and makes this node its parent; a child of another node leaves that
    // node's children first. A null child, this node itself or one of its ancestors is
    // refused with a plain throw (an ancestor would make a cycle).
    X_LIB void AddChild(const XIRef<XDomParserNode>& child);

    // Copies `other` into this node (see the class comment). All or nothing: on failure
    // this node is unchanged.
    X_LIB void _Copy(const XDomParserNode& other);

    _X_UUID GetClassId() const override { return kXDomParserNodeClassId; }
    bool QueryInterface(const _X_UUID& id, void** out) const override
    {
        if (out == nullptr)
            X_THROW_QUIET("Null pointer passed to XBaseObject::QueryInterface");
        return XBaseObject::QueryInterface(id, out);
    }
    int AddRef() const override { return XBaseObject::AddRef(); }
    int Release() const override { return XBaseObject::Release(); }
    int GetReferenceCount() const override { return XBaseObject::GetReferenceCount(); }

private:
    XString _tagName;
    XString _data;
    XIRef<XObjectProxy> _parent;
    std::list<XIRef<XDomParserNode>> _children;
    XHash<XString> _metaData;
    bool _hasEndTag;
};

} // namespace Bedrock

#endif
