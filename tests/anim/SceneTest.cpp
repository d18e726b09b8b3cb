// The scene document: frames, elements with their undo records, evaluation,
// rows, drawing and picking, cameras and lights, and scenes in the project.
#include "PickingTestDrawer.h"
#include "TestElement.h"

#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "anim/tracks/TimelineView.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/Material.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The views a test draws in: a type, the fog and shadow preferences and the
// camera looked through.
class TestViews : public SceneViews {
public:
    // Each answer comes from a plain field, so a test can change the view between two draws by
    // assigning to it, with no window behind it.
    int32_t ViewType(PassContext*) override { return type; }
    bool FogPreference(PassContext*) override { return fog; }
    bool ShadowsPreference(PassContext*) override { return false; }
    Element* LooksThrough(PassContext*) override { return through; }
    // The set that evaluation stores the active camera's viewpoints under; a test sets it before
    // it evaluates.
    int32_t CurrentViewSet() override { return viewSet; }

    int32_t type = VIEW_PERSPECTIVE;
    bool fog = false;
    Element* through = nullptr;
    int32_t viewSet = 1;
};

// Each test starts from a fresh scene without a project, which talks to the two fakes instead of
// real windows. Settings shared by the whole program, such as ShowCamera, must be put back by
// whoever changes them, or they carry over into the next test.
class SceneTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The fakes go in before the scene is made, so whatever the scene asks of its windows or
        // views from its constructor on is answered by them.
        theSceneWindows.Install(&windows);
        theSceneViews.Install(&views);
        savedShowCamera = ShowCamera;
        ShowCamera = true;
        scene = std::make_unique<Scene>(nullptr, "s");
    }
    void TearDown() override
    {
        // The scene goes first, while the fakes are still installed, so that its destruction
        // cannot reach a window or view object that has been removed.
        scene.reset();
        ShowCamera = savedShowCamera;
        theSceneWindows.Install(nullptr);
        theSceneViews.Install(nullptr);
        HeadlessTest::TearDown();
    }
    // Recording on, with one operation open.
    UndoList& Record()
    {
        // The list is made once and then reused, so a test may record several times. The scene
        // owns it, so the reference is good as long as the scene lives. The caller must call End
        // before it undoes the operation.
        scene->undoEnabled = true;
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        scene->undoList->Begin("op");
        return *scene->undoList;
    }
    // "p" holding the child "c", and "w" facing "c", targets resolved.
    struct Watched {
        Target* parent;
        Target* watcher;
    };
    // Adds the child under the root first and moves it under "p" afterwards. The scene holds all
    // three elements; the returned pointers are for comparing and must not be followed once a test
    // has destroyed the elements.
    Watched AddWatchedChild(Element* child)
    {
        auto* parent = new Target;
        parent->SetName("p");
        scene->AddElement(parent);
        child->SetName("c");
        scene->AddElement(child);
        child->SetParent(parent);
        auto* watcher = new Target;
        watcher->SetName("w");
        scene->AddElement(watcher);
        // A target is given by name and becomes a pointer when targets are resolved, so that step
        // comes last, when "c" is already in the tree.
        watcher->SetTargetName("c");
        watcher->facesTarget = true;
        scene->ResolveElementTargets();
        return {parent, watcher};
    }
    Camera* AddCamera(const char* name = "")
    {
        auto* c = new Camera;
        c->SetName(name);
        scene->AddElement(c);
        return c;
    }
    // How many rows of the item tree are shown.
    static int VisibleRows(const ItemListNode* first)
    {
        // Siblings are walked in a loop and recursion goes one level per depth of the tree, so a
        // very long list of siblings does not use up the stack. Children of a hidden row are still
        // visited; the count is right because refreshing marks the rows beneath a collapsed one as
        // hidden too.
        int n = 0;
        for (const ItemListNode* r = first; r; r = r->next) n += (r->hidden ? 0 : 1) + VisibleRows(r->firstChild);
        return n;
    }

    SceneWindows windows;
    TestViews views;
    std::unique_ptr<Scene> scene;
    bool savedShowCamera = false;
};

TEST_F(SceneTest, ANewSceneHasItsDefaults)
{
    // The range is inclusive at both ends, so 72 frames run from 0 to 71.
    EXPECT_EQ(scene->GetFrameCount(), 72);
    int32_t first = 0, last = 0;
    scene->GetFrameRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 71);
    // Without keys there is no key range, and the return value says so; first and last are not
    // looked at afterwards.
    EXPECT_FALSE(scene->GetKeyRange(&first, &last));
    EXPECT_EQ(scene->root->name, "world");
    EXPECT_TRUE(scene->root->isRoot);
    EXPECT_EQ(scene->root->parent, nullptr);
    EXPECT_TRUE(scene->groundGrid);
    EXPECT_FALSE(scene->fogOn);
    EXPECT_TRUE(scene->lighting.useProjectDefault);
    EXPECT_EQ(scene->GetActiveCamera(), nullptr);
}

