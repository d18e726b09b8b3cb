// The drags of the views and of the object editor's tools, fed by mouse
// messages queued on the graphics window before the drag loop takes them, as
// the toolkit would post them while the button is held.
#include "app/ShellFixture.h"

#include "app/MouseDrag.h"
#include "app/StatusWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/base/ArcRotate.h"
#include "edit/base/DragCallback.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/base/RubberBand.h"
#include "draw/TrackBall.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the interactive drags to their end without a person at the mouse. A test poses the pane,
// queues the moves and the release, then calls a drag function that takes them off the queue and
// returns once the button is up. What is checked afterwards is the pane's view, the returned move
// or rectangle, the selection, or what a recording tool saw. The script has to be posted before
// the drag call, because nothing else feeds the loop. ViewDrags supplies the frame, editor and
// pane, and ArcRotation adds a ring drag measured in degrees.
constexpr float kTolerance = 1e-3f;

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = kTolerance)
{
    // Compares by straight-line distance, so the tolerance covers the three coordinates together.
    // A NaN coordinate makes the comparison false and is reported as a difference.
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The object editor in a frame whose graphics window is w x h with one pane
// over all of it, the pane current.
class ViewDrags : public ShellTest {
protected:
    // Build has to run before theFrame is read, and the edit mode has to be set before
    // currentEditor is taken. A fatal failure here, or inside Resize, makes the test framework
    // skip the test body, so the tests can use the pointers unchecked.
    void SetUp() override
    {
        ShellTest::SetUp();
        savedCoordinates = CoordinateSystem;
        Build(1000, 800);
        frame = theFrame;
        frame->SetEditMode(EDIT_OBJECT, true);
        graphics = theGraphicsWindow;
        editor = graphics->currentEditor;
        ASSERT_NE(editor, nullptr);
        Resize(800, 600);
    }
    void TearDown() override
    {
        // These settings are process-wide and some tests change them. Resetting them here rather
        // than at the end of a test keeps a failed assertion from passing a held Shift or another
        // coordinate system on to the next test.
        UseOriginalArcRotate = false;
        CoordinateSystem = savedCoordinates;
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
    }
    void Resize(int w, int h)
    {
        // Post turns y over with this height, so it has to agree with the rectangle set on the
        // next line. The assertions then make sure that the pane spans the whole window, which
        // lets the tests use window pixels as pane pixels.
        frame->graphicsHeight = h;
        graphics->SetRect(0, 0, w, h);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(pane->right - pane->left, w);
        ASSERT_EQ(pane->top - pane->bottom, h);
    }
    // A mouse message at graphics-window pixels (y up), queued for the loop.
    void Post(uint32_t message, int x, int y)
    {
        // Window messages count y from the top, the tests from the bottom. In a window 600 high y
        // = 300 is sent as 299, y = 0 as 599, and y = 600 as -1, just above the window. The left
        // button's flag is set even for drags of the other buttons; the release message is what
        // differs there.
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves through the points, the button released at the last one.
    void Script(const std::vector<std::pair<int, int>>& path)
    {
        // The path must hold at least one point, since the release is posted at its last one. A
        // plain click therefore posts its own release instead of coming through here.
        for (auto [x, y] : path) Post(plat::WM_MOUSEMOVE, x, y);
        Post(plat::WM_LBUTTONUP, path.back().first, path.back().second);
    }
    void Orthographic(float size)
    {
        // The size is the width of the pane in world units. At 800 pixels a size of 80 makes a
        // pixel 0.1 units, and 200 makes it 0.25; the expected moves in the tests are worked out
        // from this.
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(size);
        pane->UpdateMatrices();
    }

    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    EditKx* editor = nullptr;
    ViewPane* pane = nullptr;
    int32_t savedCoordinates = 0;
};

// ---- Zoom, pan and rotate drags ----

TEST_F(ViewDrags, ZoomDragDoublesPerThreeHundredPixels)
{
    // An orthographic size grows by 2^(-dx/300), so 300 pixels to the left take 100 to 200. A
    // field of view goes the other way: the same drag takes 50 to 25, and 15 would become 7.5 but
    // stops at 10. The last case ends at x = 400 - 450 = -50, left of the pane, and the size stays
    // at 100.
    struct Case {
        const char* name;
        bool perspective;
        float start;
        int dx;
        bool outside;
        float expected;
    } cases[] = {
        {"orthographic, left", false, 100.0f, -300, false, 200.0f},
        {"orthographic, right", false, 100.0f, 300, false, 50.0f},
        {"perspective, left", true, 50.0f, -300, false, 25.0f},
        {"perspective, right", true, 40.0f, 300, false, 80.0f},
        {"perspective never below 10", true, 15.0f, -300, false, 10.0f},
        {"released outside", false, 100.0f, -450, true, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pane is carried over from the case before, so the type and the starting size or
        // angle are set again each time round.
        pane->SetViewType(c.perspective ? VIEW_PERSPECTIVE : VIEW_FRONT);
        if (c.perspective) pane->SetFOV(c.start);
        else pane->SetViewSize(c.start);
        pane->UpdateMatrices();
        const int x = 400, y = 300;
        Script({{x + c.dx / 3, y}, {x + c.dx / 3 * 2, y}, {x + c.dx, y}});
        editor->DragZoomView(pane, x, y, 1, true);
        EXPECT_NEAR(c.perspective ? pane->view.fov : pane->view.size, c.expected, 1e-3);
    }
}

// The pane is put back at the end of the drag; the caller applies the move,
// and a release outside the pane applies nothing.
TEST_F(ViewDrags, PanDragReturnsTheMoveAndLeavesThePane)
{
    Orthographic(80.0f);  // 10 pixels a unit
    const ViewParams before = pane->view;
    // The last point is 40 pixels right and 20 up from the press, which is 4 and 2 units. The view
    // moves by the opposite, (-4, -2), so that the scene goes along with the pointer.
    Script({{410, 300}, {420, 305}, {440, 320}});
    Point3 move;
    ASSERT_TRUE(pane->TrackPanView(400, 300, 1, nullptr, nullptr, &move));
    EXPECT_TRUE(Near(move, {-4, -2, 0}));  // the scene follows the pointer
    EXPECT_TRUE(Near(pane->view.center, before.center));
    EXPECT_TRUE(Near(pane->view.eyepoint, before.eyepoint));

    Script({{500, 300}, {820, 300}});
    // A marker value: if it is still there afterwards, a cancelled drag has not written to its
    // output.
    move = {7, 7, 7};
    EXPECT_FALSE(pane->TrackPanView(400, 300, 3, nullptr, nullptr, &move));
    EXPECT_TRUE(Near(move, {7, 7, 7}));
    EXPECT_TRUE(Near(pane->view.center, before.center));

    EXPECT_FALSE(pane->TrackPanView(400, 300, 2, nullptr, nullptr, &move)) << "the middle button does not pan";

    // Through the editor the move is applied.
    Script({{410, 300}, {440, 320}});
    // The earlier calls left the pane where it was, so the view saved at the top is still the
    // right base for the expected result. Eye and centre have to move by the same amount, or the
    // pan would also turn the view.
    editor->DragMoveView(pane, 400, 300, 1, true);
    EXPECT_TRUE(Near(pane->view.center, before.center + Point3{-4, -2, 0}));
    EXPECT_TRUE(Near(pane->view.eyepoint, before.eyepoint + Point3{-4, -2, 0}));
}

TEST_F(ViewDrags, RotateDragTurnsOnlyOnceXChanges)
{
    pane->SetViewType(VIEW_PERSPECTIVE);
    pane->SetCenter({0, 0, 0});
    pane->SetEye({0, 0, 100});
    pane->UpdateMatrices();
    // The eye starts with a value that is not the pane's, so that a refused drag can be seen to
    // leave it alone.
    Point3 eye{1, 1, 1}, center;
    Script({{400, 320}, {400, 390}});
    EXPECT_FALSE(pane->TrackRotateView(400, 300, nullptr, nullptr, &eye, &center)) << "only up and down";
    EXPECT_TRUE(Near(eye, {1, 1, 1}));

    // The pointer ends 90 pixels to the right of the press and the eye makes a quarter turn about
    // y, from 100 on +z to 100 on -x. The result comes back through the parameters while the pane
    // keeps its own eye.
    Script({{420, 300}, {490, 300}});
    ASSERT_TRUE(pane->TrackRotateView(400, 300, nullptr, nullptr, &eye, &center));
    EXPECT_TRUE(Near(eye, {-100, 0, 0}, 1e-2f));
    EXPECT_TRUE(Near(pane->view.eyepoint, {0, 0, 100})) << "the pane is left as it was";
}

// The object editor's press runs the drag of its mode and tool; while it
// navigates, the view tools' drag whatever the tool.
TEST_F(ViewDrags, ObjectEditorPressRunsTheToolsDrag)
{
    // Each case drags 40 pixels to the right at 0.1 units a pixel. Panning moves the centre by -4;
    // zooming gives 80 x 2^(-40/300), about 72.9; rotating leaves size and centre alone. The
    // navigating case keeps the Select tool and still pans with the right button.
    struct Case {
        const char* name;
        int32_t mode, tool;
        bool navigating;
        int button;
        float size;       // expected afterwards
        Point3 center;
        bool turned;
    } cases[] = {
        {"Move View", MODE_VIEWPOINT, ToolMove, false, 1, 80.0f, {-4, 0, 0}, false},
        {"Zoom View", MODE_VIEWPOINT, ToolNonUniformScale, false, 1, 80.0f * std::pow(2.0f, -40.0f / 300.0f), {}, false},
        {"Rotate View", MODE_VIEWPOINT, ToolRotate, false, 1, 80.0f, {}, true},
        {"navigating, right button", MODE_EDIT, ToolSelect, true, 3, 80.0f, {-4, 0, 0}, false},
        {"Select on empty space: nothing moves", MODE_EDIT, ToolSelect, false, 1, 80.0f, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor keeps a view type for the pane beside the pane's own, and turning a fixed
        // view can change both. Without this line a case could start from the user view that the
        // rotation before it left behind.
        editor->paneViewType[editor->GetCurrentPaneIndex()] = VIEW_FRONT;
        Orthographic(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->SetUp({0, 1, 0});
        pane->UpdateMatrices();
        editor->mode = c.mode;
        editor->tool = c.tool;
        editor->widgetMode = c.navigating;
        Post(plat::WM_MOUSEMOVE, 420, 300);
        Post(plat::WM_MOUSEMOVE, 440, 300);
        // The release has to be that of the button pressed, as the drag waits for its own button
        // to come up.
        Post(c.button == 3 ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP, 440, 300);
        editor->MouseDown(pane, 400, 300, c.button, true);
        // A press that starts no drag may leave its messages unread. Emptying the queue keeps them
        // from being taken as the beginning of the next case's drag.
        plat::ResetQueue();
        EXPECT_NEAR(pane->view.size, c.size, 1e-3);
        EXPECT_TRUE(Near(pane->view.center, c.center));
        // A pan moves eye and centre together, so their difference in x stays 0. Only a turn takes
        // the eye sideways off the centre, which is what tells the two apart.
        EXPECT_EQ(std::fabs(pane->view.eyepoint.x - pane->view.center.x) > 1.0f, c.turned);
    }
    editor->widgetMode = false;
    editor->mode = MODE_EDIT;
    editor->tool = ToolSelect;
}

// ---- The rubber band ----

TEST_F(ViewDrags, RubberBandGivesTheOrderedRectangle)
{
    // The rectangle comes back as left, bottom, right, top whatever the direction of the drag:
    // from (100, 50) to (20, 80) it is 20, 50, 100, 80. A click gives a rectangle without area and
    // still counts as inside. The top edge, y = 600 in a pane 600 high, already lies outside, and
    // then the -1 markers must survive.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> path;
        bool inside;
        std::vector<int> rect;
    } cases[] = {
        {"up and to the left", {{60, 60}, {20, 80}}, true, {20, 50, 100, 80}},
        {"a click", {}, true, {100, 50, 100, 50}},
        {"released outside", {{60, 60}, {900, 80}}, false, {-1, -1, -1, -1}},
        {"released on the top edge", {{60, 60}, {60, 600}}, false, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path.empty()) Post(plat::WM_LBUTTONUP, 100, 50);
        else Script(c.path);
        int32_t rect[4] = {-1, -1, -1, -1};
        EXPECT_EQ(pane->TrackSelectRectangle(100, 50, 1, rect), c.inside);
        EXPECT_EQ(std::vector<int>(rect, rect + 4), c.rect);
        // The band has to be gone after a cancelled drag as well as after a finished one.
        EXPECT_FALSE(pane->rubberBandVisible);
    }
}

TEST_F(ViewDrags, RubberBandIsShownOnlyWhileDragging)
{
    // The calls are made by hand in the order the drag loop would make them, so that the pane can
    // be looked at between the steps. While dragging, the band holds the pressed corner first and
    // the pointer second, unordered; the tool's own corners are in order once the drag is
    // finished.
    SelectRectangleCB band(pane);
    band.Begin(1);
    band.Press(100, 50);
    EXPECT_TRUE(pane->rubberBandVisible);
    EXPECT_EQ(std::vector<int>(pane->rubberBand, pane->rubberBand + 4), (std::vector<int>{100, 50, 100, 50}));
    band.Drag(20, 80);
    EXPECT_EQ(std::vector<int>(pane->rubberBand, pane->rubberBand + 4), (std::vector<int>{100, 50, 20, 80}));
    EXPECT_FALSE(band.started) << "the threshold goes on applying to every move";
    band.Release(20, 80);
    band.Finish();
    EXPECT_FALSE(pane->rubberBandVisible);
    EXPECT_EQ((std::vector<int>{band.x0, band.y0, band.currentX, band.currentY}), (std::vector<int>{20, 50, 100, 80}));
}

// Three boxes 30 units wide at x = -60, 0 and 60 in the editor's object,
// seen from the front at 4 pixels a unit: their pixels are 100..220, 340..460
// and 580..700 across, 240..360 up.
TEST_F(ViewDrags, DragSelectAppliesTheButtonToWhatIsInside)
{
    Pick3DGDI picker;
    RecordingDrawer screen;
    theDrawers.screenDrawer = &screen;
    theDrawers.pickingDrawer = &picker;
    SetDrawerRole(ROLE_SCREEN);
    Material material{"plain"};
    Object object("boxes");
    TestShape* boxes[3];
    const char* names[3] = {"left", "middle", "right"};
    for (int i = 0; i < 3; i++) {
        boxes[i] = new TestShape(SHAPE_CUBE, 15.0f);
        boxes[i]->SetName(names[i]);
        boxes[i]->base.origin = {float(60 * (i - 1)), 0, 0};
        // The mesh has to be built before its material count can be read. A mesh that comes out
        // without a material is given the plain one before the box goes into the object.
        boxes[i]->RebuildIfNeeded();
        if (boxes[i]->mesh->materialCount == 0) boxes[i]->mesh->SetMaterialCount(1, &material);
        object.AddComponent(boxes[i]);
    }
    auto* objectEditor = static_cast<Edit3D*>(editor);
    objectEditor->state.object = &object;
    Orthographic(200.0f);
    pane->SetCenter({0, 0, 0});
    pane->SetEye({0, 0, 500});
    pane->UpdateMatrices();

    // The cases run in order on one selection, each starting from what the one before left. The
    // first rectangle spans 80..480 by 220..380, which holds the left and middle boxes whole. The
    // right button then adds the third, the middle button takes out the second, and an empty
    // rectangle clears the rest. The last would cover all three boxes, but its release at x = 900
    // is outside the pane.
    struct Case {
        const char* name;
        int button;
        int x0, y0, x1, y1;
        const char* selected;  // l, m, r
        std::string status;
    } cases[] = {
        {"the left button selects only what is inside", 1, 480, 380, 80, 220, "lm", ""},
        {"the right button adds", 3, 560, 200, 720, 380, "lmr", "testshape: right"},
        {"the middle button removes", 2, 320, 200, 470, 380, "lr", "testshape: middle"},
        {"the left button over empty space clears", 1, 240, 380, 320, 420, "", ""},
        {"released outside: nothing changes", 1, 90, 200, 900, 380, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A move to the middle of the rectangle comes first, so the drag is under way before the
        // pointer reaches the far corner.
        Post(plat::WM_MOUSEMOVE, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2);
        Post(plat::WM_MOUSEMOVE, c.x1, c.y1);
        Post(c.button == 3 ? plat::WM_RBUTTONUP : c.button == 2 ? plat::WM_MBUTTONUP : plat::WM_LBUTTONUP, c.x1, c.y1);
        // The result says that the press was taken, not that something was selected: it is 1 even
        // for the release outside.
        EXPECT_EQ(objectEditor->DragSelectComponentsRect(pane, c.x0, c.y0, c.button, true), 1);
        std::string selected;
        for (int i = 0; i < 3; i++)
            if (boxes[i]->IsSelected()) selected += "lmr"[i];
        EXPECT_EQ(selected, c.selected);
        StatusWindow* status = frame->GetStatusWindow();
        ASSERT_NE(status, nullptr);
        // The text names a component when the rectangle holds a single one. It is empty for two,
        // and the empty rectangle after the middle button's case shows that an old name is
        // cleared.
        EXPECT_EQ(status->leftText, c.status);
    }
    EXPECT_EQ(objectEditor->DragSelectComponentsRect(pane, 10, 10, 1, false), 0) << "a release starts nothing";
    // The object is a local of this test, so the editor must let go of it before it is destroyed.
    objectEditor->state.object = nullptr;
}

// ---- The tools' base ----

// Records what the loop asked of it.
class CountingToolCB : public Edit3DCB {
public:
    void StartDrag(int x, int y) override
    {
        starts++;
        startedAt = {x, y};
        // Keeps the base's flag as it was during the call. The member starts out true, so a false
        // afterwards proves both that StartDrag ran and that the flag was not yet set.
        sawStarted = started;
    }
    int starts = 0;
    std::pair<int, int> startedAt;
    bool sawStarted = true;
};

TEST_F(ViewDrags, ToolDragStartsAtTheThresholdAndKnowsWhereItEnded)
{
    // The moves fit a threshold on the sum of the two distances: 2 + 2 = 4 starts a drag, 2 + 1
    // and 3 + 0 do not, although 3 straight across is longer than 2 and 2 on the diagonal. The
    // edge cases show that the pane takes in its left and bottom edges, 0, but not its right and
    // top ones, 800 and 600.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> path;  // from (100, 100)
        DragOutcome outcome;
    } cases[] = {
        {"2 right and 2 up starts a drag", {{102, 102}}, DragOutcome::Committed},
        {"2 right and 1 up does not", {{102, 101}}, DragOutcome::Click},
        {"3 right and 0 up does not", {{103, 100}}, DragOutcome::Click},
        {"released on the right edge", {{300, 100}, {800, 100}}, DragOutcome::Cancelled},
        {"released on the top edge", {{100, 300}, {100, 600}}, DragOutcome::Cancelled},
        {"released on the left edge", {{50, 100}, {0, 100}}, DragOutcome::Committed},
        {"released on the bottom edge", {{100, 50}, {100, 0}}, DragOutcome::Committed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.path);
        CountingToolCB tool;
        const bool inside = RunPaneDrag(&tool, pane, 100, 100, 1);
        // The outcome needs both halves: whether the release was inside, and whether the tool ever
        // started. A cancelled drag has started too, so just the clicks expect no call of
        // StartDrag.
        EXPECT_EQ(OutcomeOf(inside, tool), c.outcome);
        const bool dragged = c.outcome != DragOutcome::Click;
        EXPECT_EQ(tool.starts, dragged ? 1 : 0);
        if (dragged) {
            EXPECT_EQ(tool.startedAt, c.path.front()) << "StartDrag sees the first drag's position";
            EXPECT_FALSE(tool.sawStarted);
        }
    }
}

TEST_F(ViewDrags, ToolBuffersAreFreedOnce)
{
    auto tool = std::make_unique<CountingToolCB>();
    // Three slots with a count of 2: both the array and the count must be empty afterwards. The
    // second release works on buffers that are already gone and must do no harm.
    tool->components = {nullptr, nullptr, nullptr};
    tool->componentCount = 2;
    tool->ReleaseBuffers();
    tool->ReleaseBuffers();
    EXPECT_EQ(tool->componentCount, 0);
    EXPECT_TRUE(tool->components.empty());
    tool->components.assign(3, nullptr);
    tool.reset();  // the destructor frees what is left
}

// A mirrored strip: points 0 and 1 on the axis, 2 and 3 modelled, 4 and 5
// their twins; faces (0 1 3 2) modelled and (0 1 5 4) mirrored.
TEST(PickMirrorTwin, OnlyGeneratedTwinsCount)
{
    SimpleSolid mesh;
    // Points 4 and 5 are points 2 and 3 with x negated. The edges cover the possible pairs of
    // ends: axis with axis, modelled with twin, axis with twin, and twin with twin.
    const Point3 points[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, 1, 0}};
    for (const Point3& p : points) mesh.AddPoint(p);
    const int edge01 = mesh.AddEdge(0, 1), edge24 = mesh.AddEdge(2, 4), edge04 = mesh.AddEdge(0, 4),
              edge45 = mesh.AddEdge(4, 5);
    const int32_t modelled[] = {0, 1, 3, 2}, mirrored[] = {0, 1, 5, 4};
    const int face0 = mesh.AddFace(0, 0, 4, modelled, nullptr, nullptr);
    const int face1 = mesh.AddFace(0, 0, 4, mirrored, nullptr, nullptr);

    PickIdentity pick;
    pick.SetMeshElement(PICK_POINT, &mesh, 4);
    EXPECT_FALSE(IsPickMirrorTwin(pick)) << "a mesh that is not mirrored has no twins";

    mesh.mirrored = 1;
    mesh.pointFlags[0] |= SP_MIRROR_AXIS;
    mesh.pointFlags[1] |= SP_MIRROR_AXIS;
    mesh.pointFlags[4] |= SP_MIRROR_TWIN;
    mesh.pointFlags[5] |= SP_MIRROR_TWIN;
    // An edge or face counts as a twin when its points are twins or lie on the axis and at least
    // one is a twin. So edge 0-4 counts, edge 0-1 has no twin in it, and edge 2-4 has a modelled
    // end. A face index past the end and a pick that is no mesh element give false.
    struct Case {
        int32_t kind, index;
        bool twin;
    } cases[] = {
        {PICK_POINT, 4, true},    {PICK_POINT, 2, false},   {PICK_POINT, 0, false},
        {PICK_EDGE, edge45, true}, {PICK_EDGE, edge04, true}, {PICK_EDGE, edge24, false},
        {PICK_EDGE, edge01, false},  // both ends on the axis
        {PICK_FACE, face1, true}, {PICK_FACE, face0, false}, {PICK_FACE, 99, false},
        {PICK_COMPONENT, 0, false},
    };
    for (const Case& c : cases) {
        pick.SetMeshElement(c.kind, &mesh, c.index);
        EXPECT_EQ(IsPickMirrorTwin(pick), c.twin) << "kind " << c.kind << " index " << c.index;
    }
}

// ---- Arc rotation ----

class ArcRotation : public ViewDrags {
protected:
    // A ring drag of the length along the ring's screen direction from the
    // pane's centre; the eye's turn in degrees about the centre.
    float RingTurn(int part, int length, bool shift, bool outside = false)
    {
        // The whole view is set again because a finished drag leaves it turned. The overlay's
        // track ball is brought up to date with the new matrices before Setup is asked for a part
        // of it.
        pane->SetViewType(VIEW_PERSPECTIVE);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 100});
        pane->SetUp({0, 1, 0});
        pane->UpdateMatrices();
        pane->UpdateOverlayTrackBall();
        TrackArcRotateCB arc;
        EXPECT_TRUE(arc.Setup(pane, editor, part, 10, nullptr));
        EXPECT_NEAR(arc.screenDirection.Length(), 1.0f, 1e-4);
        EXPECT_EQ(arc.screenDirection.z, 0.0f);
        // The rate is what is tested here: measure along the x axis.
        arc.screenDirection = {1, 0, 0};
        theKeyState.shift = shift;
        // Shift is set both in the program's key flags and in the platform's held keys, so the two
        // sources agree, and it is cleared in both before returning.
        plat::SetKeyHeld(plat::VK_SHIFT, shift);
        const int x = (pane->left + pane->right) / 2, y = (pane->bottom + pane->top) / 2;
        std::vector<std::pair<int, int>> path;
        // Four equal steps to the left. From x = 400 a length of 300 gives 325, 250, 175 and 100,
        // which is still inside the pane.
        for (int step = 1; step <= 4; step++) path.push_back({x - length * step / 4, y});
        if (outside) path.push_back({pane->right + 5, y});
        Script(path);
        const bool inside = RunPaneDrag(&arc, pane, x, y, 1);
        // End has to be told where the release was: it keeps the turn when inside and gives the
        // view back when not. The angle is read from the pane after that.
        arc.End(inside);
        theKeyState.shift = false;
        plat::SetKeyHeld(plat::VK_SHIFT, false);
        const Point3 v = pane->view.eyepoint - pane->view.center;
        // Zero is the eye on +z, and 90 degrees the eye on -x. The arc tangent ends at 180 either
        // way, so a negative angle gets 360 added and half a turn reads about 180 from both sides;
        // the small margin keeps rounding just below 0 from reading as nearly 360.
        float degrees = std::atan2(-v.x, v.z) * 180.0f / 3.14159265f;
        return degrees < -0.01f ? degrees + 360.0f : degrees;
    }
};

TEST_F(ArcRotation, ThreeHundredPixelsAlongARingMakeAFullTurn)
{
    // A full turn takes half the smaller side in pixels, but at least 300. At 800 x 600 that is
    // 300; at 400 x 300 half would be 150, so 300 holds and 75 pixels give 90 degrees; at 1000 x
    // 800 it is 400 and 100 pixels give 90. Shift makes it four times as long, so 300 of 1200 is
    // again 90.
    struct Case {
        const char* name;
        int w, h, length;
        bool shift;
        float degrees;  // of the view's turn about the ring Y
    } cases[] = {
        {"800 x 600, a full turn back to the start", 800, 600, 300, false, 0.0f},
        {"800 x 600, half a turn", 800, 600, 150, false, 180.0f},
        {"400 x 300: the rate never falls below 300", 400, 300, 75, false, 90.0f},
        {"with Shift 1200 pixels make a turn", 800, 600, 300, true, 90.0f},
        {"1000 x 800: half the smaller side", 1000, 800, 100, false, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resize(c.w, c.h);
        EXPECT_NEAR(RingTurn(5, c.length, c.shift), c.degrees, 0.05);
    }
}

TEST_F(ArcRotation, ReleasedOutsideLeavesTheViewAsItWas)
{
    // The same 75 pixels released inside would have turned the view by 90 degrees.
    EXPECT_NEAR(RingTurn(5, 75, false, true), 0.0f, 1e-3);
    EXPECT_EQ(pane->view.viewType, VIEW_PERSPECTIVE);
}

TEST_F(ArcRotation, HandlesMoveWithoutMakingAUserView)
{
    CoordinateSystem = COORDINATES_SCREEN;
    Orthographic(80.0f);
    pane->UpdateOverlayTrackBall();
    const ViewParams before = pane->view;
    TrackArcRotateCB arc;
    // In screen coordinates this handle runs along the screen's x axis, so its direction comes out
    // as exactly that and no override is needed as in RingTurn.
    ASSERT_TRUE(arc.Setup(pane, editor, 7, 0, nullptr));
    EXPECT_TRUE(Near(arc.screenDirection, {1, 0, 0}));
    Script({{410, 300}, {440, 300}});
    arc.End(RunPaneDrag(&arc, pane, 400, 300, 1));
    EXPECT_EQ(pane->view.viewType, VIEW_FRONT);
    // 40 pixels of 0.1 units against the handle's axis (screen right).
    EXPECT_TRUE(Near(pane->view.center, before.center + Point3{-4, 0, 0}));
    EXPECT_FALSE(arc.Setup(pane, editor, 3, 0, nullptr)) << "a disc is no part to drag";
}

// ---- The view tools' drag while navigating ----

TEST_F(ViewDrags, ViewToolDragByButton)
{
    Orthographic(80.0f);  // 10 pixels a unit
    const ViewParams before = pane->view;
    // The right button pans: the scene follows the pointer.
    Post(plat::WM_MOUSEMOVE, 420, 300);
    Post(plat::WM_RBUTTONUP, 420, 300);
    pane->TrackViewDrag(400, 300, 3, true);
    // 20 pixels at 0.1 units are 2 units, taken off the centre. A pan leaves the view type as it
    // is, unlike the turn further down.
    EXPECT_TRUE(Near(pane->view.center, before.center + Point3{-2, 0, 0}));
    EXPECT_EQ(pane->view.viewType, VIEW_FRONT);

    // The middle button zooms: from outside the guide's circle by 2^(2t), t
    // the part of the pane's width dragged to the left.
    Post(plat::WM_MOUSEMOVE, 10, 590);
    Post(plat::WM_MBUTTONUP, 10, 590);
    pane->TrackViewDrag(210, 590, 2, true);
    // 200 of the 800 pixels make t = 0.25, so the size grows by the square root of 2, from 80 to
    // about 113.1.
    EXPECT_NEAR(pane->view.size, 80.0f * std::pow(2.0f, 2.0f * 200.0f / 800.0f), 1e-2);

    // The left button turns a fixed view into the pane's user view.
    Script({{440, 300}, {480, 300}});
    pane->TrackViewDrag(400, 300, 1, true);
    EXPECT_EQ(pane->view.viewType, VIEW_USER1);
    // The pane and the editor each keep the type, and both have to change or they would disagree
    // about which view is shown.
    EXPECT_EQ(editor->paneViewType[editor->GetCurrentPaneIndex()], VIEW_USER1);

    // Released outside: nothing changes.
    const ViewParams kept = pane->view;
    // The drag begins inside, so it has already moved the view when the release at x = 900 cancels
    // it; the state from before has to come back.
    Post(plat::WM_MOUSEMOVE, 420, 300);
    Post(plat::WM_RBUTTONUP, 900, 300);
    pane->TrackViewDrag(400, 300, 3, true);
    EXPECT_TRUE(Near(pane->view.center, kept.center));
    EXPECT_TRUE(Near(pane->view.eyepoint, kept.eyepoint));
}

} // namespace
