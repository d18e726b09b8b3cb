// The scene editor in a frame built as start-up builds it, on one Front pane
// of 800 x 600 pixels, editing a scene the project made (with its camera).
// The program-wide display and tool settings are put back after each test.
#pragma once

#include "edit/base/AnimationEditorFixture.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "app/StatusWindow.h"
#include "draw/EditKxDisplay.h"
#include "edit/scene/EditScene.h"
#include "edit/base/HoverItem.h"
#include "model/LightParameters.h"
#include "render/FrameSpec.h"

#include <memory>
#include <vector>

class SceneEditorTest : public AnimationEditorTest {
protected:
    void SetUp() override
    {
        AnimationEditorTest::SetUp();
        Keep(SceneDisplay);
        Keep(EditKxDisplay);
        Keep(ShowCamera);
        Keep(SceneAnimateSetting, false);
        Keep(OutputImageSpec);
        Keep(MovieImageSpec);
        scene = static_cast<Scene*>(project.NewScene());
        ASSERT_NE(scene, nullptr);
        ShowProject();
        editor = graphics->sceneEditor.get();
        ASSERT_NE(EnterMode(EDIT_SCENE), nullptr);
        ASSERT_EQ(editor->scene, scene);
    }
    EditKx* Editor() const override { return editor; }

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
    std::string NewestStep(Scene* s) const { return NewestStepOf(s->undoList.get()); }
    // A figure element of "walker": "upper" under the root and "lower" under
    // it, each free to turn about X, Y and Z; the scene made current again.
    EFigure* AddWalker()
    {
        Figure* figure = AddTwoBoneFigure("walker", "upper", "lower");
        if (!figure) return nullptr;
        for (const char* name : {"upper", "lower"}) {
            Bone* b = figure->FindBone(name);
            b->dofX.enabled = b->dofY.enabled = b->dofZ.enabled = true;
        }
        EFigure* element = scene->AddFigureElement(figure);
        editor->SetScene(scene);
        return element;
    }
    // A figure of the project: bone first under the root, second under it.
    Figure* AddTwoBoneFigure(const char* name, const char* first, const char* second)
    {
        auto* figure = new Figure(name);
        if (!project.AddFigure(figure)) return nullptr;
        auto* a = new Bone(first);
        figure->RegisterBone(a);
        figure->root->AddChild(a);
        auto* b = new Bone(second);
        figure->RegisterBone(b);
        a->AddChild(b);
        return figure;
    }
    // A figure of the project, not yet in the scene: "arm" under the root,
    // "hand" under it, and the chain "reach" from one to the other holding
    // its goal's position.
    Figure* AddReachingFigure(const char* name)
    {
        Figure* figure = AddTwoBoneFigure(name, "arm", "hand");
        if (!figure) return nullptr;
        auto* chain = new IKChain("reach");
        chain->SetBones(figure, figure->FindBone("arm"), figure->FindBone("hand"), false);
        chain->lockPosition = true;
        figure->AddIKChain(chain);
        return figure;
    }
    // The pane looks at the origin from the front, 10 pixels a unit with the
    // origin in its middle; element markers show and pick by their faces;
    // the scene keeps a history.
    void UseFrontPane()
    {
        ShowCamera = true;
        pane->shading = 2;
        LookFront();
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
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

    EditScene* editor = nullptr;
    Scene* scene = nullptr;
};