TEST_F(SceneTest, FrameCountsKeepThePlayRangeInside)
{
    // A count below 1 becomes 1. In the last case the end 50 is cut to 29 and the start 35, now
    // past it, goes to 28, one frame before the end, so that the range still spans two frames. A
    // range that ended on the old last frame (71) follows the length to 99.
    struct Case {
        int32_t count, playFirst, playLast;  // play range before (-1: the whole)
        int32_t frames, first, last;
    } cases[] = {
        {0, -1, -1, 1, 0, 0},
        {-3, -1, -1, 1, 0, 0},
        {100, -1, -1, 100, 0, 99},    // ended at the end: still does
        {100, 10, 50, 100, 10, 50},   // ended earlier: kept
        {40, 10, 50, 40, 10, 39},     // shrunk below its end
        {30, 35, 50, 30, 28, 29},     // a start past the new end is pulled back
    };
    for (const Case& c : cases) {
        // A scene of its own for each case, so no play range is left over from the case before.
        Scene s(nullptr, "t");
        if (c.playFirst >= 0) s.SetFrameRange(c.playFirst, c.playLast);
        s.SetFrameCount(c.count);
        int32_t first = 0, last = 0;
        s.GetFrameRange(&first, &last);
        EXPECT_EQ(s.GetFrameCount(), c.frames) << c.count;
        EXPECT_EQ(first, c.first) << c.count;
        EXPECT_EQ(last, c.last) << c.count;
    }
}

TEST_F(SceneTest, TheCurrentFrameMovesOnlyWhenItChangesOrIsForced)
{
    auto* t = new Target;
    scene->AddElement(t);
    t->SetPositionKeyed(10, {5.0f, 0.0f, 0.0f});
    scene->SetCurrentFrame(10);
    EXPECT_EQ(scene->currentFrame, 10);
    EXPECT_FLOAT_EQ(t->position.x, 5.0f);
    // Writing the field directly goes past the keys, so the 99 marks whether the element was
    // evaluated again: it survives the unforced call to the same frame and is overwritten by the
    // forced one.
    t->position.x = 99.0f;
    scene->SetCurrentFrame(10);
    EXPECT_FLOAT_EQ(t->position.x, 99.0f);
    scene->SetCurrentFrame(10, 0, true);
    EXPECT_FLOAT_EQ(t->position.x, 5.0f);
    // A frame past the end is held to the last one, 71 of 72 frames.
    scene->SetCurrentFrame(500);
    EXPECT_EQ(scene->currentFrame, 71);
}

TEST_F(SceneTest, EachDocumentKeepsItsOwnFrames)
{
    // Whichever document's length changed last, neither limits the other.
    auto* t = new Target;
    scene->AddElement(t);
    // With keys on both the first and the last frame, the value at 71 tells that the scene really
    // reached its last frame.
    t->SetPositionKeyed(0, {0.0f, 0.0f, 0.0f});
    t->SetPositionKeyed(71, {71.0f, 0.0f, 0.0f});
    Sequence sequence("q");
    scene->SetCurrentFrame(71);
    EXPECT_EQ(scene->currentFrame, 71);
    EXPECT_NEAR(t->position.x, 71.0f, 1e-3f);
    // A new sequence stops at 39, its own last frame, although the scene has just gone to 71.
    sequence.SetCurrentFrame(71, 0, false);
    EXPECT_EQ(sequence.currentFrame, 39);
    scene->SetFrameCount(100);
    // The sequence's length is now the one changed last, and it is the shorter. The scene must
    // still reach 99 while the sequence stops at 49.
    sequence.SetFrameCount(50);
    scene->SetCurrentFrame(99);
    EXPECT_EQ(scene->currentFrame, 99);
    sequence.SetCurrentFrame(99, 0, false);
    EXPECT_EQ(sequence.currentFrame, 49);
    // A length of 0 still leaves frame 0 to stand on, so the request for frame 5 ends there.
    sequence.SetFrameCount(0);
    sequence.SetCurrentFrame(5, 0, false);
    EXPECT_EQ(sequence.currentFrame, 0);
}

TEST_F(SceneTest, CamerasAreNamedAndNumberedInOrder)
{
    // An empty name asks the scene for one; the digits are padded to two places.
    Camera* a = AddCamera();
    Camera* b = AddCamera();
    EXPECT_EQ(a->name, "camera01");
    EXPECT_EQ(b->name, "camera02");
    EXPECT_EQ(a->cameraNumber, 1);
    EXPECT_EQ(b->cameraNumber, 2);
    // No camera active: camera 1 stands in.
    EXPECT_EQ(scene->GetActiveCamera(), a);
    b->active = true;
    EXPECT_EQ(scene->GetActiveCamera(), b);

    Camera* c = AddCamera();
    // Numbers stay without gaps: removing camera 1 moves the cameras behind it from 2 and 3 to 1
    // and 2. Code that keeps a camera number across a deletion would find a different camera.
    ASSERT_TRUE(scene->DeleteElement(a));
    EXPECT_EQ(b->cameraNumber, 1);
    EXPECT_EQ(c->cameraNumber, 2);
    EXPECT_EQ(scene->cameraCount, 2);
    // The root is refused, since the rest of the tree hangs from it.
    EXPECT_FALSE(scene->DeleteElement(scene->root));
}

TEST_F(SceneTest, ATakenNameRenamesTheNewElement)
{
    auto* first = new Target;
    first->SetName("spot");
    scene->AddElement(first);
    auto* second = new Target;
    second->SetName("spot");
    scene->AddElement(second);
    EXPECT_EQ(first->name, "spot");
    // The clash is settled with a generated name made from the element's kind, not with a
    // variation on "spot". The element that had the name first keeps it, so targets given by that
    // name still find it.
    EXPECT_EQ(second->name, "target01");
    EXPECT_EQ(scene->FindElement("spot"), first);
}

