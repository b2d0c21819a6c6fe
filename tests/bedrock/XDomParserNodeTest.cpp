/*
 * Tests XDomParserNode, an element with a tag, text, an attribute set and an end-tag flag, kept in
 * a tree where a node holds its children strongly and its parent weakly. The cases check the
 * accessors and that the attribute set is handed out as a copy. They check how reference counts
 * and lifetimes follow the tree links, and that AddChild moves a node and refuses nulls and
 * cycles. They also check that copying clones a whole subtree while assignment keeps a node's own
 * place, and what QueryInterface reports.
 */
#include <Bedrock/XDomParserNode.h>
#include <Bedrock/XMemory.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Iteration.h"
#include "LogCapture.h"
#include "Thrown.h"

using namespace Bedrock;

namespace
{

using Node = XIRef<XDomParserNode>;

// Builds an attribute set from name and value pairs.
XHash<XString> Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    XHash<XString> set;
    for (const auto& [name, value] : pairs)
        set.Add(name, value);
    return set;
}

// Makes a node with no attributes and with an end tag.
Node MakeNode(const char* tag, const char* data = "")
{
    return Node(new XDomParserNode(tag, data, XHash<XString>(), true));
}

// Whether the object behind a proxy still lives.
bool Alive(const XIRef<XObjectProxy>& proxy)
{
    return proxy->GetObjectPtr() != nullptr;
}

// Returns the tags of a node's children in their stored order.
std::vector<std::string> ChildTags(const XDomParserNode& node)
{
    std::vector<std::string> tags;
    for (const auto& child : node.GetChildren())
        tags.emplace_back(child->GetTagName());
    return tags;
}

} // namespace

TEST(XDomParserNodeTest, HoldsItsFields)
{
    const Node node(new XDomParserNode("camera", "front door", Attributes({{"id", "7"}, {"zone", "lobby"}}), true));
    EXPECT_EQ(node->GetTagName(), "camera");
    EXPECT_EQ(node->GetData(), "front door");
    EXPECT_TRUE(node->HasEndTag());
    EXPECT_TRUE(node->GetChildren().empty());
    EXPECT_FALSE(node->GetParent());
    XHash<XString> set = node->GetMetaDataSet();
    EXPECT_EQ(Visit(set), (std::vector<std::string>{"7", "lobby"}));

    node->SetTagName("renamed");
    EXPECT_EQ(node->GetTagName(), "renamed");

    // A default-built node has an empty tag, no end tag and no attributes.
    const Node empty(new XDomParserNode());
    EXPECT_EQ(empty->GetTagName(), "");
    EXPECT_FALSE(empty->HasEndTag());
    EXPECT_TRUE(empty->GetMetaDataSet().Empty());
}

TEST(XDomParserNodeTest, MetaDataSetIsACopy)
{
    const Node node(new XDomParserNode("n", "", Attributes({{"a", "1"}}), false));
    XHash<XString> set = node->GetMetaDataSet();
    *set.Find("a") = "changed";
    set.Add("b", "2");
    // A second call still shows the original value and no "b", so the edits above touched only the
    // copy.
    const XHash<XString> again = node->GetMetaDataSet();
    EXPECT_EQ(*again.Find("a"), "1");
    EXPECT_EQ(again.Find("b"), nullptr);
}

TEST(XDomParserNodeTest, ChildrenAreHeldStronglyAndTheParentWeakly)
{
    XIRef<XObjectProxy> rootProxy, childProxy, keptProxy;
    Node kept = MakeNode("kept");
    {
        Node root = MakeNode("root");
        Node child = MakeNode("child");
        root->AddChild(child);
        root->AddChild(kept);
        rootProxy = root->GetProxy();
        childProxy = child->GetProxy();
        keptProxy = kept->GetProxy();
        EXPECT_EQ(ChildTags(*root), (std::vector<std::string>{"child", "kept"}));
        EXPECT_EQ(child->GetParent(), root);
        // Each count includes the local variable; the child has one more reference, from the
        // root's child list.
        EXPECT_EQ(root->GetReferenceCount(), 1); // children do not hold it
        EXPECT_EQ(child->GetReferenceCount(), 2);
    }
    // The last holder of the root let go: the root and the child nothing else holds go.
    EXPECT_FALSE(Alive(rootProxy));
    EXPECT_FALSE(Alive(childProxy));
    EXPECT_TRUE(Alive(keptProxy));
    // Destroying the root clears kept's parent link and drops the reference held by the root's
    // child list.
    EXPECT_FALSE(kept->GetParent());
    EXPECT_EQ(kept->GetReferenceCount(), 1);
}

TEST(XDomParserNodeTest, SetParentReplacesOrClearsTheLink)
{
    Node a = MakeNode("a"), b = MakeNode("b"), child = MakeNode("child");
    child->SetParent(a);
    EXPECT_EQ(child->GetParent(), a);
    child->SetParent(b);
    EXPECT_EQ(child->GetParent(), b);
    child->SetParent(Node());
    EXPECT_FALSE(child->GetParent());
    // Setting a parent adds no reference to it, so each parent is held only by its local variable.
    EXPECT_EQ(a->GetReferenceCount(), 1);
    EXPECT_EQ(b->GetReferenceCount(), 1);
}

TEST(XDomParserNodeTest, ParentGoneReadsAsNone)
{
    Node parent = MakeNode("parent");
    Node child = MakeNode("child");
    child->SetParent(parent);
    ASSERT_EQ(child->GetParent(), parent);
    // Dropping the last strong reference destroys the parent, and the child's weak link then reads
    // as empty.
    parent = nullptr;
    EXPECT_FALSE(child->GetParent());
}

