// The IK chain dialogs (as the figure editor edits a chain and as a scene
// shows it) and the joint-angle key dialog of the sequence editor.
#include "anim/scene/JointAngle.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/curves/BezierBase.h"
#include "anim/tracks/TrackVariable.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "foundation/Messages.h"
#include "foundation/Strings.h"

#include <algorithm>

// ---- IK chain ----

EditIKChainDialog::EditIKChainDialog(Figure* figure, IKChain* chain) : BaseDialog("EditIKChain"), figure(figure)
{
    SetPositionGroup(theDialogPositions.general);
    if (!chain) return;
    // The lookup goes by name, so the pointers are compared as well: a chain still being added may
    // bear the name of another chain the figure already has.
    inFigure = figure && figure->FindIKChain(chain->GetName()) == chain;
    name = chain->GetName();
    startBone = chain->startBone;
    endBone = chain->endBone;
    rotateChildren = chain->rotateChildren;
}

void EditIKChainDialog::FillBoneList(int list, const Bone* selected)
{
    ResetComboBox(list);
    for (Bone* b : bones) AddComboString(list, b->GetName());
    // Selection goes by name. With no bone given the index is -1, and Accept asks for a choice if
    // the list still has none.
    SetComboSelection(list, selected ? FindComboString(list, selected->GetName()) : -1);
}

void EditIKChainDialog::Load() const
{
    // Serves opening and Reset alike; the bone lists are filled only when the dialog opens.
    SetControlText(1000, name.c_str());
    SetCheck(1031, rotateChildren);
    // A chain being added is not in the figure yet: there is nothing to
    // delete, and its caller would read a deletion as a confirmation.
    EnableControl(1088, inFigure);
    // The solver is not chosen here.
    for (int id : {1079, 1062, 1063, 1064}) ShowControl(id, false);
}

// Makes all its checks before EndModalDialog, so a refusal leaves the dialog open and the members
// as they were. It stores results in the dialog only; RunEditIKChainDialog writes them to the
// chain.
bool EditIKChainDialog::Accept()
{
    Bone* ends[2] = {nullptr, nullptr};
    static constexpr int kLists[2] = {1054, 1055};
    static const char* const kMissing[2] = {"start bone not selected", "end bone not selected"};
    for (int i = 0; i < 2; i++) {
        std::string text;
        const int row = GetComboSelection(kLists[i]);
        if (row < 0 || !GetComboItemText(kLists[i], row, &text)) {
            FocusControl(kLists[i]);
            ShowMessage(kMissing[i]);
            return false;
        }
        ends[i] = figure ? figure->FindBone(text.c_str()) : nullptr;
    }
    const std::string typed = TrimString(GetControlText(1000).c_str());
    if (typed.empty()) {
        FocusControl(1000);
        ShowMessage("Unable to read name from dialog");
        return false;
    }
    // Chosen the wrong way round, the two are swapped without a word.
    if (ends[0] != ends[1] && !(ends[0] && ends[0]->IsAncestorOf(ends[1]))) {
        // If the user picks a hand as start and its shoulder as end, the shoulder is the ancestor
        // and the two trade places. Bones on separate branches are refused. The same bone in both
        // lists skips this test.
        if (ends[1] && ends[1]->IsAncestorOf(ends[0])) {
            std::swap(ends[0], ends[1]);
        } else {
            ShowMessage("Start bone must be an ancestor of end bone");
            return false;
        }
    }
    EndModalDialog(this, kOK);
    startBone = ends[0];
    endBone = ends[1];
    nameChanged = typed != name;
    rotateChildren = IsChecked(1031);
    if (nameChanged) name = typed;
    return true;
}