TEST_F(SceneTest, DeletingWhileRecordingKeepsTheSubtreeForUndo)
{
    AddCamera();  // so that deleting makes no camera of its own
    auto* child = new Target;
    auto [parent, watcher] = AddWatchedChild(child);
    ASSERT_EQ(watcher->target, child);

    UndoList& list = Record();
    ASSERT_TRUE(scene->DeleteElement(parent));
    list.End();
    // After End, current stands past the finished operation, so the record just made is the one
    // before it.
    EXPECT_STREQ(list.current->previous->GetName(), "Delete Element");
    EXPECT_EQ(scene->FindElement("c"), nullptr);
    EXPECT_EQ(watcher->target, nullptr);
    // The watcher still has facesTarget set but its target is now null; evaluation has to cope
    // with that.
    scene->EvaluateAtFrame(3);

    // Undo brings back the very same objects, not copies, so the old pointers compare equal. It
    // also has to restore the link inside the subtree, the link to the root and the watcher's link
    // from outside.
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(scene->FindElement("p"), parent);
    EXPECT_EQ(scene->FindElement("c"), child);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(parent->parent, scene->root);
    EXPECT_EQ(watcher->target, child);
    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(scene->FindElement("c"), nullptr);
}

TEST_F(SceneTest, UndoingACameraDeletionGivesItsNumberBack)
{
    // Cameras 1..4; camera 3 hangs under camera 2, so deleting camera 2 takes
    // two numbers out of the middle.
    Camera* c1 = AddCamera();
    Camera* c2 = AddCamera();
    Camera* c3 = AddCamera();
    Camera* c4 = AddCamera();
    // Nesting camera 3 changes no number, because a walk that visits children before the next
    // sibling still meets the cameras in the order 1, 2, 3, 4.
    c3->SetParent(c2);
    UndoList& list = Record();
    // Both camera 2 and its child leave, so camera 4 drops by two, to 2, and the count goes from 4
    // to 2.
    ASSERT_TRUE(scene->DeleteElement(c2));
    list.End();
    EXPECT_EQ(c1->cameraNumber, 1);
    EXPECT_EQ(c4->cameraNumber, 2);
    EXPECT_EQ(scene->cameraCount, 2);

    // Putting the subtree back must also push the cameras behind it up again: camera 4 goes from 2
    // back to 4. Restoring just the removed cameras' numbers would leave two cameras numbered 2.
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(std::vector<int32_t>({c1->cameraNumber, c2->cameraNumber, c3->cameraNumber, c4->cameraNumber}),
              std::vector<int32_t>({1, 2, 3, 4}));
    EXPECT_EQ(scene->cameraCount, 4);
    EXPECT_EQ(c3->parent, c2);
    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(c4->cameraNumber, 2);
    EXPECT_EQ(scene->cameraCount, 2);
    // A camera added and its addition undone leaves the count as it was.
    ASSERT_TRUE(list.Undo(nullptr));
    // Recording is still on, so this addition is recorded as well; End closes its record before
    // Undo takes the camera away again.
    Camera* c5 = AddCamera();
    EXPECT_EQ(c5->cameraNumber, 5);
    list.End();
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(scene->cameraCount, 4);
    EXPECT_EQ(scene->FindCamera(scene->root, 4), c4);
}

TEST_F(SceneTest, DeletingWithoutRecordingDestroysTheSubtreeAndItsLinks)
{
    auto [parent, watcher] = AddWatchedChild(new Light);
    // With no recording nothing keeps the subtree, so parent and its light are gone after this
    // call and neither pointer may be used again. The watcher lives on, and its link has to be
    // cleared.
    ASSERT_TRUE(scene->DeleteElement(parent));
    EXPECT_EQ(scene->FindElement("c"), nullptr);
    EXPECT_EQ(watcher->target, nullptr);
    // Evaluating and drawing run over no freed element.
    scene->EvaluateAtFrame(2);
    RecordingDrawer drawer;
    PassContext context;
    scene->DrawInPasses(&drawer, &context, 2);
    EXPECT_EQ(scene->lightCount, 0);
}

TEST_F(SceneTest, PurgesCollectTheirVictimsFirst)
{
    // Elements whose reference is missing leave, children before parents.
    class Missing : public TestElement {
    public:
        using TestElement::TestElement;
        bool IsReferenceMissing(Project*) override { return true; }
    };
    auto* a = new Missing("a");
    scene->AddElement(a);
    auto* b = new Missing("b");
    scene->AddElement(b);
    // Both elements are to leave and one holds the other. Deleting an element takes its subtree
    // along, so if "a" went first, a collected pointer to "b" would be left dangling.
    b->SetParent(a);
    auto* keep = new Target;
    scene->AddElement(keep);
    scene->PurgeMissingObjects(nullptr);
    EXPECT_EQ(scene->FindElement("a"), nullptr);
    EXPECT_EQ(scene->FindElement("b"), nullptr);
    // The remaining element is now the root's first child, so nothing is left in front of it.
    EXPECT_EQ(scene->root->firstChild, keep);
}

