// Moving, turning and zooming a camera or spotlight through the pane that
// looks through it: the scene editor's wheel and the edit record itself.
#include "edit/scene/SceneEditorFixture.h"

#include "anim/tracks/Controller.h"
#include "edit/base/ArcRotate.h"
#include "edit/base/ElementViewEdit.h"
#include "foundation/CommandIds.h"

#include <cmath>

namespace {

class ElementViewEdits : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        camera = FirstCamera();
        ASSERT_NE(camera, nullptr);
        camera->facesTarget = false;
        camera->target = nullptr;
        camera->SetPositionValue({0.0f, 0.0f, 80.0f});
        Quaternion look;
        look.SetLookAt({0.0f, 0.0f, 80.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        camera->SetOrientationValue(look);
        camera->fieldOfView = 60.0f;
        scene->EvaluateAtFrame(0);
        LookThrough(camera);
    }
    // Pane 0 looks through the element, as View > Other leaves it once drawn.
    void LookThrough(Element* element)
    {
        editor->BindElementView(0, element);
        editor->UpdateUserView(pane);
    }
    static Point3 ThirdAxis(const Quaternion& q)
    {
        Point3 x, y, z;
        q.ToAxes(x, y, z);
        return z;
    }
    int32_t StepCount() const
    {
        int32_t n = 0;
        for (UndoObj* o = scene->undoList->current; o; o = o->previous)
            if (o->IsCheckpoint()) n++;
        return n;
    }

    Camera* camera = nullptr;
};

TEST_F(ElementViewEdits, RoundingToTenths)
{
    for (auto [in, out] : {std::pair{12.34f, 12.3f}, {-1.27f, -1.3f}, {0.05f, 0.1f}, {0.0f, 0.0f}})
        EXPECT_NEAR(RoundToTenths(in), out, 1e-5f) << in;
}

// The pane bound through View > Other finds its camera; a pane that looks
// through a "spotlight" of a camera's name finds the camera but may not
// edit it; a plain pane finds nothing.
TEST_F(ElementViewEdits, FindViewElementByTheFlagsOfThePane)
{
    Element* found = nullptr;
    EXPECT_TRUE(editor->FindViewElement(pane, &found));
    EXPECT_EQ(found, camera);

    pane->view.camera = false;
    pane->view.displayFlag = true;
    EXPECT_FALSE(editor->FindViewElement(pane, &found));
    EXPECT_EQ(found, camera);

    editor->BindElementView(0, nullptr);
    pane->SetViewType(VIEW_PERSPECTIVE);
    EXPECT_FALSE(editor->FindViewElement(pane, &found));
    EXPECT_EQ(found, nullptr);
}

// A wheel dolly by 0.25 (64 notches of 2^(-1/32)) takes the camera from
// (0, 0, 80) along 200 units of its line of sight to (0, 0, -70), one
// "position" step that Undo takes back.
TEST_F(ElementViewEdits, WheelDollyMovesTheCameraOneStep)
{
    const int32_t steps = StepCount();
    editor->WheelZoom(pane, 64, 0, 0);
    EXPECT_NEAR(camera->position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->position.z, -70.0f, 1e-3f);
    EXPECT_EQ(NewestStep(scene), "position");
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(camera->FindController("position"), nullptr);
    Command(CMD_EDIT_UNDO);
    EXPECT_NEAR(camera->position.z, 80.0f, 1e-3f);
}

// With Animate on a notch sets one "position" key at the current frame in
// one step; Undo takes the key and the controller it made away.
TEST_F(ElementViewEdits, WheelWithAnimateKeysThePosition)
{
    editor->animate = true;
    scene->SetFrameCount(30);
    scene->SetCurrentFrame(10);
    editor->WheelZoom(pane, 32, 0, 0);  // factor 0.5: 80 - 100
    Controller* c = camera->FindController("position");
    ASSERT_NE(c, nullptr);
    Point3 keyed;
    ASSERT_TRUE(c->GetPointValue(10, keyed));
    EXPECT_NEAR(keyed.z, -20.0f, 1e-3f);
    EXPECT_EQ(NewestStep(scene), "position");
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(camera->FindController("position"), nullptr);
    EXPECT_NEAR(camera->position.z, 80.0f, 1e-3f);
}

// Zooms stop at the limits: a camera's field of view at 10 and 170, a
// spotlight's angles at 5; the camera's Undo brings 60 back.
TEST_F(ElementViewEdits, ZoomStopsAtTheLimits)
{
    struct Case {
        float factor, fov;
    } cases[] = {{0.1f, 10.0f}, {3.0f, 170.0f}, {0.5f, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        ElementViewEdit edit(pane, editor, VIEW_EDIT_ZOOM);
        edit.AttachElement(scene, camera);
        edit.SetZoomFactor(c.factor);
        edit.Finish();
        EXPECT_NEAR(camera->fieldOfView, c.fov, 1e-4f);
        EXPECT_EQ(NewestStep(scene), "camera fov");
        Command(CMD_EDIT_UNDO);
        EXPECT_NEAR(camera->fieldOfView, 60.0f, 1e-4f);
    }

    Light* spot = AddLight("spot", LIGHT_SPOT);
    spot->parameters.SetSpotInnerAngle(30.0f);
    spot->parameters.SetSpotOuterAngle(40.0f);
    ElementViewEdit edit(pane, editor, VIEW_EDIT_ZOOM);
    edit.AttachElement(scene, spot);
    edit.SetZoomFactor(0.1f);
    edit.Finish();
    EXPECT_FLOAT_EQ(spot->parameters.spotInnerAngle, 5.0f);
    EXPECT_FLOAT_EQ(spot->parameters.spotOuterAngle, 5.0f);
    EXPECT_EQ(NewestStep(scene), "spotlight angle");
}

// A cancelled drag leaves element, pane and history as they were, with
// Animate on too: the keys its steps wrote go, and none is written anew.
TEST_F(ElementViewEdits, CancelLeavesElementPaneAndHistory)
{
    for (bool animate : {false, true}) {
        SCOPED_TRACE(animate);
        editor->animate = animate;
        const int32_t steps = StepCount();
        const Point3 eye = pane->view.eyepoint, center = pane->view.center;
        {
            ElementViewEdit edit(pane, editor, VIEW_EDIT_PAN);
            edit.AttachElement(scene, camera);
            pane->SetEye(eye + Point3{30.0f, 0.0f, 0.0f});
            pane->SetCenter(center + Point3{30.0f, 0.0f, 0.0f});
            edit.TrackView();
            edit.Apply();
            EXPECT_NEAR(camera->GetWorldPosition().x, 30.0f, 1e-3f);
            edit.Revert();
        }
        EXPECT_EQ(camera->FindController("position"), nullptr);
        EXPECT_NEAR(camera->position.x, 0.0f, 1e-4f);
        EXPECT_NEAR(camera->position.z, 80.0f, 1e-4f);
        EXPECT_NEAR(pane->view.eyepoint.x, eye.x, 1e-4f);
        EXPECT_NEAR(pane->view.center.x, center.x, 1e-4f);
        EXPECT_EQ(StepCount(), steps);
    }
}

// Turning: the camera looks along the dragged view from where it stands,
// the pane turns about it, and the stored orientation lies on the side of
// the one before (so keyed turns take the short way).
TEST_F(ElementViewEdits, TurningLooksAlongTheDraggedView)
{
    editor->animate = true;
    const Quaternion before = camera->orientation;
    ElementViewEdit edit(pane, editor, VIEW_EDIT_TURN_FREE);
    edit.AttachElement(scene, camera);
    // The view orbits its point of interest (0, 0, -120) by a quarter turn.
    pane->SetEye({-200.0f, 0.0f, -120.0f});
    pane->SetCenter({0.0f, 0.0f, -120.0f});
    edit.TrackView();
    edit.Finish();
    EXPECT_EQ(NewestStep(scene), "orientation");
    const Point3 z = ThirdAxis(camera->GetOrientation());
    EXPECT_NEAR(z.x, 1.0f, 1e-3f);
    EXPECT_NEAR(z.z, 0.0f, 1e-3f);
    EXPECT_GE(camera->orientation.Dot(before), 0.0f);
    EXPECT_NEAR(pane->view.eyepoint.z, 80.0f, 1e-3f);
    EXPECT_NEAR(pane->view.center.x, 200.0f, 1e-2f);
    Controller* c = camera->FindController("orientation");
    ASSERT_NE(c, nullptr);
    Quaternion keyed;
    ASSERT_TRUE(c->GetRotationValue(0, keyed));
    EXPECT_GE(keyed.Dot(before), 0.0f);
    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(camera->FindController("orientation"), nullptr);
    EXPECT_NEAR(ThirdAxis(camera->GetOrientation()).z, -1.0f, 1e-3f);
}

// While navigating, the middle-button drag over the camera's pane dollies
// the camera itself, one "position" step; released outside the pane it
// leaves camera and history alone.
TEST_F(ElementViewEdits, NavigationDragDolliesTheCamera)
{
    const auto drag = [&](int toX, int releaseX) {
        const int y = frame->graphicsHeight - 1 - 300;
        plat::PostMessage(graphics->GetHwnd(), plat::WM_MOUSEMOVE, plat::MK_MBUTTON, plat::MakeLParam(toX, y));
        plat::PostMessage(graphics->GetHwnd(), plat::WM_MBUTTONUP, 0, plat::MakeLParam(releaseX, y));
        pane->TrackViewDrag(400, 300, 2, true);
    };
    const int32_t steps = StepCount();
    drag(480, 900);
    EXPECT_NEAR(camera->position.z, 80.0f, 1e-4f);
    EXPECT_EQ(StepCount(), steps);
    drag(480, 480);
    EXPECT_LT(camera->position.z, 80.0f) << "80 pixels to the right take the camera forward";
    EXPECT_EQ(NewestStep(scene), "position");
    EXPECT_EQ(StepCount(), steps + 1);
}

// The overlay track ball's Y ring over the camera's pane turns the camera:
// released outside the pane nothing stays, inside it is one "orientation"
// step.
TEST_F(ElementViewEdits, TrackBallRingTurnsTheCamera)
{
    pane->UpdateOverlayTrackBall();
    const Quaternion before = camera->orientation;
    const int32_t steps = StepCount();
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside);
        TrackArcRotateCB arc;
        ASSERT_TRUE(arc.Setup(pane, editor, 5, 10, nullptr));
        ASSERT_NE(arc.elementEdit, nullptr);
        arc.screenDirection = {1, 0, 0};
        const int x = (pane->left + pane->right) / 2, y = (pane->bottom + pane->top) / 2;
        arc.Press(x, y);
        arc.Drag(x + 75, y);  // a quarter turn at the slowest rate
        EXPECT_LT(std::fabs(camera->orientation.Dot(before)), 0.99f) << "the camera turns with the drag";
        arc.End(inside);
    }
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(NewestStep(scene), "orientation");
    Command(CMD_EDIT_UNDO);
    EXPECT_GT(std::fabs(camera->orientation.Dot(before)), 0.9999f);
}

// A hidden or locked camera is left alone by the wheel.
TEST_F(ElementViewEdits, LockedCameraIsNotMoved)
{
    camera->locked = true;
    const int32_t steps = StepCount();
    editor->WheelZoom(pane, 64, 0, 0);
    EXPECT_NEAR(camera->position.z, 80.0f, 1e-4f);
    EXPECT_EQ(StepCount(), steps);
}

} // namespace
