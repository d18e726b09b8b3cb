/*
 * Checks what documents share: change tracking, undo histories, drawing in passes, layers and
 * folder names, and the layer table by itself. A minimal document owns an item tree and returns
 * values that a test sets, while a drawer built on the recording one answers pass queries from a
 * table. Document and drawer can write to the same log, which turns the order of setup and draw
 * calls into one sequence to compare. CurrentProject and theDrawers are global, so tests that
 * point them at local state or switch a flag on reset them afterwards.
 */
#include "model/EditableScreen.h"
#include "model/GlobalData.h"

#include "draw/DrawerRoles.h"
#include "foundation/Animatable.h"
#include "foundation/Math3D.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/Project.h"

#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// An item of a document's tree; children hang below it as a sibling chain.
struct Item : Animatable {
    // The layer is set in the body because it is a member of the base class and cannot go in the
    // initializer list.
    explicit Item(int32_t onLayer) { layer = onLayer; }
    Animatable* GetChildren() override { return firstChild; }
    const char* GetClassName() override { return "Item"; }
    const char* GetKindName() override { return "item"; }
    Animatable* Clone() override { return nullptr; }
    void Draw(Draw3D*, int, int) override {}
    // Stores the mask in the slot that which selects, 0 for false and 1 for true, and returns the
    // same value.
    uint32_t GetDrawPasses(Draw3D*, bool which, int) override { return drawPasses[which] = passes; }

    // Not owned: the document's item vector holds the children as well as the top-level items.
    Animatable* firstChild = nullptr;
    // Bit n stands for pass n, so the default asks for pass 0 alone.
    uint32_t passes = 1;
};

// The least document: an item tree it owns, and a key range and frame count
// that a test sets.
class TestDocument : public EditableScreen {
public:
    using EditableScreen::EditableScreen;

    int GetScreenKind() override { return SCREEN_SCENE; }
    const char* GetClassName() override { return "TestDocument"; }
    int DeselectAll() override { return 0; }
    Animatable* GetItems() override { return firstItem; }
    Material* GetMaterials() override { return materials; }
    void Draw(Draw3D*, int shadingMode, int pass) override
    {
        // Tests that set no log can still draw; the call then leaves no trace.
        if (log) log->push_back("draw " + std::to_string(shadingMode) + " " + std::to_string(pass));
    }
    void ResolveMaterials(Project*) override {}
    void ResolveObjectReferences(Project*) override {}
    void ResolveFigureReferences(Project*) override {}
    void ResolveSequenceReferences(Project*) override {}
    int ReportMissingReferences(bool*) override { return 0; }
    int CountObjectReferences(NamedItem*, bool*) override { return 0; }
    int CountMaterialReferences(Material*, bool*) override { return 0; }
    void DropDanglingObjectReferences(Project*) override {}

    int32_t GetFrameCount() override { return frameCount; }
    bool GetKeyRange(int32_t* first, int32_t* last) override
    {
        // Falls back to the base class unless a test turned its range on, so the inherited answer
        // can be tested through this class too.
        if (!hasKeyRange) return EditableScreen::GetKeyRange(first, last);
        *first = keyFirst;
        *last = keyLast;
        return true;
    }

    // A top-level item, or a child of parent.
    Item* AddItem(int32_t layer, Item* parent = nullptr)
    {
        // Each item is allocated separately, so its address stays valid for the chain when the
        // vector grows.
        items.push_back(std::make_unique<Item>(layer));
        Item* item = items.back().get();
        if (parent)
            AppendToItemChain(parent->firstChild, static_cast<Animatable*>(item));
        else
            AppendToItemChain(firstItem, static_cast<Animatable*>(item));
        return item;
    }

    // The material list belongs to the document, so tests may append materials made with new and
    // leave the freeing to this.
    ~TestDocument() override { FreeMaterialList(materials); }