TEST_F(SceneTest, EvaluationFacesTargetsOfTheSameFrameAndNumbersLights)
{
    // The watcher is added before its goal, so a single walk that placed and turned each element
    // at once would see the goal where it stood before. Facing has to wait until the goal has its
    // position for this frame.
    auto* watcher = new Target;
    watcher->SetName("a");
    scene->AddElement(watcher);
    auto* goal = new Target;
    goal->SetName("z");
    scene->AddElement(goal);
    goal->SetPositionKeyed(0, {0.0f, 0.0f, 100.0f});
    goal->SetPositionKeyed(10, {100.0f, 0.0f, 0.0f});
    watcher->SetTargetName("z");
    watcher->facesTarget = true;
    scene->ResolveElementTargets();
    scene->EvaluateAtFrame(10);
    // The third row of the matrix is the direction the element looks in. At frame 0 the goal lies
    // along +z, at frame 10 along +x, so a stale position would give (0, 0, 1) instead of (1, 0,
    // 0).
    Float4x4 m;
    watcher->GetOrientation().ToMatrix(m);
    EXPECT_NEAR(m.At(2, 0), 1.0f, 1e-4f);  // looking along +x, toward frame 10's place
    EXPECT_NEAR(m.At(2, 2), 0.0f, 1e-4f);

    Light* lights[3] = {new Light, new Light, new Light};
    for (Light* l : lights) scene->AddElement(l);
    // Lights are numbered depth first: the light moved under the first one comes right after it,
    // ahead of the second light added. The order is therefore 0, 2, 1 and not the order of adding.
    lights[2]->SetParent(lights[0]);
    scene->EvaluateAtFrame(0);
    EXPECT_EQ(scene->lightCount, 3);
    EXPECT_EQ(lights[0]->lightIndex, 0);
    EXPECT_EQ(lights[2]->lightIndex, 1);
    EXPECT_EQ(lights[1]->lightIndex, 2);
    EXPECT_EQ(Scene::FindLight(scene->root, 1), lights[2]);
}

TEST_F(SceneTest, TheActiveCameraWritesTheStoredViews)
{
    Project project;
    Project* saved = CurrentProject;
    // The scene under test has no project of its own; the views are stored in the program's
    // current project, so a local one stands there for the test and the former pointer is put back
    // at the end.
    CurrentProject = &project;
    Camera* camera = AddCamera();
    camera->active = true;
    camera->SetPositionValue({0.0f, 0.0f, 0.0f});
    // Beyond what a view accepts: the stored views are held to 170 degrees.
    camera->fieldOfView = 200.0f;
    for (int set : {1, 4, 5, 6, 7}) {
        views.viewSet = set;
        // Evaluation is what writes the views, into the set that is current at that moment, so the
        // set is chosen first.
        scene->EvaluateAtFrame(0);
        ViewParams* left = nullptr;
        ViewParams* right = nullptr;
        ASSERT_TRUE(project.GetViewpoint(&left, set, VIEW_LEFT_EYE));
        ASSERT_TRUE(project.GetViewpoint(&right, set, VIEW_RIGHT_EYE));
        // The two eyes are 20 units apart, measured from eyepoint to eyepoint.
        const Point3 d = right->eyepoint - left->eyepoint;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 20.0f, 1e-3f) << set;
        // Across the line of sight (the camera looks along +z).
        EXPECT_NEAR(d.z, 0.0f, 1e-3f) << set;
        EXPECT_FLOAT_EQ(left->fov, 170.0f);
        ViewParams* view = nullptr;
        // For sets 6 and 7 the camera view itself is checked too. The camera stands at the origin
        // and looks along +z, so a centre at z = 500 is a point 500 units ahead of it.
        if (set >= 6) {
            ASSERT_TRUE(project.GetViewpoint(&view, set, VIEW_CAMERA));
            EXPECT_FLOAT_EQ(view->center.z, 500.0f) << set;
            EXPECT_FLOAT_EQ(view->fov, 170.0f);
        }
    }
    CurrentProject = saved;
}

TEST_F(SceneTest, KeyingWhileRecordingMakesOneControllerRecord)
{
    auto* t = new Target;
    scene->AddElement(t);
    t->SetPositionValue({1.0f, 2.0f, 3.0f});
    UndoList& list = Record();
    // The first key on an unkeyed channel makes the controller and also a second key that holds
    // the old value (1, 2, 3), hence the two keys counted further down. All of this must land in
    // one record.
    t->SetPositionKeyed(20, {9.0f, 9.0f, 9.0f});
    list.End();
    ASSERT_NE(list.current->previous, nullptr);
    EXPECT_STREQ(list.current->previous->GetName(), "Edit Controller");
    // Exactly one record lies between the head of the list and current, so one Undo takes back the
    // whole keying.
    EXPECT_EQ(list.current->previous->previous, list.head);

    ASSERT_TRUE(list.Undo(nullptr));
    // Undo removes the controller altogether instead of leaving an empty one, and the unkeyed
    // value is back.
    EXPECT_EQ(t->FindController("position"), nullptr);
    EXPECT_FLOAT_EQ(t->position.x, 1.0f);
    ASSERT_TRUE(list.Redo(nullptr));
    Controller* c = t->FindController("position");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->track->CountKeys(), 2);
    // A new controller takes the scene's frame count.
    EXPECT_EQ(c->frameCount, 72);
}

