/*
 * Exercises the doubly linked SimpleList, the name kept by NamedListEl and the global stack of
 * nested dialogs. List tests walk the links in both directions and count destructor calls to pin
 * down who owns an element. The dialog test resets the global stack before and after itself, since
 * its state would otherwise carry over.
 */
#include "foundation/NestedDialog.h"
#include "foundation/SimpleList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The counter belongs to the test and must outlive the element, because the destructor writes
// through the pointer.
struct CountedEl : SimpleListEl {
    explicit CountedEl(int* deaths) : deaths(deaths) {}
    ~CountedEl() override { ++*deaths; }
    int* deaths;
};

std::vector<SimpleListEl*> Forward(const SimpleList& list)
{
    std::vector<SimpleListEl*> out;
    for (SimpleListEl* e = list.first; e; e = e->next) out.push_back(e);
    return out;
}

// Inserting at the front turns the backward walk into forward order, so one expected vector checks
// both the next and previous links.
std::vector<SimpleListEl*> Backward(const SimpleList& list)
{
    std::vector<SimpleListEl*> out;
    for (SimpleListEl* e = list.last; e; e = e->previous) out.insert(out.begin(), e);
    return out;
}

}  // namespace

TEST(SimpleList, InsertUnlinkKeepBothDirections)
{
    int deaths = 0;
    auto* a = new CountedEl(&deaths);
    auto* b = new CountedEl(&deaths);
    auto* c = new CountedEl(&deaths);
    auto* d = new CountedEl(&deaths);
    {
        SimpleList list;
        list.InsertBefore(b, nullptr);  // empty list
        list.InsertBefore(a, b);        // new first
        list.Append(d);
        list.InsertBefore(c, d);        // inner
        std::vector<SimpleListEl*> order{a, b, c, d};
        EXPECT_EQ(Forward(list), order);
        EXPECT_EQ(Backward(list), order);
        EXPECT_EQ(a->previous, nullptr);

        // Takes out an inner element, then the first, then the last: a b c d becomes a c d, then c
        // d, then c.
        for (SimpleListEl* e : {static_cast<SimpleListEl*>(b), static_cast<SimpleListEl*>(a), static_cast<SimpleListEl*>(d)}) {
            EXPECT_EQ(list.Unlink(e), e);
            EXPECT_EQ(e->next, nullptr);
            EXPECT_EQ(e->previous, nullptr);
            EXPECT_EQ(Forward(list), Backward(list));
        }
        EXPECT_EQ(list.first, c);
        EXPECT_EQ(list.last, c);
        // Elements already out of the list are refused.
        EXPECT_EQ(list.Unlink(a), nullptr);
        EXPECT_EQ(list.first, c);

        EXPECT_EQ(list.Unlink(c), c);
        EXPECT_EQ(list.first, nullptr);
        EXPECT_EQ(list.last, nullptr);
        list.Append(c);
        list.Append(a);
        // Unlinking gives the element back without deleting it, so nothing has died yet.
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);  // the list deleted what it held, not b and d
    // Both were unlinked and not appended again, so the test owns them.
    delete b;
    delete d;
}

TEST(SimpleList, NamedElementCopiesItsName)
{
    char text[] = "first";
    NamedListEl el(text);
    text[0] = 'X';
    EXPECT_STREQ(el.GetName(), "first");
    el.SetName(nullptr);
    EXPECT_STREQ(el.GetName(), "");
}

TEST(NestedDialog, PushAndPopTrackTheInnermost)
{
    NestedDialogs = NestedDialogStack{};
    // The array only supplies distinct addresses to stand for windows and dialogs; the test
    // compares them and does not read through them.
    int w[11];
    auto* d1 = reinterpret_cast<BaseDialog*>(&w[1]);
    EXPECT_TRUE(PushNestedDialog(&w[0], d1));
    EXPECT_TRUE(PushNestedDialog(&w[2], nullptr));
    EXPECT_EQ(NestedDialogs.currentWindow, &w[2]);
    PopNestedDialog();
    EXPECT_EQ(NestedDialogs.depth, 1);
    EXPECT_EQ(NestedDialogs.currentWindow, &w[0]);
    EXPECT_EQ(NestedDialogs.currentDialog, d1);
    // Popping also clears the vacated entry, so no stale window pointer remains above the depth.
    EXPECT_EQ(NestedDialogs.entries[1].window, nullptr);
    PopNestedDialog();
    EXPECT_EQ(NestedDialogs.currentWindow, nullptr);
    EXPECT_EQ(NestedDialogs.currentDialog, nullptr);
    PopNestedDialog();  // empty: nothing happens
    EXPECT_EQ(NestedDialogs.depth, 0);

    for (int i = 0; i < 10; i++) EXPECT_TRUE(PushNestedDialog(&w[i], nullptr));
    // The stack holds ten entries; the eleventh push is refused and leaves the depth and the
    // current window as they were.
    EXPECT_FALSE(PushNestedDialog(&w[10], nullptr));
    EXPECT_EQ(NestedDialogs.depth, 10);
    EXPECT_EQ(NestedDialogs.currentWindow, &w[9]);
    NestedDialogs = NestedDialogStack{};
}