    // The values below are set directly by tests and returned by the overrides above. The log is
    // borrowed and must outlive its use.
    int32_t frameCount = 0;
    bool hasKeyRange = false;
    int32_t keyFirst = 0, keyLast = 0;
    Material* materials = nullptr;
    std::vector<std::string>* log = nullptr;

private:
    std::vector<std::unique_ptr<Item>> items;
    // Head of the sibling chain through the top-level items; it owns nothing.
    Animatable* firstItem = nullptr;
};

// A drawer with a chosen number of passes that answers each material's pass
// mask from a table by name and logs the passes it sets up.
class PassDrawer : public RecordingDrawer {
public:
    int GetPassCount(int mode) override
    {
        // Called so that the query is recorded; its answer is dropped in favour of the chosen
        // count.
        RecordingDrawer::GetPassCount(mode);
        return passCount;
    }
    int SetupPass(PassContext* context, int mode, int pass) override
    {
        if (log) log->push_back("setup " + std::to_string(mode) + " " + std::to_string(pass));
        // The base class records the call and supplies the result, so this override adds only the
        // log entry.
        return RecordingDrawer::SetupPass(context, mode, pass);
    }
    int GetMaterialPassMask(const Material* material, int flags) override
    {
        RecordingDrawer::GetMaterialPassMask(material, flags);
        // Throws for a name that is not in the table, so asking for a material the test did not
        // list fails the test.
        return masks.at(material->name);
    }

    int passCount = 1;
    std::map<std::string, int> masks;
    std::vector<std::string>* log = nullptr;
};

// Counts its own destruction.
struct CountedRecord : UndoObj {
    // The counter is borrowed and written in the destructor, so it has to outlive the record.
    explicit CountedRecord(int* destroyed) : destroyed(destroyed) {}
    ~CountedRecord() override { ++*destroyed; }
    int* destroyed;
};

int CountRecords(const UndoList& list)
{
    // The head stands before the first record and is not counted, so a list without records gives
    // 0.
    int n = 0;
    for (UndoObj* r = list.head->next; r; r = r->next) n++;
    return n;
}

// Every layer's bytes equal the bits of the three masks.
void ExpectInStep(const LayerTable& t)
{
    // Shifting by n and keeping the lowest bit gives the byte expected for layer n: with a used
    // mask of 0x52, layers 1, 4 and 6 give 1 and the others 0.
    for (int n = 0; n < LayerTable::kLayerCount; n++) {
        EXPECT_EQ(t.entries[n].inUse, (t.usedMask >> n) & 1) << "layer " << n;
        EXPECT_EQ(t.entries[n].locked, (t.lockedMask >> n) & 1) << "layer " << n;
        EXPECT_EQ(t.entries[n].visible, (t.visibleMask >> n) & 1) << "layer " << n;
    }
}

TEST(Document, NewDocumentFields)
{
    TestDocument doc("scene01");
    EXPECT_STREQ(doc.GetName(), "scene01");
    // A null name is accepted and reads back as an empty string.
    EXPECT_STREQ(TestDocument(nullptr).GetName(), "");
    EXPECT_EQ(doc.passMaskA, 1);
    EXPECT_EQ(doc.passMaskB, 1);
    EXPECT_EQ(doc.menuId, 0);
    EXPECT_EQ(doc.changeCounter, 0);
    EXPECT_FALSE(doc.untouched);
    EXPECT_FALSE(doc.modified);
    ASSERT_NE(doc.undoList, nullptr);
    EXPECT_EQ(doc.undoList->head->next, nullptr);
    EXPECT_EQ(doc.setAsideUndoList, nullptr);
    EXPECT_FALSE(doc.undoEnabled);
    EXPECT_EQ(doc.undoSuspended, 0);
    EXPECT_EQ(doc.customDrawControl, nullptr);
    EXPECT_EQ(doc.attributes.Count(), 0);
    EXPECT_EQ(doc.GetLayerTable(), nullptr);
    EXPECT_STREQ(doc.GetFolder(), "");
    EXPECT_EQ(doc.menuPosition, 0);
    // The undo list exists from the start, but recording is off, so there is no active list yet.
    EXPECT_EQ(doc.GetActiveUndoList(), nullptr);
}