TEST_F(SceneTest, ElementAndSceneRecords)
{
    auto* t = new Target;
    t->SetName("t");
    scene->AddElement(t);
    // The record takes the state before the edit when it is constructed and the state after it in
    // CaptureAfter, so the edit must happen between the two. Here it is driven by hand, without an
    // undo list.
    UndoEditElement edit(scene.get(), t);
    t->position = {5.0f, 0.0f, 0.0f};
    edit.CaptureAfter(t);
    // Only the position was edited, so neither Undo nor Redo may touch the name; otherwise an
    // element could be renamed by its own undo.
    EXPECT_FALSE(edit.nameChanged);
    edit.Undo(nullptr);
    EXPECT_EQ(t->name, "t");
    EXPECT_FLOAT_EQ(t->position.x, 0.0f);
    edit.Redo(nullptr);
    EXPECT_EQ(t->name, "t");
    EXPECT_FLOAT_EQ(t->position.x, 5.0f);

    UndoBaseElement base(scene.get(), t, 0, 0);
    EXPECT_STREQ(base.GetName(), "Add Base Element");
    // Undoing this record reports 1 and leaves the element in the scene.
    EXPECT_EQ(base.Undo(nullptr), 1);
    EXPECT_EQ(scene->FindElement("t"), t);

    // A scene's old name taken meanwhile by another scene stays there.
    class Menus : public SceneWindows {
    public:
        void RebuildSceneMenu(Project*) override { rebuilt++; }
        int rebuilt = 0;
    } menus;
    // This fake is local to the test, so the fixture's windows are installed again before it goes
    // out of scope; the scene is destroyed later and must not meet a dead object.
    theSceneWindows.Install(&menus);
    Project project;
    auto* mine = new Scene(&project, "one");
    project.AddScene(mine);
    // Holds "one" as the old name. After the rename a second scene takes "one", so undoing would
    // give two scenes the same name; the record leaves "two" in place.
    UndoEditScene rename(mine);
    project.RenameScene(mine, "two");
    rename.CaptureAfter(mine, true, false);
    project.AddScene(new Scene(&project, "one"));
    rename.Undo(&project);
    EXPECT_EQ(mine->name, "two");
    // The menu is rebuilt exactly once over everything since this fake was installed.
    EXPECT_EQ(menus.rebuilt, 1);
    theSceneWindows.Install(&windows);
}

TEST_F(SceneTest, RowsFollowTheTreeAndTheWindow)
{
    windows.scrollOffset = 0;
    // The timeline view is shared by the program, so its rectangle is saved here and put back at
    // the end of the test.
    const DrawRect savedRect = theTimelineView->rect;
    theTimelineView->rect = {0, 0, 600, 200};
    theTimelineView->labelWidth = 175;
    scene->RefreshRows();
    EXPECT_EQ(VisibleRows(&scene->itemRow), 2);  // the scene and "world"
    EXPECT_EQ(scene->itemRow.right - scene->itemRow.left, 175);

    // Changing the flag alone lays nothing out; RefreshRows then hides the rows beneath and
    // reports the new content height, here a single row.
    scene->itemRow.expanded = false;
    scene->RefreshRows();
    EXPECT_EQ(VisibleRows(&scene->itemRow), 1);
    EXPECT_EQ(windows.contentHeight, ItemListNode::kRowHeight);
    scene->itemRow.expanded = true;

    // More rows than fit: the bar shows and the label column narrows.
    for (int i = 0; i < 12; i++) scene->AddElement(new Target);
    // Adding elements refreshes the rows without a call to RefreshRows. The scene, "world" and the
    // 12 elements make 14 rows, too many for a height of 200, and the scroll bar takes 16 of the
    // 175 pixels.
    EXPECT_EQ(scene->itemRow.right - scene->itemRow.left, 159);

    auto* b = new Target;
    b->SetName("b");
    scene->AddElement(b);
    auto* a = new Target;
    a->SetName("a");
    a->SetFolder("x");
    scene->AddElement(a);
    scene->SyncTrackRowSelection();
    // Thirteen children were added before this one, so it stands first because the children were
    // sorted, not because of the order of adding.
    EXPECT_EQ(scene->root->firstChild, a);

    // Collapsed elements give their controller tracks only to the full tree.
    b->SetPositionKeyed(5, {1.0f, 0.0f, 0.0f});
    // Both the item row and the summary track carry their own expanded flag; here both are
    // collapsed, so the key track can appear in just the full tree.
    b->itemRow->expanded = false;
    b->summaryTrack->expanded = false;
    Track* keys = b->FindController("position")->track.get();
    scene->BuildTrackTree(true);
    EXPECT_EQ(b->summaryTrack->next, keys);
    scene->BuildTrackTree(false);
    EXPECT_NE(b->summaryTrack->next, keys);
    theTimelineView->rect = savedRect;
}

// A read holds the rows while it makes elements and controllers: nothing is
// laid out until the last hold goes, then the rows cover all it made.
TEST_F(SceneTest, HeldRowUpdatesRunOnceWhenTheLastHoldEnds)
{
    scene->RefreshRows();
    const int before = VisibleRows(&scene->itemRow);
    auto* t = new Target;
    t->SetName("held");
    {
        // Holds nest. The inner Release must not lay anything out while the outer one still holds,
        // which the unchanged count before outer.Release() shows.
        Scene::RowUpdateHold outer(scene.get());
        {
            Scene::RowUpdateHold inner(scene.get());
            scene->AddElement(t);
            t->SetPositionKeyed(5, {1.0f, 0.0f, 0.0f});
            inner.Release();
        }
        EXPECT_EQ(VisibleRows(&scene->itemRow), before);
        outer.Release();
    }
    // One element adds one item row; the controller made for its position adds none to this count.
    EXPECT_EQ(VisibleRows(&scene->itemRow), before + 1);
}

