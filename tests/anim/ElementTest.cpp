// The scene element base: defaults, the tree, folders, group rows, selection,
// snapshots and the walkers.
#include "TestElement.h"

#include "model/MorphTarget.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

namespace {

class Elements : public HeadlessTest {
protected:
    ElementSet set;
};

TEST_F(Elements, ANewElementsDefaults)
{
    TestElement e("cam");
    EXPECT_TRUE(e.visible);
    EXPECT_FALSE(e.selected);
    EXPECT_EQ(e.layer, 0);
    EXPECT_EQ(e.position, Point3());
    EXPECT_EQ(e.scale, 1.0f);
    EXPECT_EQ(e.orientation, Quaternion());
    EXPECT_TRUE(e.rollEnabled);
    EXPECT_EQ(e.folder, "");
    // -1 stands for an element that sits under no folder row.
    EXPECT_EQ(e.folderRowIndex, -1);
    EXPECT_EQ(e.controllers, nullptr);
    EXPECT_EQ(e.phonemes.first, nullptr);
    EXPECT_EQ(e.summaryTrack->kind, CK_ELEMENT);
    // The summary track points back at its element, so code that holds a track can reach the
    // element it belongs to.
    EXPECT_EQ(e.summaryTrack->owner, &e);
    // Naming keeps the three copies equal.
    EXPECT_EQ(e.summaryTrack->name, "cam");
    EXPECT_EQ(e.itemRow->label, "cam");
    EXPECT_STREQ(e.GetClassName(), "Element");
}

TEST_F(Elements, FoldersTrimOnlyBlanks)
{
    TestElement e;
    e.SetFolder(" walk ");
    EXPECT_EQ(e.folder, "walk");
    e.SetFolder("   ");
    EXPECT_EQ(e.folder, "");
    e.SetFolder("\tx ");
    // The trailing space goes but the leading tab stays, since a tab does not count as a blank
    // here.
    EXPECT_EQ(e.folder, "\tx");
    e.SetFolder(nullptr);
    EXPECT_EQ(e.folder, "");
}

TEST_F(Elements, ChildrenSortByFolderThenName)
{
    Element* root = set.Add("root");
    // The names and folders pair up by index: y in b, z in a, x in none and w in a.
    const char* names[] = {"y", "z", "x", "w"};
    const char* folders[] = {"b", "a", "", "a"};
    for (int i = 0; i < 4; i++) set.Add(names[i], root)->SetFolder(folders[i]);
    root->SortChildren(true);
    std::string order;
    for (Element* c = root->firstChild; c; c = c->NextSibling()) order += c->name;
    // Folder a comes first with w and z, then b with y. The child without a folder comes last,
    // although an empty string would sort first.
    EXPECT_EQ(order, "wzyx");
    EXPECT_EQ(root->CollectChildFolders(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(root->RebuildFolderGroups(), 2);
    // Row indices follow the sorted folders, a as 0 and b as 1. RebuildFolderGroups relies on the
    // sort above, which puts the children of one folder side by side.
    EXPECT_EQ(root->firstChild->folderRowIndex, 0);
    EXPECT_EQ(root->firstChild->NextSibling()->NextSibling()->folderRowIndex, 1);
    EXPECT_EQ(root->firstChild->NextSibling()->NextSibling()->NextSibling()->folderRowIndex, -1);
}

TEST_F(Elements, SetParentMovesOnlyWhenTheParentChanges)
{
    Element* a = set.Add("a");
    Element* b = set.Add("b");
    Element* c = set.Add("c", a);
    Element* d = set.Add("d", a);
    // c already belongs to a, so nothing moves. Taking it out and adding it again would put it
    // behind d.
    c->SetParent(a);
    EXPECT_EQ(a->firstChild, c);
    EXPECT_EQ(c->NextSibling(), d);
    c->SetParent(b);
    // Moving c away must also mend a's list: d becomes the first child and still ends the list.
    EXPECT_EQ(a->firstChild, d);
    EXPECT_EQ(d->NextSibling(), nullptr);
    EXPECT_EQ(b->firstChild, c);
    EXPECT_EQ(c->parent, b);
}

TEST_F(Elements, WalkersSkipTheRootAndRespectCapacity)
{
    Element* root = set.Add("world");
    root->isRoot = true;
    root->selected = true;
    for (const char* n : {"c1", "c2", "c3", "c4", "c5"}) set.Add(n, root, ELEMENT_CAMERA)->selected = true;
    set.Add("t", root, ELEMENT_TARGET);
    Element* stored[2] = {};
    int32_t count = 0;
    Element::CollectKindInTree(root, stored, &count, 2, ELEMENT_CAMERA);
    // The count goes on past the capacity of 2, so a caller learns how many slots it needs. It
    // must not be used as the number of stored entries without being limited to the capacity.
    EXPECT_EQ(count, 5);
    EXPECT_NE(stored[0], nullptr);
    EXPECT_NE(stored[1], nullptr);
    // Kind 0 matches every kind: five cameras and one target, without the root.
    EXPECT_EQ(Element::CountKindInTree(root, 0), 6);
    EXPECT_EQ(Element::CountSelectedInTree(root, false), 5);
    // This walker takes no capacity, so the array must be large enough beforehand. Six slots leave
    // one spare in case the selected root were stored by mistake.
    std::vector<Element*> selected(6, nullptr);
    count = 0;
    Element::CollectSelectedInTree(root, selected.data(), &count, false);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::count(selected.begin(), selected.end(), root), 0);
    // Locked elements are left out when only editable ones count.
    root->firstChild->locked = true;
    EXPECT_EQ(Element::CountSelectedInTree(root, true), 4);
    // Unlike the counting walkers, this one does consider the root it starts from.
    EXPECT_EQ(Element::FindFirstSelected(root, false), root);
    EXPECT_EQ(Element::FindElementByName(root, "c3")->name, "c3");
    EXPECT_EQ(Element::FindElementByName(root, "nope"), nullptr);
}

TEST_F(Elements, SnapshotRestoreClampsTheLayer)
{
    // Each pair is the layer in the snapshot and the layer expected after restoring. Layers run
    // from 0 to 7, so 9 becomes 7, -1 becomes 0 and 3 is kept.
    for (auto [saved, expected] : {std::pair{9, 7}, std::pair{-1, 0}, std::pair{3, 3}}) {
        TestElement e;
        e.position = {1, 2, 3};
        e.SetTargetName("t");
        auto state = e.MakeTempState();
        // The value is written into the snapshot itself, so the limit is tested in Restore and not
        // where the snapshot is made.
        state->layer = saved;
        e.position = {};
        e.SetTargetName(nullptr);
        EXPECT_TRUE(state->Restore(nullptr, &e));
        EXPECT_EQ(e.layer, expected);
        EXPECT_EQ(e.position, (Point3{1, 2, 3}));
        EXPECT_EQ(e.targetName, "t");
    }
}

TEST_F(Elements, DeselectingATreeCountsPhonemeReferencesOnce)
{
    for (bool children : {true, false}) {
        SCOPED_TRACE(children);
        TestElement e;
        e.selected = true;
        auto* a = new PhonemeRef("AA", 10, 4);
        auto* b = new PhonemeRef("OO", 20, 4);
        a->selected = b->selected = true;
        e.phonemes.InsertSorted(a);
        e.phonemes.InsertSorted(b);
        const int32_t changed = e.SetSelectedTree(false, children, true);
        // With children the result is 2, the number of references, and not 3 with the element
        // added. Without them the references stay selected and the 1 is the element.
        EXPECT_EQ(changed, children ? 2 : 1);
        EXPECT_EQ(a->selected, !children);
        EXPECT_FALSE(e.selected);
    }
}

TEST_F(Elements, RebuildingGroupsKeepsTheExpandedStateOfSurvivingNames)
{
    TestElement e;
    e.BuildRowGroups({"arms", "legs"}, e.channelGroups, 2);
    ASSERT_EQ(e.channelGroups.size(), 2u);
    e.channelGroups[1]->itemRow.expanded = true;
    // "legs" is found again by name and keeps its expanded state. "head" is new and starts
    // collapsed, though it takes the place of "arms".
    e.BuildRowGroups({"head", "legs"}, e.channelGroups, 2);
    ASSERT_EQ(e.channelGroups.size(), 2u);
    EXPECT_FALSE(e.channelGroups[0]->itemRow.expanded);
    EXPECT_TRUE(e.channelGroups[1]->itemRow.expanded);
    EXPECT_EQ(e.channelGroups[1]->track.name, "legs");
    EXPECT_EQ(e.channelGroups[1]->track.kind, CK_ELEMENT);
    EXPECT_EQ(e.channelGroups[1]->index, 1);
    // The tag is the last argument of BuildRowGroups, while index is the position in the list of
    // names.
    EXPECT_EQ(e.channelGroups[1]->tag, 2);
    e.BuildRowGroups({}, e.channelGroups, 2);
    EXPECT_TRUE(e.channelGroups.empty());
}

TEST_F(Elements, HidingAndFrameCounts)
{
    Element* a = set.Add("a");
    Element* b = set.Add("b", a);
    a->selected = b->selected = true;
    EXPECT_EQ(a->HideSelected(), 2);
    // Elements already hidden do not count a second time, so the repeat gives 0.
    EXPECT_EQ(a->HideSelected(), 0);
    EXPECT_EQ(a->UnhideAll(), 2);
    a->NewChannelController("position", false, nullptr, 0);
    Element::SetFrameCountInTree(a, 40);
    EXPECT_EQ(a->summaryTrack->length, 40);
    EXPECT_EQ(b->summaryTrack->length, 40);
    EXPECT_EQ(a->controllers->track->length, 40);
    EXPECT_EQ(a->controllers->frameCount, 40);
    a->SetFrameCount(0);
    // A track keeps a length of at least 1, but the controller's frame count does take the 0.
    EXPECT_EQ(a->summaryTrack->length, 1);
    EXPECT_EQ(a->controllers->frameCount, 0);
}

TEST_F(Elements, RowsOfTheTreeAndTheTrackWindow)
{
    Element* root = set.Add("world");
    Element* child = set.Add("child", root);
    root->NewChannelController("position", false, nullptr, 0);
    root->NewChannelController("scale", false, nullptr, 0);
    ItemListNode top("scene");
    Element::BuildItemRows(&top, root);
    EXPECT_EQ(top.firstChild, root->itemRow.get());
    // Controllers' rows, then the child's, under the element's row.
    ItemListNode* r = root->itemRow->firstChild;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->label, "position");
    EXPECT_EQ(r->next->label, "scale");
    EXPECT_EQ(r->next->next, child->itemRow.get());
    // Depth counts from the top row at 0: the element's row is at 1 and its child's at 2.
    EXPECT_EQ(child->itemRow->depth, 2);

    // Collapsed: the summary row alone; expanded: children, then channels.
    Track* rows = Element::BuildTrackRows(root, nullptr, false);
    EXPECT_EQ(rows, root->summaryTrack.get());
    EXPECT_EQ(rows->next, nullptr);
    rows = Element::BuildTrackRows(root, nullptr, true);
    std::vector<std::string> names;
    for (Track* t = rows; t; t = t->next) names.push_back(t->name);
    // The channels appear here in the reverse of the order they were created in, whereas the item
    // rows above keep that order.
    EXPECT_EQ(names, (std::vector<std::string>{"world", "child", "scale", "position"}));
    EXPECT_EQ(child->summaryTrack->parent, root->summaryTrack.get());
    EXPECT_EQ(root->controllers->track->parent, root->summaryTrack.get());
}

TEST_F(Elements, PhonemeReferencesStayInStartOrder)
{
    PhonemeRefList list;
    for (int32_t f : {10, 20, 30}) list.InsertSorted(new PhonemeRef("AA", f, 5));
    auto* added = new PhonemeRef("OO", 20, 2);
    list.InsertSorted(added);
    // A reference with the same start frame goes behind those already there, so the order is 10,
    // 20, the added 20, 30.
    EXPECT_EQ(list.First()->Next()->Next(), added);
    EXPECT_EQ(added->Next()->frame, 30);
    // Copies of "AA" starting or ending in 12..26, relative to 12, later first.
    PhonemeRef* chain = list.CloneRange(12, 26, "AA");
    ASSERT_NE(chain, nullptr);
    // The reference at 20 becomes 20 - 12 = 8 and the one at 10 becomes -2, so a copy can have a
    // negative frame. The "OO" at 20 has another name, and the one at 30 starts after 26.
    EXPECT_EQ(chain->frame, 8);
    ASSERT_NE(chain->Next(), nullptr);
    EXPECT_EQ(chain->Next()->frame, -2); // 10..14 ends inside
    EXPECT_EQ(chain->Next()->Next(), nullptr);
    EXPECT_EQ(chain->Next()->previous, chain);
    // The copies belong to the caller and are not part of the list, so Clear would not reach them.
    // The second goes first because it is reached through the head.
    delete chain->Next();
    delete chain;
    list.Clear();
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
}

// An element whose instance has morph targets.
class MorphedElement : public TestElement {
public:
    MorphedElement() : TestElement("face", ELEMENT_OBJECT) { targets.Insert(new MorphTarget("AA")); }
    // Giving out this tree is what lets a reference look up its morph target; a plain TestElement
    // has none to offer.
    NameTree* GetMorphTargetTree() override { return &targets; }
    MorphTargetTree targets;
};

TEST_F(Elements, PhonemeReferencesBindToMorphTargetsByName)
{
    MorphedElement face;
    PhonemeRef aa("AA", 0, 3), oo("OO", 0, 3);
    EXPECT_TRUE(aa.BindElement(&face));
    EXPECT_EQ(aa.morphTarget, face.targets.FindTarget("AA"));
    // A failed lookup still records the element, so false means no morph target and not an unbound
    // reference.
    EXPECT_FALSE(oo.BindElement(&face));
    EXPECT_EQ(oo.element, &face);
    TestElement plain;
    // Binding to an element without a tree clears the target found earlier, so no pointer into the
    // tree of face is left behind.
    EXPECT_FALSE(aa.BindElement(&plain));
    EXPECT_EQ(aa.morphTarget, nullptr);
}

TEST_F(Elements, EditShowsItsNotice)
{
    TestElement e;
    // The base class has no editor of its own: it returns 0 and shows one box, which the headless
    // fixture records.
    EXPECT_EQ(e.Edit(nullptr, 0, 0, 0), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "No edit method exists for this Element");
}

} // namespace