int32_t EditIKChainDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        nameChanged = deleteRequested = false;
        FocusControl(1000);
        // The bones are collected before the lists are filled, since both lists draw on this one
        // collection.
        bones.clear();
        if (figure) Bone::CollectBones(bones, figure->root, false);
        FillBoneList(1054, startBone);
        FillBoneList(1055, endBone);
        Load();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kOK:
            Accept();
            // The command counts as handled even when Accept refuses; the dialog then simply has
            // not ended.
            return 1;
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            Load();
            return 1;
        case 1088:
            if (!inFigure) return 0;
            if (AskOKCancel2("Are you sure you want to delete:", name.c_str()) != 1) return 0;
            // A deletion ends with kOK like a normal confirmation, so this flag is what lets the
            // launcher tell them apart.
            deleteRequested = true;
            EndModalDialog(this, kOK);
            return 1;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunEditIKChainDialog(Figure* figure, IKChain* chain, bool* nameChanged, bool* deletePressed)
{
    if (nameChanged) *nameChanged = false;
    if (deletePressed) *deletePressed = false;
    // The outputs are cleared before this return, so the caller finds them false on every path
    // that sets neither.
    if (!chain) return DIALOG_CANCEL;
    EditIKChainDialog dialog(figure, chain);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    if (dialog.deleteRequested) {
        // A deletion is only reported. The chain keeps its bones and name here, and removing it is
        // left to the caller.
        if (deletePressed) *deletePressed = true;
        return result;
    }
    chain->SetBones(figure, dialog.startBone, dialog.endBone, false);
    chain->rotateChildren = dialog.rotateChildren;
    if (dialog.name != chain->GetName()) {
        // A chain of the figure is renamed through its name tree, which
        // refuses a name another chain has.
        if (figure && figure->FindIKChain(chain->GetName()) == chain) {
            const bool renamed = figure->RenameIKChain(chain, dialog.name.c_str());
            // Stays false when the figure refuses the name. The result is still OK then, and the
            // new bones and the flag are already stored.
            if (nameChanged) *nameChanged = renamed;
        } else {
            chain->SetName(dialog.name.c_str());
        }
    }
    return result;
}

// ---- IK chain in a scene ----

EditIKChainSceneDialog::EditIKChainSceneDialog(Scene* scene, IKChain* chain)
    : BaseDialog("EditIKChainScene"), scene(scene), chain(chain)
{
    SetPositionGroup(theDialogPositions.general);
    if (chain) lockPosition = chain->lockPosition;
}

void EditIKChainSceneDialog::Load() const
{
    // The chain is used without a test; RunEditIKChainSceneDialog turns a null one away before a
    // dialog is made. The names are shown for information only, and the lock is the one setting to
    // edit.
    SetControlText(1000, chain->GetName());
    SetControlText(1001, chain->startBone ? chain->startBone->GetName() : "");
    SetControlText(1002, chain->endBone ? chain->endBone->GetName() : "");
    for (int id : {1000, 1001, 1002}) EnableControl(id, false);
    SetCheck(1032, lockPosition);
    ShowControl(1033, false);
}

int32_t EditIKChainSceneDialog::HandleEvent(WinEvent* event)
{
    auto read = [this] {
        lockPosition = IsChecked(1032);
        // A check box has no malformed state, so this reading cannot fail.
        return true;
    };
    return HandleFormEvent(event, [this] { Load(); }, read, 1000);
}

int RunEditIKChainSceneDialog(Scene* scene, IKChain* chain)
{
    if (!chain) return DIALOG_CANCEL;
    EditIKChainSceneDialog dialog(scene, chain);
    const int result = LaunchDialog(dialog);
    // The dialog worked on its own copy of the flag, so any other result leaves the chain alone.
    if (result == DIALOG_OK) chain->lockPosition = dialog.lockPosition;
    return result;
}

// ---- Joint-angle key ----

bool HasKeyAt(TrackVariable* track, int32_t frame)
{
    if (!track || !track->curve) return false;
    // Recompute comes before the search, as in KeyPositionDialog::Fill.
    track->Recompute();
    return track->curve->FindKnotAtFrame(frame) >= 0;
}

KeyJointAngleDialog::KeyJointAngleDialog(JointAngle* channel, Sequence* sequence)
    : BaseDialog("EditKeyJointAngle"), channel(channel), sequence(sequence)
{
    SetPositionGroup(theDialogPositions.general);
    if (channel) {
        bone = channel->bone;
        track = channel->track.get();
    }
    if (sequence) frame = sequence->currentFrame;
}