TEST_F(SceneTest, BlendFogColorMixesByThePercent)
{
    // Red is the low byte, then green, then blue, and each is mixed by itself. At 25 percent: 200
    // * 0.75 = 150 (0x96), 100 * 0.75 = 75 (0x4B), 100 * 0.25 = 25 (0x19). Halves are cut, not
    // rounded: between 0 and 255 at 50 percent comes 127 (0x7F).
    struct Case {
        uint32_t colour, fog;
        int32_t percent;
        uint32_t expected;
    } cases[] = {
        {0x0064C8, 0x640000, 25, 0x194B96},      // (200, 100, 0) into (0, 0, 100)
        {0x0064C8, 0x640000, 100, 0x640000},
        {0xFF0064C8, 0x640000, 0, 0x0064C8},     // the top byte cleared
        {0xFF0000, 0xFFFFFF, 50, 0xFF7F7F},
    };
    for (const Case& c : cases) {
        scene->fogColour = c.fog;
        scene->fogPercent = c.percent;
        EXPECT_EQ(scene->BlendFogColor(c.colour), c.expected) << c.percent;
    }
}

// The floor is no item of the scene, but a view must still draw the passes
// its materials need (a see-through floor draws in the blended ones).
TEST_F(SceneTest, ViewsDrawTheFloorsPasses)
{
    RecordingDrawer drawer;
    // The floor's materials exist once this has run; the test needs them before it can change a
    // mask.
    scene->DrawPrePass(&drawer);
    Material* floor = scene->gridMaterials[1].get();
    ASSERT_NE(floor, nullptr);
    const int32_t saved = floor->passMaskA;
    // Bits 3 and 4. The scene holds nothing else that is drawn, so when they show up in the result
    // they come from the floor, and they must vanish when the floor is switched off. Bit 0 is
    // expected alongside them.
    floor->passMaskA = 0x18;
    EXPECT_EQ(scene->PreparedPasses(&drawer) & 0x19u, 0x19u);
    scene->groundGrid = false;
    EXPECT_EQ(scene->PreparedPasses(&drawer) & 0x18u, 0u);
    scene->groundGrid = true;
    floor->passMaskA = saved;
}

TEST_F(SceneTest, FogBackgroundAndGridFollowTheView)
{
    RecordingDrawer drawer;
    PassContext context;
    scene->fogOn = true;
    for (int32_t type : {VIEW_PERSPECTIVE, VIEW_CAMERA}) {
        for (bool preference : {false, true}) {
            views.type = type;
            views.fog = preference;
            drawer.ClearCalls();
            scene->DrawInPasses(&drawer, &context, 2);
            // Fog needs three things at once: the scene's own switch, the view's preference and a
            // camera view. Of the four combinations tried here just one sets it.
            EXPECT_EQ(drawer.Count("SetFog") > 0, type == VIEW_CAMERA && preference) << type << preference;
        }
    }
    // A background image draws in camera and eye views only.
    views.fog = false;
    scene->background.image = true;
    // Counts all recorded calls, so the test depends on the background adding some call, not on
    // which one.
    const auto callsIn = [&](int32_t type) {
        views.type = type;
        drawer.ClearCalls();
        scene->DrawInPasses(&drawer, &context, 2);
        return drawer.calls.size();
    };
    // The image is already switched on here, so this count is the baseline of a view that leaves
    // it out.
    const size_t plain = callsIn(VIEW_PERSPECTIVE);
    EXPECT_GT(callsIn(VIEW_CAMERA), plain);
    EXPECT_GT(callsIn(VIEW_LEFT_EYE), plain);
    scene->background.image = false;

    SimpleSolid* grid = scene->groundGridMesh.get();
    ASSERT_NE(grid, nullptr);
    // With the spacing unchanged the mesh is kept, so the pointer stays the same from draw to
    // draw.
    scene->DrawInPasses(&drawer, &context, 0);
    EXPECT_EQ(scene->groundGridMesh.get(), grid);
    const float saved = ProgramGridSettings.sceneSpacing;
    // The spacing is a program-wide setting that does not notify the scene. Each draw compares it
    // with the spacing the mesh was built for, so the new mesh appears at the next draw.
    ProgramGridSettings.sceneSpacing = 25.0f;
    scene->DrawInPasses(&drawer, &context, 0);
    EXPECT_EQ(scene->groundGridSpacing, 25.0f);
    float box[6];
    ASSERT_TRUE(scene->groundGridMesh->BoundsUnderMatrix(box, Float4x4{}, false));
    EXPECT_FLOAT_EQ(box[3] - box[0], 20 * 25.0f);  // twenty cells of the spacing
    ProgramGridSettings.sceneSpacing = saved;
}

TEST_F(SceneTest, EnsureCameraAndCameraSwitching)
{
    // The return value tells whether a camera had to be made.
    EXPECT_TRUE(scene->EnsureCamera());
    Camera* made = scene->GetActiveCamera();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->active);
    EXPECT_FLOAT_EQ(made->position.x, 150.0f);
    // Switching the flag off leaves the scene with no active camera, but camera 1 stands in, so
    // EnsureCamera finds one and makes no second.
    made->active = false;  // still camera 1
    EXPECT_FALSE(scene->EnsureCamera());

    AddCamera();
    scene->SetupCameraSwitching(false);
    // The repeated call must add nothing: two cameras end up with one "active" controller each,
    // two in all.
    scene->SetupCameraSwitching(false);
    int actives = 0;
    for (Element* e = scene->root->firstChild; e; e = e->NextSibling())
        for (Controller* c = e->controllers; c; c = c->Next()) actives += c->fullName == "active";
    EXPECT_EQ(actives, 2);
    EXPECT_TRUE(scene->cameraSwitching);
    // Passing true takes the switching away again, controllers included.
    scene->SetupCameraSwitching(true);
    EXPECT_EQ(made->FindController("active"), nullptr);
    EXPECT_FALSE(scene->cameraSwitching);
}

