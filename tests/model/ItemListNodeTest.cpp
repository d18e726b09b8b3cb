// Item tree rows: connector lines, layout and hiding of collapsed branches.
#include "model/ItemListNode.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemListNode, TreeLinesOfAParentWithTwoChildren)
{
    ItemListNode parent("p"), first("a"), second("b");
    parent.AppendChild(&first);
    parent.AppendChild(&second);
    parent.expanded = true;
    ItemListNode::SetTreeLines(&parent, true, 0, 0);
    EXPECT_TRUE(parent.hasChildren);
    // The parent has no sibling after it, yet it is not the last row, because its expanded
    // children follow; the mark falls to second.
    EXPECT_FALSE(parent.lastRow);
    EXPECT_TRUE(first.lineFromAbove);
    EXPECT_TRUE(first.hasNext);
    EXPECT_EQ(first.depth, 1);
    EXPECT_EQ(first.ancestorMask, 0u);
    EXPECT_TRUE(second.lineFromAbove);
    EXPECT_FALSE(second.hasNext);
    EXPECT_TRUE(second.lastRow);
    EXPECT_FALSE(first.lastRow);
}

TEST(ItemListNode, CollapsingHidesEveryRowBelow)
{
    ItemListNode root("r"), a("a"), a1("a1"), a11("a11"), b("b");
    root.AppendChild(&a);
    root.AppendChild(&b);
    a.AppendChild(&a1);
    a1.AppendChild(&a11);
    root.expanded = a.expanded = a1.expanded = true;
    // Rows are 18 high and run down from 200 in the order r, a, a1, a11, b, so the result is the
    // bottom of b, 200 - 90 = 110.
    EXPECT_EQ(ItemListNode::AssignRows(&root, 0, 100, 200), 200 - 5 * 18);
    EXPECT_EQ(b.top, 200 - 4 * 18);
    EXPECT_EQ(a11.bottom, 200 - 4 * 18);
    a.expanded = false;
    EXPECT_EQ(ItemListNode::AssignRows(&root, 0, 100, 200), 200 - 3 * 18);
    EXPECT_TRUE(a1.hidden);
    // a1 is still expanded, but the collapsed a above it hides a11 as well and resets its top from
    // 146 to 0.
    EXPECT_TRUE(a11.hidden);
    EXPECT_EQ(a11.top, 0);
    EXPECT_EQ(b.top, 200 - 2 * 18);
    EXPECT_FALSE(b.hidden);
}

} // namespace
