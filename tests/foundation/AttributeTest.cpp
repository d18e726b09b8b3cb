/*
 * Checks a tagged value holder and the container that links such items in two ways at once: a
 * chain in insertion order and a binary tree in name order. The two helpers turn each view into a
 * string of one-letter names, so one comparison covers the whole structure. The tree tests compare
 * these strings after adding, deleting and copying, since both views must stay in step.
 */
#include "foundation/Attribute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ChainOrder(const AttributeTree& tree)
{
    std::string order;
    for (NamedItem* a = tree.first; a; a = a->next) order += a->GetName();
    return order;
}

std::string NameOrder(const AttributeTree& tree)
{
    NamedItem* items[16];
    int counter = 0;
    NameTree::FlattenSubtree(tree.root, items, 16, &counter);
    std::string order;
    // Bounded by the array size as well as by counter, so a larger count cannot read past items.
    for (int i = 0; i < counter && i < 16; i++) order += items[i]->GetName();
    return order;
}

}  // namespace

TEST(Attribute, SettersClearTheOtherFields)
{
    Attribute a(nullptr);
    EXPECT_STREQ(a.GetName(), "");
    EXPECT_EQ(a.type, ATTR_NONE);
    EXPECT_EQ(a.GetQuaternion(), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(a.stringValue, "");

    a.SetString("old");
    a.SetPoint3(Point3{1, 2, 3});
    EXPECT_EQ(a.type, ATTR_POINT3);
    EXPECT_EQ(a.stringValue, "");
    a.SetString("text");
    EXPECT_EQ(a.type, ATTR_STRING);
    EXPECT_EQ(a.point3Value, (Point3{0, 0, 0}));
    EXPECT_STREQ(a.GetString(), "text");
    // The argument points into the attribute itself, so a setter that cleared its fields before
    // copying would lose the text.
    a.SetString(a.GetString());  // its own text
    EXPECT_STREQ(a.GetString(), "text");

    a.SetBool(7);
    EXPECT_EQ(a.type, ATTR_BOOL);
    EXPECT_EQ(a.boolValue, 1);
    a.SetQuaternion(Quaternion{0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(a.boolValue, 0);
    EXPECT_EQ(a.GetQuaternion(), (Quaternion{0.5f, 0.5f, 0.5f, 0.5f}));
    a.SetInt(-4);
    // An attribute holding no quaternion reports the identity rotation, not four zeros.
    EXPECT_EQ(a.GetQuaternion(), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(a.intValue, -4);
    a.SetFloat(2.5f);
    EXPECT_EQ(a.intValue, 0);
    EXPECT_EQ(a.floatValue, 2.5f);
    a.Clear();
    EXPECT_EQ(a.type, ATTR_NONE);
    EXPECT_EQ(a.floatValue, 0.0f);
}

TEST(Attribute, CopyOwnsItsText)
{
    Attribute a("colour");
    a.SetString("red");
    Attribute b(a);
    b.SetString("blue");
    EXPECT_STREQ(a.GetString(), "red");
    EXPECT_STREQ(b.GetName(), "colour");
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.greater, nullptr);
}

TEST(AttributeTree, ChainKeepsInsertionOrder)
{
    AttributeTree tree;
    for (const char* name : {"b", "a", "d", "c"}) EXPECT_TRUE(tree.Add(new Attribute(name)));
    EXPECT_EQ(ChainOrder(tree), "badc");
    EXPECT_EQ(NameOrder(tree), "abcd");

    // A clashing name changes nothing and stays the caller's.
    Attribute clash("a");
    // The clashing item lives on the stack, so the tree must not take ownership of it.
    EXPECT_FALSE(tree.Add(&clash));
    EXPECT_EQ(ChainOrder(tree), "badc");
    EXPECT_EQ(clash.next, nullptr);

    EXPECT_FALSE(tree.Delete("zz"));
    EXPECT_FALSE(tree.Delete(nullptr));
    EXPECT_EQ(ChainOrder(tree), "badc");
    // Both views need repair here: the chain must start at "a", and "a", "c" and "d" must stay
    // reachable by name.
    EXPECT_TRUE(tree.Delete("b"));  // the root and the chain head
    EXPECT_EQ(ChainOrder(tree), "adc");
    EXPECT_EQ(NameOrder(tree), "acd");
    EXPECT_TRUE(tree.Delete("c"));
    EXPECT_EQ(ChainOrder(tree), "ad");
    EXPECT_EQ(tree.FindAttribute("c"), nullptr);
}

TEST(AttributeTree, CopySubtreeCopiesValuesInWalkOrder)
{
    AttributeTree source;
    for (const char* name : {"m", "c", "x", "a"}) {
        auto* a = new Attribute(name);
        a->SetString(name);
        source.Add(a);
    }
    AttributeTree copy;
    auto* own = new Attribute("x");
    // Differs from the string held by the source's "x", so the later check shows which one
    // survived.
    own->SetInt(5);
    copy.Add(own);
    // The walk meets m, x, c, a; "x" is already present, so m, c and a are appended behind it.
    copy.CopySubtree(source.root);
    EXPECT_EQ(ChainOrder(copy), "xmca");  // node, greater side, smaller side; "x" kept
    EXPECT_EQ(copy.FindAttribute("x")->intValue, 5);
    Attribute* c = copy.FindAttribute("c");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, source.FindAttribute("c"));
    EXPECT_STREQ(c->GetString(), "c");
    EXPECT_EQ(ChainOrder(source), "mcxa");
}
