// The scene editor's element tools in the running program on a real X
// display, driven by xdotool: on a scene with its camera, a light and three
// boxes, a click selects a box, a rubber band selects two others, Move, Rotate
// and Scale change them, and with Animate on a move at frame 10 keys the
// position there; Edit > Undo takes every step back. Screenshots go to
// KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/EditMode.h"
#include "edit/scene/EditScene.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "model/LightParameters.h"
#include "model/Object.h"

#include <cmath>
#include <string>

namespace {

class FltkSceneTools : public FltkShellTest {
protected:
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    void Tool(int32_t command)
    {
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, command, 0);
        PumpFor(300);
    }
    // A left drag from the element's place by (dx, dy) screen pixels.
    void DragFrom(Element* e, int dx, int dy, const char* during)
    {
        float out[3] = {};
        theGraphicsWindow->currentPane->WorldToScreen(e->GetWorldPosition(), out);
        DragPixel(int(out[0]), int(out[1]), dx, dy, during);
    }
};

}  // namespace

TEST_F(FltkSceneTools, SelectBandMoveRotateScaleKeyAndUndo)
{
    ASSERT_TRUE(StartProgram());
    CoordinateSystem = COORDINATES_WORLD;
    Object* box = nullptr;
    Scene* scene = OpenBoxAndNewScene(10, &box);
    ASSERT_NE(scene, nullptr);
    Element* boxes[3] = {};
    for (int i = 0; i < 3; i++) {
        boxes[i] = scene->AddObjectElement(box);
        ASSERT_NE(boxes[i], nullptr);
        boxes[i]->SetPositionValue({-40.0f + 40.0f * i, 0, 0});
    }
    auto* light = new Light();
    light->parameters.kind = LIGHT_SPOT;
    light->SetPositionValue({0, 60, 0});
    scene->AddElement(light);
    scene->groundGrid = false;
    scene->EvaluateAtFrame(0);

    EditScene* editor = EnterSceneEditor(scene);
    ASSERT_NE(editor, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    pane->shading = 2;
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(160.0f);
    pane->SetCenter({0, 0, 0});
    pane->SetEye({0, 0, 500});
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    Screenshot("scene-tools-0-before");

    // Select: a click on the first box.
    Tool(CMD_TOOL_SELECT);
    const Point3 first = boxes[0]->GetWorldPosition();
    Shell("xdotool mousemove " + By(first, 30, 30) + " sleep 0.1 mousemove " + At(first) + " click 1");
    PumpFor(2000, [&] { return boxes[0]->selected != 0; });
    ASSERT_TRUE(boxes[0]->selected);

    // Drag Select: a band around the other two replaces the selection.
    Tool(CMD_TOOL_DRAG_SELECT);
    float from[3] = {}, to[3] = {};
    pane->WorldToScreen(Point3{-15, 20, 0}, from);
    pane->WorldToScreen(Point3{60, -20, 0}, to);
    DragPixel(int(from[0]), int(from[1]), int(to[0] - from[0]), int(from[1] - to[1]), "scene-tools-1-band");
    PumpFor(1000, [&] { return boxes[1]->selected && boxes[2]->selected; });
    EXPECT_FALSE(boxes[0]->selected);
    ASSERT_TRUE(boxes[1]->selected && boxes[2]->selected);

    // Move, Rotate and Scale, each one step.
    const Point3 start1 = boxes[1]->position, start2 = boxes[2]->position;
    Tool(CMD_TOOL_MOVE);
    DragFrom(boxes[1], 60, 0, "scene-tools-2-moving");
    EXPECT_GT(boxes[1]->position.x, start1.x + 5.0f);  // the box follows the pointer
    EXPECT_NEAR(boxes[2]->position.x - start2.x, boxes[1]->position.x - start1.x, 1e-3f);
    Tool(CMD_TOOL_ROTATE);
    DragFrom(boxes[1], 60, 0, "scene-tools-3-turning");
    EXPECT_LT(std::fabs(boxes[1]->orientation.w), 0.999f);
    Tool(CMD_TOOL_SCALE);
    DragFrom(boxes[1], 60, 0, "scene-tools-4-scaling");
    EXPECT_GT(boxes[1]->scale, 1.2f);
    Screenshot("scene-tools-5-changed");

    // Animate (K) at frame 10: the move keys the position there.
    Tool(CMD_TOOL_MOVE);
    if (!editor->animate) Tool(CMD_ANIMATE);
    ASSERT_TRUE(editor->animate);
    scene->SetCurrentFrame(10);
    PumpFor(300);
    DragFrom(boxes[1], 0, -40, "scene-tools-6-keying");
    Controller* position = boxes[1]->FindController("position");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(position->track->pointCurve);
    bool keyAt10 = false;
    for (int32_t k = 0; k < position->track->pointCurve->knotCount; k++)
        keyAt10 = keyAt10 || position->track->pointCurve->knots[k].frame == 10;
    EXPECT_TRUE(keyAt10);
    EXPECT_TRUE(position->listNode && position->listNode->selected);  // its row in the track window
    theFrame->DrawTrackWindow();
    PumpFor(300);
    Screenshot("scene-tools-7-keyed");

    // Undo: the key, the scale, the turn and the move go.
    for (int i = 0; i < 4; i++) Undo();
    EXPECT_EQ(boxes[1]->FindController("position"), nullptr);
    scene->SetCurrentFrame(0);
    EXPECT_NEAR(boxes[1]->position.x, start1.x, 1e-3f);
    EXPECT_NEAR(boxes[2]->position.x, start2.x, 1e-3f);
    EXPECT_NEAR(boxes[1]->scale, 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(boxes[1]->orientation.w), 1.0f, 1e-5f);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    Screenshot("scene-tools-8-undone");
}
