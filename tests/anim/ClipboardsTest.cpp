// The animation clipboards: the keyframe clipboard's arrays, copying an
// element's keys into it, and copied elements placed in the world.
#include "TestElement.h"

#include "anim/scene/Clipboards.h"
#include "draw/Material.h"
#include "edit/object/ObjClipboard.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

namespace {

// Runs the clipboards through fill, read-back and clear on a HeadlessTest fixture that adds
// nothing of its own. The keyframe, element and object clipboards are locals of their tests, so
// their contents end with the test. The material clipboard is reached through free functions and
// outlives a local, which is why its test ends by setting it to null.
class Clipboards : public HeadlessTest {};

TEST_F(Clipboards, KeyframeArraysGrowByDoubling)
{
    KeyframeClipboard clipboard;
    EXPECT_EQ(clipboard.trackCapacity, 0);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 9; i++) {
        // The kind cycles 0 to 3, so tracks 0 to 3 cover the four kinds that GetFloatTrack is
        // asked about below.
        clipboard.AddTrack(std::make_unique<Bezier>(), i % 4, "e", "c", 'Y');
        capacities.push_back(clipboard.trackCapacity);
    }
    // The first add makes room for 4, the fifth finds 4 full and goes to 8, and the ninth goes to
    // 16.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
    EXPECT_EQ(clipboard.trackCount, 9);
    // Slots past the count must hold defaults after growth. The tracks were added with 'Y', so 'X'
    // here comes from the fill.
    for (size_t i = 9; i < 16; i++) {
        EXPECT_EQ(clipboard.tracks[i], nullptr);
        EXPECT_EQ(clipboard.elementNames[i], "");
        EXPECT_EQ(clipboard.channelNames[i], "");
        EXPECT_EQ(clipboard.axisLetters[i], 'X');
    }
    EXPECT_NE(clipboard.GetFloatTrack(0), nullptr); // point3
    EXPECT_NE(clipboard.GetFloatTrack(1), nullptr); // float
    EXPECT_EQ(clipboard.GetFloatTrack(2), nullptr); // bool
    EXPECT_EQ(clipboard.GetFloatTrack(3), nullptr); // rotation
    // Index 9 lies within the capacity of 16 but past the last track, 8.
    EXPECT_EQ(clipboard.GetFloatTrack(9), nullptr); // the count
    EXPECT_EQ(clipboard.GetFloatTrack(-1), nullptr);
    EXPECT_TRUE(clipboard.HasContents());
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasContents());
    // Clear drops the contents but keeps the arrays' room for the next copy.
    EXPECT_EQ(clipboard.trackCapacity, 16);
}

TEST_F(Clipboards, CopyingAnElementsKeys)
{
    TestElement e("walker", ELEMENT_OBJECT);
    e.SetPositionKeyed(10, {1, 0, 0});
    e.SetPositionKeyed(20, {2, 0, 0});
    e.SetVisibilityKeyed(15, false);
    Controller* morph = e.NewUserController("morph.AA", CT_FLOAT);
    morph->track->SetKey(12, 1.0f, true);
    for (Controller* c = e.controllers; c; c = c->Next()) c->selected = true;
    // Frame 11 is in the range 10 to 20 and the name matches morph.AA. The other two references
    // each miss one condition: AA at 40 is out of range, and OO has no morph channel here.
    auto* inside = new PhonemeRef("AA", 11, 3);
    inside->element = &e;
    e.phonemes.InsertSorted(inside);
    e.phonemes.InsertSorted(new PhonemeRef("AA", 40, 3));
    e.phonemes.InsertSorted(new PhonemeRef("OO", 12, 3));

    KeyframeClipboard clipboard;
    // An old track that must be gone after the copy: with startNewCopy set, the count ends at 3,
    // not 4.
    clipboard.AddTrack(std::make_unique<Bezier>(), 0, "old", "old", 'X');
    clipboard.startNewCopy = true;
    e.CopyKeysToClipboard(&clipboard, 10, 20);
    EXPECT_FALSE(clipboard.startNewCopy);
    EXPECT_EQ(clipboard.source, &e);
    // Both ends count: 20 - 10 + 1 = 11.
    EXPECT_EQ(clipboard.span, 11);
    ASSERT_EQ(clipboard.trackCount, 3);
    EXPECT_EQ(clipboard.elementNames[0], "walker");
    EXPECT_EQ(clipboard.channelNames[0], "position");
    EXPECT_EQ(clipboard.kinds[1], CT_BOOL);
    EXPECT_EQ(clipboard.channelNames[2], "morph.AA");
    // Keys relative to the range's first frame.
    Bezier* position = clipboard.GetFloatTrack(0);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->knotCount, 2);
    EXPECT_EQ(position->GetKnotFrame(0), 0);
    EXPECT_EQ(position->GetKnotFrame(1), 10);
    // The phoneme reference in range named like the morph channel.
    ASSERT_EQ(clipboard.entryCount, 1);
    // 11 - 10 = 1, relative to the range's start like the keys.
    EXPECT_EQ(clipboard.entries[0]->frame, 1);
    EXPECT_STREQ(clipboard.entries[0]->GetName(), "AA");
    EXPECT_EQ(clipboard.entryNames[0], "walker");
    // The original points at e, so null shows that the copied entry drops its link to the element.
    EXPECT_EQ(clipboard.entries[0]->element, nullptr);
    EXPECT_EQ(clipboard.entryCapacity, 4);
}

TEST_F(Clipboards, CopiedElementsSitAtTheirWorldPlace)
{
    ElementSet set;
    Element* parent = set.Add("parent");
    Element* child = set.Add("child", parent);
    parent->position = {10, 0, 0};
    child->position = {0, 3, 0};
    // The positions were assigned directly, so the tree is evaluated before the copy needs the
    // child's world place.
    Element::EvaluateTreeAtFrame(parent, 0);
    ElementClipboard clipboard;
    Element* chosen[] = {child};
    clipboard.CopyElements(&set, chosen, 1);
    ASSERT_TRUE(clipboard.HasContents());
    ASSERT_NE(clipboard.GetElement(0), nullptr);
    // The parent's (10, 0, 0) plus the child's own (0, 3, 0).
    EXPECT_EQ(clipboard.GetElement(0)->position, (Point3{10, 3, 0}));
    EXPECT_EQ(clipboard.GetElement(0)->name, "child");
    EXPECT_EQ(clipboard.GetElement(1), nullptr);
    // A count of 0 empties the clipboard, replacing the earlier copy and its source.
    clipboard.CopyElements(&set, chosen, 0);
    EXPECT_FALSE(clipboard.HasContents());
    EXPECT_EQ(clipboard.source, nullptr);
}

TEST_F(Clipboards, ObjectClipboardWithOnlyMaterialsHasContents)
{
    ObjClipboard clipboard;
    EXPECT_FALSE(clipboard.HasContents());
    clipboard.Fill(nullptr, new Material(), nullptr);
    EXPECT_TRUE(clipboard.HasContents());
    clipboard.Clear();
    EXPECT_FALSE(clipboard.HasContents());
}

TEST_F(Clipboards, MaterialClipboardHoldsACopy)
{
    Material m;
    m.SetName("red");
    SetMaterialClipboard(&m);
    ASSERT_NE(GetClipboardMaterial(), nullptr);
    EXPECT_NE(GetClipboardMaterial(), &m);
    EXPECT_EQ(GetClipboardMaterial()->name, "red");
    SetMaterialClipboard(nullptr);
    EXPECT_EQ(GetClipboardMaterial(), nullptr);
}

} // namespace