TEST(XDomParserNodeTest, AddChildMovesAChildFromItsFormerParent)
{
    Node first = MakeNode("first"), second = MakeNode("second"), child = MakeNode("child");
    first->AddChild(child);
    second->AddChild(child);
    EXPECT_TRUE(first->GetChildren().empty());
    EXPECT_EQ(ChildTags(*second), (std::vector<std::string>{"child"}));
    EXPECT_EQ(child->GetParent(), second);
    // Two references, the local one and the one in second's list, show that first released its
    // own.
    EXPECT_EQ(child->GetReferenceCount(), 2);
}

TEST(XDomParserNodeTest, AddChildRefusesCycles)
{
    Node root = MakeNode("root"), mid = MakeNode("mid"), leaf = MakeNode("leaf");
    root->AddChild(mid);
    mid->AddChild(leaf);
    // A cycle through descendants and a node added to itself are both refused with the same
    // message.
    EXPECT_EQ(ThrownMessage([&] { leaf->AddChild(root); }),
              "XDomParserNode::AddChild(): a node cannot be a child of itself or of its descendant.");
    EXPECT_EQ(ThrownMessage([&] { leaf->AddChild(leaf); }),
              "XDomParserNode::AddChild(): a node cannot be a child of itself or of its descendant.");
    EXPECT_EQ(ThrownMessage([&] { leaf->AddChild(Node()); }), "Null child passed to XDomParserNode::AddChild().");
    // The failed calls leave leaf's children unchanged.
    EXPECT_TRUE(leaf->GetChildren().empty());
}

TEST(XDomParserNodeTest, CopyIsDeepAndKeepsItsOwnPlace)
{
    Node root = MakeNode("root");
    Node source(new XDomParserNode("source", "text", Attributes({{"k", "v"}}), true));
    root->AddChild(source);
    Node grandchild = MakeNode("grandchild");
    Node child = MakeNode("child");
    source->AddChild(child);
    child->AddChild(grandchild);

    // Copy construction clones the whole subtree into fresh nodes whose parent links point within
    // the copy, and the copy itself starts with no parent.
    Node copy(new XDomParserNode(*source));
    EXPECT_EQ(copy->GetTagName(), "source");
    EXPECT_EQ(copy->GetData(), "text");
    EXPECT_EQ(*copy->GetMetaDataSet().Find("k"), "v");
    EXPECT_FALSE(copy->GetParent());
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    const Node copiedChild = copy->GetChildren().front();
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copiedChild->GetParent(), copy);
    ASSERT_EQ(copiedChild->GetChildren().size(), 1u);
    EXPECT_EQ(copiedChild->GetChildren().front()->GetTagName(), "grandchild");
    EXPECT_EQ(copiedChild->GetChildren().front()->GetParent(), copiedChild);
    // The source's own child still belongs to the source.
    EXPECT_EQ(child->GetParent(), source);

    // Assignment copies the content but not the place in the tree.
    Node other(new XDomParserNode("other", "", XHash<XString>(), false));
    *source = *other;
    EXPECT_EQ(source->GetTagName(), "other");
    EXPECT_FALSE(source->HasEndTag());
    EXPECT_TRUE(source->GetChildren().empty());
    EXPECT_EQ(source->GetParent(), root);
    EXPECT_FALSE(child->GetParent()); // its old parent dropped it
}

TEST(XDomParserNodeTest, AssigningAnAncestorToItsDescendant)
{
    Node root = MakeNode("root"), child = MakeNode("child");
    root->AddChild(child);
    *child = *root;
    EXPECT_EQ(child->GetTagName(), "root");
    ASSERT_EQ(child->GetChildren().size(), 1u);
    EXPECT_EQ(child->GetChildren().front()->GetTagName(), "child");
    EXPECT_TRUE(child->GetChildren().front()->GetChildren().empty());
    EXPECT_EQ(child->GetParent(), root);
    *child = *child;
    EXPECT_EQ(child->GetChildren().size(), 1u);
}

TEST(XDomParserNodeTest, IdentifiesItselfAndQueriesQuietly)
{
    const Node node = MakeNode("n");
    const _X_UUID expected = {
        {0xa6, 0x6c, 0x82, 0xbf, 0x20, 0xb6, 0x4d, 0x51, 0xa0, 0xfd, 0xc6, 0xd6, 0x59, 0x78, 0xe0, 0x19}};
    EXPECT_TRUE(node->GetClassId() == expected);

    void* out = nullptr;
    // A successful query stores the XBaseObject pointer and adds a reference, which the test
    // releases after each success.
    EXPECT_TRUE(node->QueryInterface(expected, &out));
    EXPECT_EQ(out, static_cast<void*>(static_cast<XBaseObject*>(node.Get())));
    EXPECT_EQ(node->GetReferenceCount(), 2);
    node->Release();
    EXPECT_TRUE(node->QueryInterface(kXBaseObjectClassId, &out));
    node->Release();
    // An unknown class ID makes the query fail and sets the output to null.
    EXPECT_FALSE(node->QueryInterface(kXMemoryClassId, &out));
    EXPECT_EQ(out, nullptr);

    // Captures log records around the throwing call so the test can check what was logged.
    LogCapture log;
    EXPECT_EQ(ThrownMessage([&] { node->QueryInterface(expected, nullptr); }),
              "Null pointer passed to XBaseObject::QueryInterface");
    EXPECT_TRUE(log.Records().empty()); // a quiet throw
}