TEST_F(SceneTest, PickElementFindsTheDrawnElement)
{
    // An orthographic pane whose pixels are world x and y.
    RecordingDrawer screen;
    PickingTestDrawer picker;
    // The whole set of drawers is copied and put back, because the entries set below point at
    // objects that end with this test.
    const DrawerGlobals saved = theDrawers;
    theDrawers.screenDrawer = &screen;
    theDrawers.pickingDrawer = &picker;
    SetDrawerRole(ROLE_SCREEN);
    auto* e = new TestElement("m");
    scene->AddElement(e);
    e->SetPositionValue({100.0f, 100.0f, 0.0f});
    // Far from both picked points, so the camera's marker can be hit by neither. Turning off the
    // grid keeps the floor out of the way too.
    AddCamera()->SetPositionValue({300.0f, 300.0f, 0.0f});
    scene->groundGrid = false;
    ViewProjection view;
    scene->EvaluateAtFrame(0);
    EXPECT_EQ(scene->PickElement(&view, 102, 99), e);
    EXPECT_EQ(scene->PickElement(&view, 20, 20), nullptr);
    // Picking switches to the picking drawer while it works and has to give the screen drawer
    // back, or later drawing would go to the wrong one.
    EXPECT_EQ(theDrawers.current, &screen);
    theDrawers = saved;
}

TEST_F(SceneTest, NewCamerasAndTheirChannels)
{
    Camera camera;
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60.0f);
    // A camera gets its number when it joins a scene; on its own it has 0.
    EXPECT_EQ(camera.cameraNumber, 0);
    EXPECT_FALSE(camera.active);
    EXPECT_FALSE(camera.rollEnabled);

    Camera* c = AddCamera();
    c->KeyFieldOfView(10, 45.0f);
    Controller* fov = c->FindController("fov");
    ASSERT_NE(fov, nullptr);
    // Keying frame 10 also keys frame 0 with the value the camera had, 60, so the channel does not
    // jump at the start.
    EXPECT_EQ(fov->track->CountKeys(), 2);
    EXPECT_FLOAT_EQ(fov->track->GetFloatValue(0), 60.0f);
    EXPECT_FLOAT_EQ(fov->track->GetFloatValue(10), 45.0f);

    Camera* d = AddCamera();
    d->KeyFieldOfView(0, 60.0f);
    d->KeyFieldOfView(10, 80.0f);
    d->fieldOfView = 60.0f;  // keys 60 and 80
    // On a keyed channel a plain set moves the whole curve by the difference from the current
    // value: 45 - 60 = -15, which turns the keys 60 and 80 into 45 and 65. The current value is
    // therefore assigned directly just before.
    d->SetFieldOfView(45.0f);
    EXPECT_FLOAT_EQ(d->FindController("fov")->track->GetFloatValue(0), 45.0f);
    EXPECT_FLOAT_EQ(d->FindController("fov")->track->GetFloatValue(10), 65.0f);

    float box[6];
    EXPECT_TRUE(c->GetBoundsUnderMatrix(box, Float4x4{}, false, false));
    // A camera's bounds are those of its marker, so without the marker there are none, and the box
    // must not be used. A plain target reports none even with markers shown.
    ShowCamera = false;
    EXPECT_FALSE(c->GetBoundsUnderMatrix(box, Float4x4{}, false, false));
    Target t;
    EXPECT_FALSE(t.GetBoundsUnderMatrix(box, Float4x4{}, false, false));
}

TEST_F(SceneTest, MarkersFollowShowCameraAndTheViewLookedThrough)
{
    Camera* c = AddCamera();
    c->selected = true;
    RecordingDrawer drawer;
    PassContext context;
    // Without the grid, the lines counted can come from the camera's marker alone.
    scene->groundGrid = false;
    const auto lines = [&] {
        drawer.ClearCalls();
        scene->DrawInPasses(&drawer, &context, 0);
        return drawer.Count("LineTo");
    };
    const int shown = lines();
    EXPECT_GT(shown, 0);  // the frustum of the selected camera
    // The camera that the view looks through does not draw itself, although it is still selected.
    views.through = c;
    EXPECT_EQ(lines(), 0);
    views.through = nullptr;
    ShowCamera = false;
    EXPECT_EQ(lines(), 0);
}

