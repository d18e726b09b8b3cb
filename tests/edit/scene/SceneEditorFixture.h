// The scene editor in a frame built as start-up builds it, on one Front pane
// of 800 x 600 pixels, editing a scene the project made (with its camera).
// The program-wide display and tool settings are put back after each test.
#pragma once

#include "app/ShellFixture.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/StatusWindow.h"
#include "dialogs/DialogLauncher.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/scene/EditScene.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/LightParameters.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Input.h"
#include "render/FrameSpec.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SceneEditorTest : public ShellTest {
protected:
    struct SavedSettings {
        bool fastSelect = FastSelect;
        int32_t coordinates = CoordinateSystem;
        bool x = AxisEnabledX, y = AxisEnabledY, z = AxisEnabledZ;
        FigureDisplayState display = FigureDisplay;
        SceneDisplayState sceneDisplay = SceneDisplay;
        EditKxDisplayState editDisplay = EditKxDisplay;
        bool showCamera = ShowCamera;
        bool savedBones = SavedShowBones, savedIK = SavedShowIKControls;
        int32_t player = PlayerState;
        bool animate = SceneAnimateSetting;
        FrameSpec output = OutputImageSpec;
        FrameSpec movie = MovieImageSpec;
    };

    void SetUp() override
    {
        ShellTest::SetUp();
        saved = SavedSettings{};
        FastSelect = false;
        CoordinateSystem = COORDINATES_WORLD;
        AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
        FigureDisplay = FigureDisplayState{};
        SavedShowBones = true;
        SavedShowIKControls = false;
        SetPlayerState(0);
        SceneAnimateSetting = false;
        if (!theGlobalData) {
            CreateGlobalData();
            madeGlobalData = true;
        }
        Build(1000, 800);
        frame = theFrame;
        graphics = theGraphicsWindow;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        theDrawers.openGLDrawing = true;
        SetDrawerRole(ROLE_SCREEN);
        InstallAnimationDocuments();

        scene = static_cast<Scene*>(project.NewScene());
        ASSERT_NE(scene, nullptr);
        graphics->SetProject(&project);
        editor = graphics->sceneEditor.get();
        frame->graphicsHeight = 600;
        graphics->SetRect(0, 0, 800, 600);
        frame->SetEditMode(EDIT_SCENE, true);
        graphics->SetViewLayout(0);
        graphics->SetRect(0, 0, 800, 600);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        ASSERT_EQ(editor->scene, scene);
    }
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        if (editor) editor->refreshTarget = nullptr;
        if (theFrame && theGraphicsWindow) graphics->SetProject(nullptr);
        FastSelect = saved.fastSelect;
        CoordinateSystem = saved.coordinates;
        AxisEnabledX = saved.x, AxisEnabledY = saved.y, AxisEnabledZ = saved.z;
        FigureDisplay = saved.display;
        SceneDisplay = saved.sceneDisplay;
        EditKxDisplay = saved.editDisplay;
        ShowCamera = saved.showCamera;
        SavedShowBones = saved.savedBones;
        SavedShowIKControls = saved.savedIK;
        SetPlayerState(saved.player);
        SceneAnimateSetting = saved.animate;
        OutputImageSpec = saved.output;
        MovieImageSpec = saved.movie;
        theKeyState = KeyStateFlags{};
        plat::ReleaseAllKeys();
        ShellTest::TearDown();
        if (madeGlobalData) FreeGlobalData();
    }

    // Sends a command to the editor as the frame would.
    int32_t Command(int32_t id, intptr_t parameter = 0)
    {
        WinEvent event{};
        event.kind = WE_COMMAND;
        event.code = id;
        event.extra = parameter;
        return editor->HandleCommand(&event, pane);
    }
    // A light of the kind (LIGHT_SPOT, ...) added to the scene.
    Light* AddLight(const char* name, int32_t kind)
    {
        auto* light = new Light();
        light->SetName(name);
        light->parameters.kind = kind;
        scene->AddElement(light);
        scene->NumberLights();
        return light;
    }
    Camera* FirstCamera() { return Scene::FindCamera(scene->root, 0) ? Scene::FindCamera(scene->root, 0) : nullptr; }
    // The newest named step of the scene's history, "(none)" at its start.
    std::string NewestStep(Scene* s) const
    {
        UndoObj* current = s->undoList ? s->undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    // A figure element of "walker": "upper" under the root and "lower" under
    // it, each free to turn about X, Y and Z; the scene made current again.
    EFigure* AddWalker()
    {
        auto* figure = new Figure("walker");
        if (!project.AddFigure(figure)) return nullptr;
        auto* upper = new Bone("upper");
        figure->RegisterBone(upper);
        figure->root->AddChild(upper);
        auto* lower = new Bone("lower");
        figure->RegisterBone(lower);
        upper->AddChild(lower);
        for (Bone* b : {upper, lower}) b->dofX.enabled = b->dofY.enabled = b->dofZ.enabled = true;
        EFigure* element = scene->AddFigureElement(figure);
        editor->SetScene(scene);
        return element;
    }
    // The pane looks at the origin from the front, 10 pixels a unit with the
    // origin in its middle; element markers show and pick by their faces;
    // the scene keeps a history.
    void UseFrontPane()
    {
        ShowCamera = true;
        pane->shading = 2;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
    }
    // The pane's pixel of a world point, rounded.
    std::pair<int, int> PanePixel(const Point3& p) const
    {
        float out[3] = {};
        pane->WorldToScreen(p, out);
        return {static_cast<int>(std::lround(out[0])), static_cast<int>(std::lround(out[1]))};
    }
    // One named step that adds a target to the scene.
    Element* AddTargetStep(const char* step, const char* name)
    {
        editor->BeginUndo(step);
        auto* target = new Target();
        target->SetName(name);
        editor->scene->AddElement(target);
        editor->EndUndo();
        return target;
    }

    SavedSettings saved;
    bool madeGlobalData = false;
    FrameWindow* frame = nullptr;
    GraphicsWindow* graphics = nullptr;
    EditScene* editor = nullptr;
    ViewPane* pane = nullptr;
    Pick3DGDI picker;
    RecordingDrawer screen;
    Project project;
    Scene* scene = nullptr;
};
