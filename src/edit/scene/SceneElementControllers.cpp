// What drives an element's channels, chosen by pointing in the views: the
// target a Face Target pick makes the selected elements face, and the joint
// controller of one axis of a bone double-clicked with Rotate Bone.
#include "edit/scene/EditScene.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "app/FrameWindow.h"
#include "app/StatusWindow.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/base/ViewPane.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/UndoList.h"

#include <memory>
#include <string>

namespace {

constexpr int32_t kElementKindTarget = 2;

}  // namespace

int32_t EditScene::PickFaceTarget(ViewPane* pane, int32_t x, int32_t y, bool pressed)
{
    if (!pressed) return 0;
    Scene* s = EditedScene();
    Element* target = s && pane ? s->PickElement(pane, x, y) : nullptr;
    if (!target) {
        if (OS() && OS()->utils) OS()->utils->Beep(250, 250);
        SetStatusRightText("%s", "You missed.");
        if (theFrame) theFrame->DrawStatusWindow();
        return 1;
    }

    // The change is one step that gives back each element's orientation,
    // flags and link (the link is bound again from the target's name).
    BeginUndo("face target");
    for (Element* e : s->CollectSelectedElements()) {
        if (e->kind == kElementKindTarget) continue;
        if (!e->CanAddDependency(s->root, target)) {
            ShowMessage("Dependancy on target element would cause circular definition");
            continue;
        }
        auto record = std::make_unique<UndoEditElement>(s, e);
        if (e->target) Animatable::RemoveDependency(e->target, "position", e, "orientation");
        e->target = target;
        Animatable::AddDependency(target, "position", e, "orientation");
        e->SetTargetName(target->GetName());
        e->facesTarget = true;
        e->orientsLikeTarget = false;
        e->SetOrientationValue(Quaternion{0, 0, 0, 1});
        record->CaptureAfter(e);
        AddUndoRecord(std::move(record));
    }
    EndUndo();

    s->UpdateElementControllers();
    s->EvaluateAtFrame(s->GetCurrentFrame());
    SetScreenFlag(true);
    if (theFrame) {
        theFrame->InvalidateTrackWindow();
        theFrame->DrawGraphicsWindows(0);
    }
    redrawTrack = true;
    faceTargetPick = 0;
    SetStatusLeftText("%s", "");
    SetStatusRightText("%s", "");
    if (theFrame) theFrame->DrawStatusWindow();
    return 1;
}

void EditScene::EditBoneAxisController(EFigure* element, Bone* bone, int32_t button)
{
    Scene* s = EditedScene();
    if (!s || !element || !bone) return;
    char axis = button == 1 ? 'X' : button == 2 ? 'Z' : 'Y';
    if (!bone->GetUnlockedJointDOF(axis)) {
        axis = 0;
        for (char a : {'X', 'Y', 'Z'})
            if (bone->GetJointDOF(a)) {
                axis = a;
                break;
            }
        if (!axis) {
            ShowMessage2("No controllers on bone:", bone->GetName());
            return;
        }
    }
    const std::string channel = EFigure::MakeJointChannelName(bone->GetName(), axis);
    Controller* controller = element->FindJointController(bone, axis);
    const bool create = controller == nullptr;
    if (create) {
        const std::string question =
            std::string("There is no controller for the ") + axis + " axis of '" + bone->GetName() + "'";
        if (!AskYesNo(question.c_str(), "Do you want to create one?")) return;
    }

    // The record is taken, and the step opened, before a new controller is
    // made: one step holds the creation and the key, and a cancel takes the
    // controller away again.
    auto record = std::make_unique<UndoEditController>(s, element, controller, channel.c_str());
    record->bindJointControllers = 1;
    record->boneName = bone->GetName();
    // Undoing a creation takes the controller away again.
    if (create) record->snapshotBefore = std::make_unique<ControllerSnapshot>(channel.c_str(), nullptr);
    BeginUndo("edit controller");
    if (create) {
        controller = element->NewChannelController(channel.c_str(), true, bone, axis);
        if (!controller) {
            EndUndo();
            return;
        }
        record->controller = controller;
        ShowMessage("Created");
        s->RebuildTrackRows();
        redrawViews = updateTimeline = redrawTrack = true;
    }

    int32_t result = 0;
    // The dialog may turn placed sequences into keys; with recording paused
    // that goes into the step through the element's own record.
    auto placements = std::make_unique<UndoEditElement>(s, element);
    const size_t placed = element->sequenceReferences.size();
    {
        // The step's own record covers the key; the dialog's would undo to
        // a controller without keys instead of none.
        SceneRecordingPause quiet(s);
        result = controller->EditKey(s, s->GetCurrentFrame());
    }
    if (result == 1) {
        if (element->sequenceReferences.size() != placed) {
            placements->CaptureAfter(element);
            AddUndoRecord(std::move(placements));
        }
        if (element->FindController(channel.c_str())) {
            record->CaptureAfter();
            AddUndoRecord(std::move(record));
        }
        SetScreenFlag(true);
        if (create) s->RebuildTrackRows();
        else s->RefreshRows();
        redrawViews = updateTimeline = redrawTrack = true;
    } else if (create) {
        element->DeleteController(channel.c_str());
        s->UpdateElementControllers();
        s->EvaluateAtFrame(s->GetCurrentFrame());
    }
    EndUndo();
}
