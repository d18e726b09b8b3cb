// The bone, IK chain, key, controller and element dialogs opened in the
// running program from where a user opens them: double clicks on bones, on
// scene elements and on a motion path's key and segment, the menu commands of
// the figure and scene editors, the track window's double click on a joint
// key, and the "..." key buttons inside the element dialogs. Each dialog must
// come up on the screen; with KX_SCREENSHOT_DIR set it is photographed, then
// cancelled.
#include "FltkShellFixture.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "edit/figure/EditFigure.h"
#include "edit/scene/SceneEditorServices.h"
#include "edit/sequence/EditSequence.h"
#include "foundation/OSLayer.h"
#include "platform/DialogTemplate.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kArmAndBox = R"(header { version { "1.01.1395" } builddate { "2021.1.5" } }
object { "box"
  cube { name { "cube" } base { origin { (0 0 0) } orientation { (0 0 0 1) } } scale { 20 20 20 } }
}
figure { "arm"
  bone { "root"
    bone { "upper"
      length { 40 }
      bone { "lower"
        length { 30 }
      }
    }
  }
}
)";

class FltkAnimationDialogs : public FltkShellTest {
protected:
    // The user's xdotool words open the dialog (or the command does); once it
    // is up it is photographed and its Cancel pressed, then the closing words
    // run (an outer dialog's Cancel). True when the dialog came up.
    bool Photograph(const char* templateName, const char* shot, const std::string& opening,
                    const std::function<void()>& command = nullptr, const std::string& closing = "")
    {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(templateName);
        if (!t) return false;
        const std::string seen = marks + "/" + shot;
        std::filesystem::remove(seen);
        const std::string find = FindWindowWithCaption(t->caption.c_str());
        ScriptedUser user(300, (opening.empty() ? "" : opening + " && ") + find + " >/dev/null && touch '" + seen +
                                   "' && sleep 0.8 && " + ScreenshotCommand(shot) + " && " + find +
                                   ClickOnControl(templateName, 2) + (closing.empty() ? "" : " && sleep 0.5 && " + closing));
        if (command) command();
        PumpFor(30000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(400);
        return std::filesystem::exists(seen);
    }
    std::string DoubleClickAt(const Point3& p)
    {
        return "xdotool mousemove " + At(p) + " sleep 0.3 click --repeat 2 --delay 80 1";
    }
    // xdotool words that press a button of the open dialog of the template.
    static std::string Press(const char* templateName, int id)
    {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(templateName);
        return t ? FindWindowWithCaption(t->caption.c_str()) + ClickOnControl(templateName, id) : "false";
    }
    void Command(int id, intptr_t parameter = 0)
    {
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, id, parameter);
    }
    void LookFromTheFront(const Point3& centre, float size)
    {
        ViewPane* pane = theGraphicsWindow->currentPane;
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(size);
        pane->SetCenter(centre);
        pane->SetEye({centre.x, centre.y, centre.z + 500});
        pane->UpdateMatrices();
        theFrame->DrawGraphicsWindows(0);
        PumpFor(400);
    }

    std::string marks;
};

} // namespace