TEST_F(SceneTest, LightsAndTheirColours)
{
    Light light;
    EXPECT_EQ(light.parameters.kind, LIGHT_INFINITE);
    // 0.8 * 255 = 204: colours are stored as fractions and read back as bytes.
    EXPECT_EQ(light.Red(), 204);
    EXPECT_FLOAT_EQ(light.parameters.color.g, 0.8f);
    EXPECT_EQ(light.lightIndex, 0);
    EXPECT_FALSE(light.rollEnabled);
    light.EvaluatePosition(0);
    EXPECT_NEAR(light.parameters.direction.y, 1.0f, 1e-5f);  // toward the light, above

    // Packed with red in the low byte: 153, 102 and 51 divided by 255 give 0.6, 0.4 and 0.2.
    light.SetColor(153 | 102 << 8 | 51 << 16);
    EXPECT_FLOAT_EQ(light.parameters.color.r, 0.6f);
    EXPECT_FLOAT_EQ(light.parameters.color.g, 0.4f);
    EXPECT_FLOAT_EQ(light.parameters.color.b, 0.2f);
    // Parts outside 0 to 255 are held to that range, and fractions are cut off, so 127.9 reads
    // back as 127.
    light.SetColorRGB(300.0f, -5.0f, 127.9f);
    EXPECT_EQ(light.Red(), 255);
    EXPECT_EQ(light.Green(), 0);
    EXPECT_EQ(light.Blue(), 127);

    // An animated colour is stored without a word to the user.
    const size_t boxes = Boxes().size();
    light.SetColorRGB(10.0f, 20.0f, 30.0f);
    ASSERT_NE(light.NewChannelController("color", false, nullptr, 0), nullptr);
    light.SetColor(0x336699);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_EQ(light.Red(), 0x99);

    // Deliberately not of unit length: the length is 5, and the copy's direction comes out
    // normalised, with z = 4 / 5 = 0.8.
    light.parameters.direction = {0.0f, 3.0f, 4.0f};
    std::unique_ptr<Light> copy(light.Clone());
    EXPECT_NEAR(copy->parameters.direction.z, 0.8f, 1e-5f);

    // A selected local light draws its marker but no range.
    auto* local = new Light;
    local->parameters.kind = LIGHT_LOCAL;
    local->selected = true;
    scene->AddElement(local);
    scene->groundGrid = false;
    RecordingDrawer drawer;
    PassContext context;
    scene->DrawInPasses(&drawer, &context, 0);
    EXPECT_EQ(drawer.Count("LineTo"), 0);
}

TEST_F(SceneTest, TheProjectMakesScenesWithTheirCamera)
{
    Project project;
    // Must come before NewScene, since the project makes its scenes through the installed
    // documents; they are taken out again at the end of the test.
    InstallAnimationDocuments();
    EditableScreen* made = project.NewScene();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "scene01");
    auto* s = static_cast<Scene*>(made);
    EXPECT_EQ(s->project, &project);
    Camera* camera = s->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->cameraNumber, 1);
    // The camera that comes with a new scene is not set up for switching, so its active flag is a
    // plain value without keys.
    EXPECT_EQ(camera->FindController("active"), nullptr);
    theProjectDocuments.Install(nullptr);
}

} // namespace

// 10^5 unnamed nulls under the root, as a read makes them: the track rows
// were built by one recursion per sibling (the stack ran out at about 20,000
// under the sanitizers), each element walked its siblings to append itself,
// and each name searched from "target01" up.
TEST_F(SceneTest, HundredThousandSiblingsGetNamesAndRows)
{
    const int n = 100000;
    {
        // One layout when the hold ends replaces one for each added element, which would make the
        // cost grow with the square of the count.
        Scene::RowUpdateHold hold(scene.get());
        for (int i = 0; i < n; i++) scene->AddElement(new Target);
        hold.Release();
    }
    int siblings = 0;
    Element* last = nullptr;
    for (Element* e = scene->root->firstChild; e; e = e->NextSibling(), siblings++) last = e;
    EXPECT_EQ(siblings, n);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(scene->root->firstChild->name, "target01");
    // The numbers run on without a gap and grow past two digits as needed.
    EXPECT_EQ(last->name, "target100000");
    EXPECT_EQ(scene->FindElement("target54321")->parent, scene->root);
    // Every element's summary row follows the one before, after the root's.
    int rows = 0;
    // Walked in a loop along one level, since the summary rows form a flat list of siblings.
    for (Track* t = scene->sceneTrack.firstChild; t; t = t->next) rows++;
    EXPECT_EQ(rows, n + 1);
    EXPECT_EQ(VisibleRows(&scene->itemRow), n + 2);  // the scene and "world" too
}

// Children keep their order through moves, sorting and removal: the last
// child the element remembers is only trusted while it still is the last.
TEST_F(SceneTest, ChildrenKeepTheirOrderThroughMovesAndSorting)
{
    // Without a parent the element goes under the root. New children are appended, not sorted in,
    // and the expected orders below rely on that.
    auto add = [&](const char* name, Element* parent = nullptr) {
        auto* t = new Target;
        t->SetName(name);
        scene->AddElement(t, parent);
        return t;
    };
    auto names = [](Element* parent) {
        std::string text;
        for (Element* e = parent->firstChild; e; e = e->NextSibling()) text += e->name;
        return text;
    };
    Element* a = add("a");
    Element* b = add("b");
    Element* c = add("c");
    add("x", a);
    EXPECT_EQ(names(scene->root), "abc");
    EXPECT_EQ(names(a), "x");
    c->SetParent(a);          // the last child leaves
    add("d");
    EXPECT_EQ(names(scene->root), "abd");
    EXPECT_EQ(names(a), "xc");
    // "b" goes behind "x" and "c", then "c" leaves from the middle to the end of the root: the
    // root holds a, d, c and the subtree x, b.
    b->SetParent(a);          // a middle one leaves
    c->SetParent(scene->root);
    add("e");
    EXPECT_EQ(names(scene->root), "adce");
    EXPECT_EQ(names(a), "xb");
    // Sorting changes which child is last ("e" stays last at the root, "x" becomes last under
    // "a"), so a remembered last child has to be checked before it is used. "0" is then appended
    // at the end even though it would sort first.
    scene->root->SortChildren(false);
    add("0");
    EXPECT_EQ(names(scene->root), "acde0");
    // Takes the root's last child away right after the sort; "f" must then follow "e", and "0"
    // must follow "x".
    scene->FindElement("0")->SetParent(a);
    add("f");
    EXPECT_EQ(names(scene->root), "acdef");
    EXPECT_EQ(names(a), "bx0");  // sorted with the root's subtree
}
