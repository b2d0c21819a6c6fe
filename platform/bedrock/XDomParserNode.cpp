// Base-library half of the XML node: construction, building a tree and copying.
#include <Bedrock/XDomParserNode.h>

#include <utility>

namespace Bedrock
{

XDomParserNode::XDomParserNode() : _hasEndTag(false) {}

XDomParserNode::XDomParserNode(const XString& tagName, const XString& data, const XHash<XString>& metaData,
                               bool hasEndTag)
    : _tagName(tagName), _data(data), _metaData(metaData), _hasEndTag(hasEndTag)
{
}

XDomParserNode::XDomParserNode(const XDomParserNode& other) : XBaseObject(), _hasEndTag(false)
{
    _Copy(other);
}

void XDomParserNode::AddChild(const XIRef<XDomParserNode>& child)
{
    if (!child)
        X_THROW("Null child passed to XDomParserNode::AddChild().");
    // Walks up through GetParent: a reference on this node itself could free it when it
    // is not held yet.
    bool cycle = child.Get() == this;
    for (XIRef<XDomParserNode> up = GetParent(); up && !cycle; up = up->GetParent())
        cycle = up == child;
    if (cycle)
        X_THROW("XDomParserNode::AddChild(): a node cannot be a child of itself or of its descendant.");
    // A node sits in one place: it leaves its former parent's children.
    if (XIRef<XDomParserNode> former = child->GetParent())
        former->_children.remove(child);
    _children.push_back(child);
    child->_parent = GetProxy();
}

void XDomParserNode::_Copy(const XDomParserNode& other)
{
    if (&other == this)
        return;
    // Everything is copied aside first, so a failure leaves this node as it was, and
    // copying an ancestor into its descendant reads the descendant before it changes.
    XString tagName = other._tagName;
    XString data = other._data;
    XHash<XString> metaData = other._metaData;
    std::list<XIRef<XDomParserNode>> children;
    for (const auto& child : other._children)
        children.push_back(XIRef<XDomParserNode>(new XDomParserNode(*child)));

    const XIRef<XObjectProxy> self = GetProxy();
    for (auto& child : children)
        child->_parent = self;
    _tagName.swap(tagName);
    _data.swap(data);
    _metaData.Swap(metaData);
    _children.swap(children);
    _hasEndTag = other._hasEndTag;
    // The children this node let go no longer have it as their parent.
    for (auto& dropped : children)
        if (dropped->_parent == self)
            dropped->_parent.Clear();
}

} // namespace Bedrock