TEST_F(FltkAnimationDialogs, EveryDialogOpensWhereTheUserOpensIt)
{
    ASSERT_TRUE(StartProgram());
    marks = MakeTempFolder();
    InstallAnimationDocuments();  // as main does
    InstallSceneEditorServices();
    // The real dialogs, not a test's answers.
    SetDialogResponder(nullptr);
    ASSERT_NE(OpenInObjectEditor(kArmAndBox, "arm.vqm"), nullptr);
    Project* project = CurrentProject;
    auto* figure = static_cast<Figure*>(project->figures.Find("arm"));
    ASSERT_NE(figure, nullptr);
    Bone* upper = figure->FindBone("upper");
    Bone* lower = figure->FindBone("lower");
    ASSERT_TRUE(upper && lower);
    lower->EnableJointDOF('Z');

    // ---- The figure editor ----
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_FIGURE);
    PumpFor(800);
    auto* figureEditor = dynamic_cast<EditFigure*>(theGraphicsWindow->currentEditor);
    ASSERT_NE(figureEditor, nullptr);
    LookFromTheFront({0, 35, 0}, 160.0f);
    figure->DeselectAll();
    upper->SetSelected(true, false, false);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    EXPECT_TRUE(Photograph("EditBone", "figure-1-bone", DoubleClickAt({0, 20, 0})));
    EXPECT_TRUE(Photograph("EditInsertBone", "figure-2-insert-bone", "", [&] { Command(CMD_BUILD_INSERT_BONE); }));
    EXPECT_TRUE(Photograph("EditBoneDefault", "figure-3-default-joints", "",
                           [&] { Command(CMD_OPTIONS_NEW_JOINT_LIMITS); }));
    EXPECT_TRUE(Photograph("EditBoneWeightBrush", "figure-4-weight-brush", "",
                           [&] { Command(CMD_BUILD_WEIGHT_BRUSH); }));
    EXPECT_TRUE(Photograph("EditIKChain", "figure-5-add-ik-chain", "", [&] { Command(CMD_BUILD_ADD_IK_CHAIN); }));
    EXPECT_EQ(figure->FindIKChain("ikchain01"), nullptr) << "cancelled, nothing added";

    // ---- The sequence editor ----
    auto* walk = new Sequence("walk");
    walk->figureName = "arm";
    walk->SetFrameCount(30);
    ASSERT_TRUE(project->AddSequence(walk));
    walk->SetFigure(figure);
    JointAngle* bend = walk->FindJointAngle("lower", 'Z');
    ASSERT_TRUE(bend && bend->track);
    bend->track->SetKey(0, 0.0f, true);
    bend->track->SetKey(20, 30.0f, true);
    project->currentSequence = walk;
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SEQUENCE);
    PumpFor(800);
    ASSERT_NE(dynamic_cast<EditSequence*>(theGraphicsWindow->currentEditor), nullptr);
    LookFromTheFront({0, 35, 0}, 160.0f);
    figure->DeselectAll();
    upper->SetSelected(true, false, false);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);
    EXPECT_TRUE(Photograph("EditBone", "sequence-1-bone", DoubleClickAt({0, 20, 0})));
    // What the track window sends on a double click of a joint's key row.
    EXPECT_TRUE(Photograph("EditKeyJointAngle", "sequence-2-joint-key", "",
                           [&] { Command(CMD_TIMELINE_JOINT_DOUBLE_CLICK, reinterpret_cast<intptr_t>(bend->track.get())); }));

    // ---- The scene editor ----
    auto* scene = static_cast<Scene*>(project->NewScene());
    ASSERT_NE(scene, nullptr);
    Camera* camera = Scene::FindCamera(scene->root, 0);
    ASSERT_NE(camera, nullptr);
    auto* target = new Target();
    target->SetName("goal");
    scene->AddElement(target);
    auto* light = new Light();
    light->SetName("lamp");
    scene->AddElement(light);
    scene->NumberLights();
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    project->UpdateIKChains();
    EObject* crate = scene->AddObjectElement(static_cast<Object*>(project->objects.Find("box")));
    EFigure* actor = scene->AddFigureElement(figure);
    ASSERT_TRUE(crate && actor);
    scene->SetFrameCount(30);
    Element* all[] = {camera, target, light, crate, actor};
    scene->groundGrid = false;
    for (Element* e : all) {
        e->SetOrientationValue(Quaternion{});
        e->facesTarget = false;
        e->target = nullptr;
    }
    EditScene* sceneEditor = EnterSceneEditor(scene);
    ASSERT_NE(sceneEditor, nullptr);
    LookFromTheFront({0, 0, 0}, 200.0f);
    sceneEditor->SelectTool(SCENE_TOOL_SELECT, 1);
    // Each element alone at the origin, the others far off, selected and
    // double-clicked.
    auto showOnly = [&](Element* shown) {
        scene->ClearSelection(false);
        float away = 0.0f;
        for (Element* e : all)
            e->SetPositionValue(e == shown ? Point3{0, 0, 0} : Point3{5000.0f + (away += 500.0f), 5000, 0});
        shown->SetSelectedTree(true, false, false);
        scene->EvaluateAtFrame(0);
        theFrame->DrawGraphicsWindows(0);
        PumpFor(400);
    };
    // A double click on the selected element.
    const std::string onIt = DoubleClickAt({0, 0, 0});
    struct Shown {
        Element* element;
        const char* templateName;
        const char* shot;
    };
    for (const Shown& s : {Shown{camera, "EditCamera", "scene-1-camera"}, Shown{target, "EditTarget", "scene-2-target"},
                           Shown{light, "EditLight", "scene-3-light"},
                           Shown{crate, "EditEObject", "scene-4-object-element"},
                           Shown{actor, "EditEFigure", "scene-5-figure-element"}}) {
        showOnly(s.element);
        EXPECT_TRUE(Photograph(s.templateName, s.shot, s.element == crate ? DoubleClickAt({5, 5, 0}) : onIt)) << s.shot;
    }
    // The "..." key buttons inside the element dialogs, each over its dialog.
    auto inside = [](const char* outer, int button) {
        const plat::DialogTemplate* t = plat::FindDialogTemplate(outer);
        return FindWindowWithCaption(t->caption.c_str()) + " >/dev/null && sleep 0.5 && " + Press(outer, button);
    };
    auto opened = [&](const char* outer, int button) {
        return DoubleClickAt({0, 0, 0}) + " && " + inside(outer, button);
    };
    showOnly(target);
    EXPECT_TRUE(Photograph("EditKeyPoint3", "scene-6-position-keys", opened("EditTarget", 1088), nullptr,
                           Press("EditTarget", 2)));
    EXPECT_TRUE(Photograph("EditKeyFloat", "scene-7-visibility-keys", opened("EditTarget", 1091), nullptr,
                           Press("EditTarget", 2)));
    showOnly(light);
    EXPECT_TRUE(Photograph("EditColor", "scene-8-light-colour", opened("EditLight", 1092), nullptr,
                           Press("EditLight", 2)));
    EXPECT_TRUE(Photograph("EditLightAdvanced", "scene-9-light-advanced", opened("EditLight", 1094), nullptr,
                           Press("EditLight", 2)));
    EXPECT_TRUE(Photograph("EditController", "scene-10-controllers", "", [&] { Command(CMD_EDIT_CONTROLLERS); }));

    // The IK chain dialog of a scene: the IK tool's double click on the
    // chain's handle. The chain holds no goal, so no goal marker sits at the
    // end bone's tip: the handle is drawn beside the tip, moved by its offset
    // (the element stands unturned and unscaled), and only handles pick.
    showOnly(actor);
    sceneEditor->SelectTool(SCENE_TOOL_INVERSE_KINEMATICS, 1);
    LookFromTheFront({0, 35, 0}, 200.0f);
    Bone* hand = actor->instance ? actor->instance->FindBone("lower") : nullptr;
    ASSERT_TRUE(hand && hand->ikChain);
    Point3 tip;
    actor->GetBoneTipWorldPosition(&tip, hand);
    EXPECT_TRUE(Photograph("EditIKChainScene", "scene-11-ik-chain", DoubleClickAt(tip + hand->ikChain->handleOffset)));
    sceneEditor->SelectTool(SCENE_TOOL_SELECT, 1);

    // A motion path: a key and a segment double-clicked with Edit Path.
    showOnly(target);
    for (int32_t f : {0, 10, 20}) target->SetPositionKeyed(f, {float(f * 4 - 40), 0, 0});
    scene->RebuildTrackRows();
    target->SetSelectedTree(true, false, true);
    sceneEditor->SelectTool(SCENE_TOOL_EDIT_PATH, 1);
    scene->EvaluateAtFrame(0);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(400);
    EXPECT_TRUE(Photograph("EditKeyPoint3", "scene-12-path-key", DoubleClickAt({0, 0, 0})));
    EXPECT_TRUE(Photograph("EditElementPosSeg", "scene-13-path-segment", DoubleClickAt({-20, 0, 0})));
    Bezier* path = target->FindController("position")->track->pointCurve.get();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->knotCount, 3) << "cancelled, the path is as it was";
}