// The operations a document may leave out answer "nothing there" and write
// every out-parameter.
TEST(Document, BaseOperationsAnswerNothing)
{
    TestDocument doc("d");
    // Starting at 99 makes sure the zeros below were written by the call. The box and the counters
    // start out non-zero for the same reason.
    int32_t first = 99, last = 99;
    doc.GetFrameRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    first = last = 99;
    EXPECT_FALSE(doc.GetKeyRange(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    EXPECT_EQ(doc.GetFrameCount(), 0);
    EXPECT_EQ(doc.CountSelectable(0), 0);
    EXPECT_EQ(doc.CountHidden(), 0);
    EXPECT_EQ(doc.GetItems2(), nullptr);
    EXPECT_EQ(doc.UpdateTracks(), 0);
    EXPECT_EQ(doc.CheckRenderRebuild(), 0);
    EXPECT_FALSE(doc.HasSounds());

    StatisticsCounters counters{5, 6, 7, 8};
    // The base version overwrites the counters with 0 and adds nothing to what was there.
    doc.AddStatistics(&counters);
    EXPECT_EQ(counters.points, 0);
    EXPECT_EQ(counters.edges, 0);
    EXPECT_EQ(counters.faces, 0);
    EXPECT_EQ(counters.bytes, 0);

    float box[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(doc.GetBounds(box, nullptr, 1, 0, 0), 0);
    for (float v : box) EXPECT_EQ(v, 0.0f);

    // A document without materials takes a material it is given and frees it
    // (the sanitizer reports a leak otherwise).
    EXPECT_EQ(doc.AddMaterial(std::make_unique<Material>("red")), 0);
    EXPECT_EQ(doc.GetMaterials(), nullptr);
    EXPECT_EQ(doc.FindMaterial("red"), nullptr);
    EXPECT_EQ(doc.RenameMaterial("red", "blue"), 0);
    EXPECT_EQ(doc.GlobalMaterialRenamed(nullptr, "red", "blue"), 0);
}

TEST(Document, PlayRange)
{
    // The result tells whether a key range was found; first and last are written in either case.
    // Without keys the range is 0 to the frame count minus one, so 100 frames end at 99 and no
    // frames give last -1, an empty range.
    struct {
        bool keys;
        int32_t keyFirst, keyLast, frames;
        bool result;
        int32_t first, last;
    } cases[] = {
        {true, 4, 9, 100, true, 4, 9},     // the key range wins
        {false, 0, 0, 100, false, 0, 99},  // the whole timeline
        {false, 0, 0, 0, false, 0, -1},    // no frames at all
    };
    for (const auto& c : cases) {
        TestDocument doc("d");
        doc.hasKeyRange = c.keys;
        doc.keyFirst = c.keyFirst;
        doc.keyLast = c.keyLast;
        doc.frameCount = c.frames;
        int32_t first = 77, last = 77;
        EXPECT_EQ(doc.GetPlayRange(&first, &last), c.result) << c.frames;
        EXPECT_EQ(first, c.first) << c.frames;
        EXPECT_EQ(last, c.last) << c.frames;
    }
}

TEST(Document, ModifiedCountsChangesAndMarksTheCurrentProject)
{
    TestDocument doc("d");
    // Set by hand so that the change below can be seen clearing it.
    doc.untouched = true;

    // Without a current project only the document changes.
    CurrentProject = nullptr;
    doc.SetModified(true);
    EXPECT_TRUE(doc.modified);
    EXPECT_FALSE(doc.untouched);
    EXPECT_EQ(doc.changeCounter, 1);

    // Clearing counts nothing and leaves the project alone.
    Project project;
    project.fresh = true;
    CurrentProject = &project;
    doc.SetModified(false);
    EXPECT_FALSE(doc.modified);
    EXPECT_EQ(doc.changeCounter, 1);
    EXPECT_TRUE(project.fresh);
    EXPECT_FALSE(project.modified);
    EXPECT_FALSE(project.autosavePending);

    doc.untouched = true;
    doc.SetModified(true);
    // Marking a document that is already modified still counts, so two calls take the counter from
    // 1 to 3.
    doc.SetModified(true);
    EXPECT_EQ(doc.changeCounter, 3);
    EXPECT_FALSE(doc.untouched);
    EXPECT_TRUE(project.modified);
    EXPECT_TRUE(project.autosavePending);
    EXPECT_FALSE(project.fresh);

    doc.ClearModified();
    EXPECT_FALSE(doc.modified);
    // Clearing the flag does not turn the counter back, so code that compares counters still sees
    // the changes.
    EXPECT_EQ(doc.changeCounter, 3);
    EXPECT_TRUE(project.modified);  // saving the project clears its own flags
    // The project is a local of this test, and the global must not keep pointing at it.
    CurrentProject = nullptr;
}

TEST(Document, ActiveUndoListNeedsRecordingOnAndNotSuspended)
{
    // Recording has to be on and the suspension count exactly 0; a negative count blocks it just
    // as a positive one does.
    struct { bool enabled; int32_t suspended; bool active; } cases[] = {
        {false, 0, false},
        {true, 0, true},
        {true, 1, false},
        {true, -1, false},
        {false, 2, false},
    };
    for (const auto& c : cases) {
        TestDocument doc("d");
        doc.undoEnabled = c.enabled;
        doc.undoSuspended = c.suspended;
        EXPECT_EQ(doc.GetActiveUndoList(), c.active ? doc.undoList.get() : nullptr)
            << c.enabled << " " << c.suspended;
    }
}

TEST(Document, PushUndoListSetsTheHistoryAsideOnce)
{
    // Declared outside the block, so that it outlives the document whose records write to it and
    // can be read after the document is gone.
    int destroyed = 0;
    {
        TestDocument doc("d");
        doc.undoEnabled = true;
        doc.undoList->Add(std::make_unique<CountedRecord>(&destroyed));
        // This raw pointer stays valid after the push, since the document goes on owning the list
        // as its set-aside history.
        UndoList* original = doc.undoList.get();

        EXPECT_TRUE(doc.PushUndoList());
        EXPECT_EQ(doc.setAsideUndoList.get(), original);
        EXPECT_EQ(CountRecords(*original), 1);
        ASSERT_NE(doc.undoList, nullptr);
        EXPECT_NE(doc.undoList.get(), original);
        EXPECT_EQ(CountRecords(*doc.undoList), 0);
        // Recording stays on across the push, so new edits go straight to the fresh list.
        EXPECT_EQ(doc.GetActiveUndoList(), doc.undoList.get());

        // A second push changes nothing: the set-aside history is not lost
        // and the current one keeps its records.
        doc.undoList->Add(std::make_unique<CountedRecord>(&destroyed));
        UndoList* second = doc.undoList.get();
        EXPECT_FALSE(doc.PushUndoList());
        EXPECT_EQ(doc.undoList.get(), second);
        EXPECT_EQ(CountRecords(*second), 1);
        EXPECT_EQ(doc.setAsideUndoList.get(), original);
        EXPECT_EQ(CountRecords(*original), 1);
        EXPECT_EQ(destroyed, 0);
    }
    // Destroying the document destroys the records of both histories.
    EXPECT_EQ(destroyed, 2);
}

// Document and drawer share one log, so the comparison covers how setups and draws alternate, not
// just which passes took place.
TEST(Document, DrawInPassesBracketsTheDrawersPasses)
{
    // The context's passes leave out the drawer's passes nothing needs;
    // pass 0 and the first and last passes are always drawn.
    struct { int passes; uint32_t needed; std::vector<std::string> log; } cases[] = {
        {0, ~0u, {"setup 2 30", "draw 2 30", "setup 2 31", "draw 2 31"}},
        {2, ~0u, {"setup 2 30", "draw 2 30", "setup 2 0", "draw 2 0", "setup 2 1", "draw 2 1", "setup 2 31", "draw 2 31"}},
        {5, 0x18, {"setup 2 30", "draw 2 30", "setup 2 0", "draw 2 0", "setup 2 3", "draw 2 3", "setup 2 4", "draw 2 4",
                   "setup 2 31", "draw 2 31"}},
        {5, 0, {"setup 2 30", "draw 2 30", "setup 2 0", "draw 2 0", "setup 2 31", "draw 2 31"}},
    };
    // With 5 passes and a needed mask of 0x18, bits 3 and 4 keep passes 3 and 4, passes 1 and 2
    // drop out, and pass 0 is drawn without its bit. A drawer with no passes of its own gets just
    // 30 and 31, even with all bits set.
    for (const auto& c : cases) {
        std::vector<std::string> log;
        TestDocument doc("d");
        doc.log = &log;
        PassDrawer drawer;
        drawer.passCount = c.passes;
        drawer.log = &log;
        PassContext context;
        context.passes = c.needed;
        doc.DrawInPasses(&drawer, &context, 2);
        EXPECT_EQ(log, c.log) << c.passes << " " << c.needed;
        // The pass count is asked for once, with the shading mode, and not again for each pass.
        ASSERT_EQ(drawer.Count("GetPassCount"), 1);
        EXPECT_EQ(drawer.Calls("GetPassCount")[0].args[0], 2);
        for (const DrawCall& call : drawer.Calls("SetupPass")) EXPECT_EQ(call.pointer, &context);
    }
}

// Each drawer kind keeps its own masks: a software drawer's answers go to
// mask B and leave the hardware masks alone, and the other way round.
TEST(Document, DrawPrePass)
{
    // Runs once per drawer kind, with the same items and materials.
    for (bool soft : {false, true}) {
        Project project;  // the first project makes the program-wide materials
        ASSERT_NE(theDefaultMaterials, nullptr);
        Material* selectedFaces = theDefaultMaterials->GetMaterial(MATERIAL_SELECTED_FACES);
        // This material is shared by the whole program, so both of its masks are put at a known
        // value before each turn.
        selectedFaces->passMaskA = selectedFaces->passMaskB = 1;
        AddMaterialToList(project.globalMaterials, new Material("global"));
        TestDocument doc("d");
        AddMaterialToList(doc.materials, new Material("own"));
        AddMaterialToList(doc.materials, new Material("own2"));
        Item* a = doc.AddItem(0);
        // The document's mask is the union over the tree, children included: 0x4, 0x10 and 0x1
        // give 0x15.
        a->passes = 0x4;
        doc.AddItem(0, a)->passes = 0x10;
        doc.AddItem(0)->passes = 0x1;

        PassDrawer drawer;
        drawer.soft = soft;
        drawer.masks = {{"global", 0x6}, {"own", 0xa}, {"own2", 0x3}, {" -- selected faces --", 0x9}};
        // Each material query is expected to carry this flag, which is why its first argument is
        // compared with 1 below.
        theDrawers.globalDrawFlag = true;
        CurrentProject = &project;
        doc.DrawPrePass(&drawer);
        // Cleared before the checks, since the project lives only for this turn of the loop.
        CurrentProject = nullptr;
        theDrawers.globalDrawFlag = false;

        // Picks the mask that belongs to the drawer kind under test. Passing the two masks in
        // swapped order gives the other kind's.
        auto masks = [soft](int32_t a, int32_t b) { return soft ? b : a; };
        Material* global = project.globalMaterials;
        Material* own = doc.materials;
        EXPECT_EQ(masks(global->passMaskA, global->passMaskB), 0x6) << soft;
        EXPECT_EQ(masks(own->passMaskA, own->passMaskB), 0xa) << soft;
        EXPECT_EQ(masks(own->next->passMaskA, own->next->passMaskB), 0x3) << soft;
        EXPECT_EQ(masks(selectedFaces->passMaskA, selectedFaces->passMaskB), 0x9) << soft;
        EXPECT_EQ(masks(doc.passMaskA, doc.passMaskB), 0x15) << soft;
        // What a view draws: the items' passes, the built-in materials'
        // (the selected faces' here, pass 0 for the others) and pass 0.
        EXPECT_EQ(doc.PreparedPasses(&drawer), 0x1du) << soft;
        // The other drawer kind's masks are untouched.
        EXPECT_EQ(masks(global->passMaskB, global->passMaskA), 1) << soft;
        EXPECT_EQ(masks(own->passMaskB, own->passMaskA), 1) << soft;
        EXPECT_EQ(masks(doc.passMaskB, doc.passMaskA), 1) << soft;

        // Every material is asked with the drawer's global flags.
        auto asked = drawer.Calls("GetMaterialPassMask");
        // One query each for the global material, the document's two and the selected faces, in
        // that order.
        ASSERT_EQ(asked.size(), 4u);
        EXPECT_EQ(asked[0].pointer, global);
        EXPECT_EQ(asked[1].pointer, own);
        EXPECT_EQ(asked[2].pointer, own->next);
        EXPECT_EQ(asked[3].pointer, selectedFaces);
        for (const DrawCall& call : asked) EXPECT_EQ(call.args[0], 1);
    }

    // Without a current project the document's own materials and the
    // built-in one are asked.
    TestDocument doc("d");
    AddMaterialToList(doc.materials, new Material("own"));
    PassDrawer drawer;
    drawer.masks = {{"own", 0x2}, {" -- selected faces --", 0x9}};
    // The projects made above are gone, yet the built-in material is still there to be asked. The
    // drawer keeps its default kind, whose answers go to mask A.
    doc.DrawPrePass(&drawer);
    EXPECT_EQ(drawer.Count("GetMaterialPassMask"), 2);
    EXPECT_EQ(doc.materials->passMaskA, 0x2);
    // Overwrites the initial value 1, so a prepared document without items asks for no pass.
    EXPECT_EQ(doc.passMaskA, 0);  // no items, no passes
}

TEST(LayerTable, NewTable)
{
    LayerTable t;
    for (int n = 0; n < LayerTable::kLayerCount; n++) {
        EXPECT_TRUE(t.IsVisible(n));
        EXPECT_FALSE(t.IsLocked(n));
        EXPECT_EQ(t.entries[n].inUse, 0);
    }
    EXPECT_EQ(t.usedMask, 0);
    EXPECT_EQ(t.lockedMask, 0);
    // One bit for each of the eight layers, so a new table shows them all.
    EXPECT_EQ(t.visibleMask, 255);
    EXPECT_EQ(t.defaultLayer, 0);
    ExpectInStep(t);
}

TEST(LayerTable, MaskSettersKeepBytesInStep)
{
    struct { int32_t mask; int32_t stored; } cases[] = {
        {0x105, 0x05},  // bits above layer 7 are dropped
        {0, 0},
        {255, 255},
        {-1, 255},
        {0x80, 0x80},
    };
    for (const auto& c : cases) {
        LayerTable t;
        // The setters return the mask as stored, not as given: 0x105 has bits 0, 2 and 8, and
        // without bit 8 it comes back as 0x05.
        EXPECT_EQ(t.SetUsedMask(c.mask), c.stored) << c.mask;
        EXPECT_EQ(t.SetLockedMask(c.mask), c.stored) << c.mask;
        EXPECT_EQ(t.SetVisibleMask(c.mask), c.stored) << c.mask;
        EXPECT_EQ(t.usedMask, c.stored);
        EXPECT_EQ(t.lockedMask, c.stored);
        EXPECT_EQ(t.visibleMask, c.stored);
        ExpectInStep(t);
    }

    LayerTable t;
    t.SetVisibleMask(0x105);
    // Bits 0 and 2 of 0x105 survive, so these two layers are the visible ones.
    for (int n = 0; n < LayerTable::kLayerCount; n++) EXPECT_EQ(t.IsVisible(n), n == 0 || n == 2) << n;
}

TEST(LayerTable, SingleLayerSettersRefuseLayersOutsideTheTable)
{
    LayerTable t;
    EXPECT_TRUE(t.SetLocked(3, true));
    EXPECT_TRUE(t.SetVisible(7, false));
    EXPECT_TRUE(t.IsLocked(3));
    EXPECT_FALSE(t.IsVisible(7));
    // Layer 3 is bit 3, or 0x08. Hiding layer 7 takes 0x80 from 255 and leaves 0x7f.
    EXPECT_EQ(t.lockedMask, 0x08);
    EXPECT_EQ(t.visibleMask, 0x7f);
    ExpectInStep(t);

    EXPECT_TRUE(t.SetLocked(3, false));
    EXPECT_TRUE(t.SetVisible(7, true));
    EXPECT_EQ(t.lockedMask, 0);
    EXPECT_EQ(t.visibleMask, 255);

    // Just below the table, just above it and far outside. A layer that does not exist is neither
    // locked nor visible, so "not locked" alone does not mean that a layer number is valid.
    for (int32_t layer : {-1, 8, 100}) {
        EXPECT_FALSE(t.SetLocked(layer, true)) << layer;
        EXPECT_FALSE(t.SetVisible(layer, false)) << layer;
        EXPECT_FALSE(t.IsLocked(layer)) << layer;
        EXPECT_FALSE(t.IsVisible(layer)) << layer;
    }
    EXPECT_EQ(t.lockedMask, 0);
    EXPECT_EQ(t.visibleMask, 255);
    ExpectInStep(t);
}

TEST(Document, WithoutLayerTable)
{
    TestDocument doc("d");
    Item* a = doc.AddItem(2);
    // Both flags are set beforehand, so a walk that ran without a table would show by changing
    // them.
    a->layerHidden = 1;
    a->layerLocked = 1;
    doc.UpdateUsedLayers();
    doc.ApplyLayerTable();
    EXPECT_EQ(a->layerHidden, 1);  // the walks are skipped
    EXPECT_EQ(a->layerLocked, 1);
    for (int32_t layer : {-1, 0, 2, 8}) {
        // Without a table no layer counts as locked, but none counts as visible either.
        EXPECT_FALSE(doc.IsLayerLocked(layer)) << layer;
        EXPECT_FALSE(doc.IsLayerVisible(layer)) << layer;
    }
    EXPECT_EQ(doc.GetNewItemLayer(), 0);
}

TEST(Document, LayerWalksReachEveryItemOfTheTree)
{
    TestDocument doc("d");
    // Three levels deep, with two items sharing layer 1 and one on no layer, so the walks have to
    // follow both children and siblings.
    Item* a = doc.AddItem(1);
    Item* child = doc.AddItem(4, a);
    Item* grandchild = doc.AddItem(6, child);
    Item* none = doc.AddItem(-1);
    Item* b = doc.AddItem(1);

    auto table = std::make_unique<LayerTable>();
    table->SetUsedMask(0x81);  // stale: layers 0 and 7 no longer hold anything
    table->SetVisible(4, false);
    table->SetLocked(6, true);
    // The table now belongs to the document; from here on the test reaches it through the getter.
    doc.SetLayerTable(std::move(table));

    doc.UpdateUsedLayers();
    // Layers 1, 4 and 6 give 0x02 + 0x10 + 0x40 = 0x52. The mask is built anew, so the stale bits
    // 0 and 7 vanish, and the item on layer -1 adds no bit.
    EXPECT_EQ(doc.GetLayerTable()->usedMask, 0x52);
    ExpectInStep(*doc.GetLayerTable());

    doc.ApplyLayerTable();
    EXPECT_EQ(a->layerHidden, 0);
    EXPECT_EQ(b->layerHidden, 0);
    EXPECT_EQ(child->layerHidden, 1);
    EXPECT_EQ(child->layerLocked, 0);
    // The parent is hidden, but this item follows its own layer 6: layer flags are not passed down
    // the tree.
    EXPECT_EQ(grandchild->layerHidden, 0);
    EXPECT_EQ(grandchild->layerLocked, 1);
    EXPECT_EQ(none->layerHidden, 1);  // on no layer

    EXPECT_TRUE(doc.IsLayerLocked(6));
    EXPECT_FALSE(doc.IsLayerLocked(4));
    EXPECT_FALSE(doc.IsLayerVisible(4));
    EXPECT_TRUE(doc.IsLayerVisible(6));
    EXPECT_FALSE(doc.IsLayerVisible(8));
    EXPECT_FALSE(doc.IsLayerVisible(-1));

    // A new table replaces the old one.
    doc.SetLayerTable(std::make_unique<LayerTable>());
    EXPECT_FALSE(doc.IsLayerLocked(6));
    // Passing null takes the table away again.
    doc.SetLayerTable(nullptr);
    EXPECT_EQ(doc.GetLayerTable(), nullptr);
}

TEST(Document, NewItemLayerClampsTheDefaultLayer)
{
    // Values below 0 give layer 0 and values above 7 give layer 7, so a new item lands on a layer
    // that exists whatever was stored.
    struct { int32_t stored; int32_t layer; } cases[] = {{0, 0}, {5, 5}, {7, 7}, {-3, 0}, {8, 7}, {1000, 7}};
    for (const auto& c : cases) {
        TestDocument doc("d");
        auto table = std::make_unique<LayerTable>();
        table->defaultLayer = c.stored;
        doc.SetLayerTable(std::move(table));
        EXPECT_EQ(doc.GetNewItemLayer(), c.layer) << c.stored;
        // The clamp applies to the answer only; reading the layer does not rewrite the table.
        EXPECT_EQ(doc.GetLayerTable()->defaultLayer, c.stored);  // kept as stored
    }
}

TEST(Document, SetFolderTrimsSpaces)
{
    struct { const char* text; const char* folder; } cases[] = {
        {"  word  ", "word"},
        {"   ", ""},
        {"", ""},
        {nullptr, ""},
        {" two words ", "two words"},
        {"\tx ", "\tx"},  // only spaces are blanks here
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        TestDocument doc("d");
        // Gives the folder a value first, so that blank, empty and null text can be seen to clear
        // it.
        doc.SetFolder("old");
        doc.SetFolder(c.text);
        EXPECT_STREQ(doc.GetFolder(), c.folder) << (c.text ? c.text : "(null)");
    }
}

TEST(Document, CollectFolderNames)
{
    // Empty names are left out, repeated ones appear once, and the result is sorted: b, empty, a,
    // b gives a, b.
    struct { std::vector<const char*> folders; std::vector<std::string> names; } cases[] = {
        {{"b", "", "a", "b"}, {"a", "b"}},
        {{}, {}},
        {{"", ""}, {}},
        {{"only"}, {"only"}},
        {{"a", "B", "_"}, {"B", "_", "a"}},  // byte order, not case-blind
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<TestDocument>> docs;
        // Stays null when the case has no folders, which tests the empty chain.
        EditableScreen* first = nullptr;
        for (const char* folder : c.folders) {
            docs.push_back(std::make_unique<TestDocument>("d"));
            docs.back()->SetFolder(folder);
            AppendToItemChain(first, static_cast<EditableScreen*>(docs.back().get()));
        }
        // Starts at -1, so that a count of 0 must have been written by the call.
        int32_t count = -1;
        EXPECT_EQ(CollectFolderNames(first, &count), c.names);
        EXPECT_EQ(count, static_cast<int32_t>(c.names.size()));
        // The count is optional: with a null pointer the names still come back.
        EXPECT_EQ(CollectFolderNames(first, nullptr), c.names);
    }
}

}  // namespace