void KeyJointAngleDialog::Load()
{
    // Rereads everything from the track at the current frame, so it must follow each change of key
    // or frame. On a key the value can be edited and the key deleted; between keys the track's
    // value is shown disabled and only adding a key is offered.
    value = track->GetFloatValue(frame);
    keyAtFrame = HasKeyAt(track, frame);
    SetControlText(1000, channel->boneName.c_str());
    const char letter[2] = {channel->axisLetter, 0};
    SetControlText(1001, letter);
    const JointDOF* limits = bone ? bone->GetJointDOF(channel->axisLetter) : nullptr;
    const float shown[3] = {limits ? limits->minAngle : 0, limits ? limits->defaultAngle : 0,
                            limits ? limits->maxAngle : 0};
    for (int i = 0; i < 3; i++) {
        if (limits) SetFloatText(1002 + i, 0, 0, shown[i]);
        else SetControlText(1002 + i, "");
    }
    SetCheck(1031, channel->flag != 0);
    SetCheck(1032, keyAtFrame);
    SetFloatText(1005, 2, 0, value);
    EnableControl(1005, keyAtFrame);
    SetIntText(1006, frame);
    EnableControl(1088, !keyAtFrame);
    EnableControl(1089, keyAtFrame);
}

bool KeyJointAngleDialog::Accept()
{
    // Without a key at the frame nothing is read or stored, and OK just closes the dialog.
    double read = value;
    if (keyAtFrame) {
        if (ReadDouble(1005, &read) != 0) {
            ShowMessage("value: malformed number");
            return false;
        }
        const JointDOF* limits = bone ? bone->GetJointDOF(channel->axisLetter) : nullptr;
        if (limits) {
            // A joint limited to -45..90 refuses 91. An unlimited one still takes no more than a
            // full turn either way, and a channel without a JointDOF has no range check.
            const double low = limits->unlimited ? -360.0 : limits->minAngle;
            const double high = limits->unlimited ? 360.0 : limits->maxAngle;
            if (read < low || read > high) {
                ShowMessage("value out of range");
                return false;
            }
        }
    }
    EndModalDialog(this, kOK);
    // The number is narrowed to float before the comparison, so digits a float cannot hold do not
    // count as an edit.
    if (keyAtFrame && static_cast<float>(read) != value) {
        track->ReplaceKeyValue(frame, static_cast<float>(read), true);
        track->Recompute();
    }
    return true;
}

void KeyJointAngleDialog::StepFrame(int32_t step)
{
    // At least 1, so that an empty track wraps to frame 0. With a length of 30, stepping back from
    // 0 gives 29 and stepping on from 29 gives 0.
    const int32_t length = std::max(track->length, 1);
    frame += step;
    if (frame < 0) frame = length - 1;
    else if (frame >= length) frame = 0;
    // The sequence's frames limit the frame; the windows showing it follow.
    const int32_t shown = theSceneWindows->MoveToFrame(sequence, frame);
    if (sequence->currentFrame != shown) {
        // The order matters: the frame is stored, the joint angles are set for it and the figure
        // is posed from them before the windows are told to draw, so they show the new pose.
        sequence->currentFrame = shown;
        ApplyJointAngles(sequence->jointAngles, shown);
        sequence->PoseFigure();
        theSceneWindows->ShowFrame(sequence, shown, sequence->playFirst, sequence->playLast);
        theSceneWindows->InvalidateAll();
        if (theFrame) theFrame->DrawGraphicsWindows(0);
    }
    Load();
}

int32_t KeyJointAngleDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        Load();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case kOK:
            Accept();
            return 1;
        case kCancel:
            // Added and deleted keys and frame steps have already reached the sequence by now;
            // closing does not take them back.
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            Load();
            return 1;
        case 1088:
            // An expression row keeps no keys of its own.
            if (track->GetControllerKind() == CK_JOINT_ANGLE) {
                // The key gets the value the track was showing at this frame, so adding it leaves
                // the displayed angle alone. The Load below then finds the key and opens the value
                // field.
                track->SetKey(frame, value, true);
                track->Recompute();
            }
            sequence->RebuildTrackRows();
            Load();
            return 0;
        case 1089:
            sequence->DeleteJointKey(track, frame);
            track->Recompute();
            sequence->RebuildTrackRows();
            Load();
            return 0;
        case 1090:
        case 1091:
            StepFrame(event->code == 1090 ? -1 : 1);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunKeyJointAngleDialog(JointAngle* channel, Sequence* sequence)
{
    // The dialog uses the track and the sequence without further tests, so missing ones have to be
    // stopped here.
    if (!channel || !channel->track || !sequence) return DIALOG_CANCEL;
    KeyJointAngleDialog dialog(channel, sequence);
    return LaunchDialog(dialog);
}
