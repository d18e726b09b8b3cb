// The sequence editor's commands: the key and frame commands on the joint
// angles, each one undo step; the commands of the track window and the time
// slider; the player; the visibility toggles; the Sequence menu.
#include "edit/sequence/EditSequence.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/UndoSequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/UndoFigure.h"
#include "anim/tracks/TrackVariable.h"
#include "app/FrameWindow.h"
#include "app/ItemMenus.h"
#include "app/PaneWindows.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/FigureDialogs.h"
#include "edit/scene/EditScene.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <optional>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Whether two joint-angle lists hold the same keys (frames and values) and
// default angles, record by record.
bool SameJointKeys(const JointAngle* a, const JointAngle* b)
{
    // The lists are walked in step, so the same joints in a different order count as different.
    // Values are compared exactly, which suits lists taken before and after a dialog: an untouched
    // key compares equal.
    for (; a && b; a = a->next, b = b->next) {
        if (a->boneName != b->boneName || a->axisLetter != b->axisLetter || a->defaultAngle != b->defaultAngle)
            return false;
        // A joint without a track counts as one with no keys. Where the count isn't 0, both tracks
        // exist, so they can be read below without another check.
        const int32_t n = a->track ? a->track->CountKeys() : 0;
        if (n != (b->track ? b->track->CountKeys() : 0)) return false;
        if (n == 0) continue;
        const size_t count = static_cast<size_t>(n);
        std::vector<int32_t> fa(count), fb(count);
        std::vector<float> va(count), vb(count);
        a->track->GetFloatKeys(0, 1 << 30, fa.data(), va.data());
        b->track->GetFloatKeys(0, 1 << 30, fb.data(), vb.data());
        if (fa != fb || va != vb) return false;
    }
    // The loop ends with the shorter list; if one still has records left, the lists differ.
    return !a && !b;
}

// Does nothing while the OS layer or its utilities aren't there, so callers needn't check.
void Send(int32_t command, intptr_t parameter = 0)
{
    if (OS() && OS()->utils) OS()->utils->SendCommandTo(nullptr, command, parameter);
}

}  // namespace

// ---- The undo pattern of the track edits -------------------------------------------------

void EditSequence::TracksChanged()
{
    // The order matters: the rows are rebuilt before the selection is matched to them, and the
    // tracks are recomputed before the joint angles are taken from them and the figure is posed
    // from those angles.
    if (!sequence) return;
    sequence->RebuildTrackRows();
    sequence->SyncTrackRowSelection();
    sequence->RecomputeTracks();
    ApplyJointAngles(sequence->jointAngles, sequence->currentFrame);
    sequence->PoseFigure();
    SetScreenFlag(true);
    redrawViews = redrawTrack = true;
}

// Wraps a change in one undo step: the record takes the state before, change runs, and the record
// takes the state after. If change returns false the record is dropped and nothing is refreshed,
// so it must return false only when it left the sequence alone.
bool EditSequence::RecordTracks(const char* name, const std::function<bool()>& change)
{
    if (!sequence) return false;
    auto record = std::make_unique<UndoEditSequence>(sequence);
    if (!change()) return false;
    BeginUndo(name);
    // Has to follow the change and come before the record is moved away, or the step would have no
    // new state to redo.
    record->CaptureAfter(sequence, false);
    AddUndoRecord(std::move(record));
    EndUndo();
    TracksChanged();
    return true;
}

// ---- Keys and frames ---------------------------------------------------------------------

bool EditSequence::CopyKeys()
{
    if (!sequence || !keyframeClipboard) return false;
    sequence->SyncTrackRowSelection();
    // Cleared even if nothing is selected, so the earlier contents are lost then. The result is
    // false in that case, which keeps Cut from deleting.
    keyframeClipboard->Clear();
    sequence->CopyKeys(keyframeClipboard);
    return keyframeClipboard->HasContents();
}

bool EditSequence::DeleteKeys(const char* undoName)
{
    if (!sequence) return false;
    // Brings the selection into line with the track rows before the record is made, so the
    // deletion works on the selection that the rows show.
    sequence->SyncTrackRowSelection();
    return RecordTracks(undoName, [this] {
        sequence->DeleteSelectedKeys();
        return true;
    });
}

// Doesn't use RecordTracks, because the question about the length can stop the command halfway and
// the frame selection is set within the step.
bool EditSequence::PasteKeys()
{
    if (!sequence || !keyframeClipboard || !keyframeClipboard->HasContents() || sequence->frameCount < 1) return false;
    // A clipboard with contents but no span still takes up one frame.
    const int32_t span = std::max(keyframeClipboard->span, 1);
    const int32_t at = sequence->currentFrame;
    // Taken before the sequence may be lengthened, so undo also brings back the old length. The
    // early returns below happen before any change and simply drop it.
    auto record = std::make_unique<UndoEditSequence>(sequence);
    // With 30 frames, the current frame at 25 and a span of 10, the paste would end at 35, so the
    // user is asked. Answer 1 grows the sequence to 35 frames, 2 stops, and another answer pastes
    // without growing.
    if (at + span > sequence->frameCount) {
        const int answer = AskYesNoCancel("Paste extends past end of Sequence.",
                                          "Do you want to extend the Sequence to make room?");
        if (answer == 2) return false;
        if (answer == 1 && !FrameCountAllowed(int64_t(at) + span, "sequence")) return false;
        if (answer == 1) sequence->SetFrameCount(at + span);
    }
    BeginUndo("paste keys");
    sequence->PasteKeys(keyframeClipboard);
    // Kept inside the sequence for the case where it didn't grow: in the example the range ends at
    // 29 and not at 34.
    const int32_t last = std::min(at + span - 1, sequence->frameCount - 1);
    if (span > 1) sequence->SetSelectedFrameRange(at, last);
    else sequence->SetSelectedFrameRange(-1, -1);
    // Captured after the range is selected, as the last step before the record is handed over.
    record->CaptureAfter(sequence, false);
    AddUndoRecord(std::move(record));
    EndUndo();
    TracksChanged();
    return true;
}

namespace {

// The count of frames a frame command inserts or deletes: the selected range,
// else 1.
int32_t FrameCommandCount(const Sequence* s)
{
    // Both ends count, so a range from 10 to 14 gives 5. A negative first frame means that no
    // range is selected.
    if (s->selectedFirst >= 0 && s->selectedLast >= s->selectedFirst) return s->selectedLast - s->selectedFirst + 1;
    return 1;
}

}  // namespace

// Inserting for all tracks always lengthens the sequence; for selected tracks the user decides, as
// the other tracks keep their timing. Both the question and the length check come before
// RecordTracks, so a refusal leaves no undo step.
bool EditSequence::InsertFrames(bool all)
{
    if (!sequence) return false;
    sequence->SyncTrackRowSelection();
    // Read before the change, since the frame count and the selected range may be different once
    // it runs.
    const int32_t count = FrameCommandCount(sequence), at = sequence->currentFrame;
    bool grow = true;
    if (!all) {
        const int answer = AskYesNoCancel("Do you want to increase the sequence's length?", "");
        if (answer == 2) return false;
        grow = answer == 1;
    }
    // Widened to 64 bits before the addition, so a huge count can't overflow and slip under the
    // limit.
    if (grow && !FrameCountAllowed(int64_t(sequence->frameCount) + count, "sequence")) return false;
    return RecordTracks(all ? "insert frames" : "insert frames selected", [&] {
        // The sequence grows first, so the insert already works on the longer one; both are part
        // of the same undo step.
        if (grow) sequence->SetFrameCount(sequence->frameCount + count);
        sequence->InsertFrames(at, count, all);
        return true;
    });
}

// Just the form for all tracks shortens the sequence. Deleting from selected tracks leaves the
// length alone, since the others still use it.
bool EditSequence::DeleteFrames(bool all)
{
    if (!sequence) return false;
    sequence->SyncTrackRowSelection();
    const int32_t count = FrameCommandCount(sequence), at = sequence->currentFrame;
    return RecordTracks(all ? "delete frames" : "delete frames selected", [&] {
        sequence->DeleteFrames(at, count, all);
        if (all) {
            // At least one frame remains: deleting 8 from a sequence of 5 gives 1 and not -3.
            sequence->SetFrameCount(std::max(sequence->frameCount - count, 1));
            // The current frame must stay inside the sequence. Going from 30 frames to 20 with
            // frame 25 current moves it to 19.
            if (sequence->currentFrame >= sequence->frameCount) GoToFrame(sequence->frameCount - 1);
        }
        return true;
    });
}

// The choice between the selected and the complete set of joints rests on the selection, so it is
// synchronised with the track rows before the keys are written.
bool EditSequence::KeyBones(bool all)
{
    if (!sequence) return false;
    sequence->SyncTrackRowSelection();
    return RecordTracks(all ? "key all bones" : "key selected bones", [&] {
        sequence->KeyAllJointAngles(all);
        return true;
    });
}

// ---- The Sequence menu -------------------------------------------------------------------

std::string EditSequence::DeleteSequenceQuestion(const char* name, int32_t references)
{
    // The paragraph on references is left out when there are none, and a null name gives an empty
    // pair of quotes.
    std::string text;
    if (references > 0) text = "There are " + std::to_string(references) + " references to this Sequence.\n\n";
    text += "Are you sure you want to delete:\n\n\"";
    text += name ? name : "";
    text += "\"";
    return text;
}

void EditSequence::DeleteSequence()
{
    if (!project || !sequence) return;
    bool ask = false;
    const int32_t references = project->CountReferences(sequence, &ask);
    if (AskOKCancel(DeleteSequenceQuestion(sequence->GetName(), references).c_str()) != 1) return;
    // Undo records are made on the sequence by pointer, so they must go before it is deleted.
    ClearUndo();
    ClearHighlight();
    Sequence* doomed = sequence;
    // The editor lets go of the sequence before it is destroyed, so nothing in it points at freed
    // memory; the local pointer keeps it reachable for the removal.
    SetSequence(nullptr);
    // Deleted here only after the project has given it up. If the removal fails, the project still
    // has it and it must stay alive.
    if (project->RemoveSequence(doomed)) delete doomed;
    auto* next = static_cast<Sequence*>(project->currentSequence);
    // Deleting the last sequence leaves none current, so a new one is made and marked untouched,
    // and the editor has something to show.
    if (!next) {
        next = static_cast<Sequence*>(project->NewSequence());
        if (next) next->untouched = true;
    }
    SetSequence(next);
    project->modified = true;
    project->autosavePending = true;
    redrawViews = redrawTrack = true;
}

void EditSequence::EditSequenceParameters()
{
    if (!sequence || !project) return;
    Figure* figureBefore = sequence->figure;
    // Made before the dialog, which gets the sequence itself and can change it; afterwards the old
    // state would be gone.
    auto record = std::make_unique<UndoEditSequence>(sequence);
    std::string name;
    std::optional<std::string> folder;
    if (RunSequenceDialog(project, sequence, &name, &folder) != 1) return;
    BeginUndo("edit sequence parameters");
    // The tests run from left to right, so a rename is tried only for a name that is filled in and
    // different. If the project refuses it, renamed is false and the record doesn't count one.
    const bool renamed =
        !name.empty() && name != sequence->GetName() && project->RenameSequence(sequence, name.c_str());
    // The optional tells a folder that the dialog left alone from one set to an empty name.
    if (folder) {
        sequence->SetFolder(folder->c_str());
        RebuildSequenceMenu(static_cast<EditableScreen*>(project->sequences.first), sequence);
    }
    record->CaptureAfter(sequence, renamed);
    AddUndoRecord(std::move(record));
    EndUndo();
    // The steps on the list were recorded against the former figure, so a change of figure drops
    // them, including the one just added.
    if (sequence->figure != figureBefore) ClearUndo();
    SetSequence(sequence);
    SetScreenFlag(true);
    redrawViews = redrawTrack = true;
}

void EditSequence::EditBoneInSequence(Bone* bone)
{
    if (!sequence || !sequence->figure || !bone) return;
    // The dialog's key buttons change the tracks at once, so the step is
    // recorded whenever they did, whatever button closes it.
    auto tracks = std::make_unique<UndoEditSequence>(sequence);
    // A second record for the bone, since the dialog can change bone and tracks independently.
    // Both are taken before it opens.
    auto boneRecord = std::make_unique<UndoEditBone>(sequence->figure, bone);
    bool nameChanged = false;
    const int answer = RunBoneDialog(project, bone, nullptr, sequence, &nameChanged, animate);
    const bool keysChanged = !SameJointKeys(tracks->jointAnglesBefore, sequence->jointAngles);
    // Leaves without a step if the dialog was cancelled and no key changed; both unused records
    // are freed.
    if (answer != 1 && !keysChanged) return;
    BeginUndo("edit bone");
    // The bone's record is used only with OK, the tracks' record whenever keys changed. If both
    // apply they share one undo step.
    if (answer == 1) {
        boneRecord->CaptureAfter(bone, nameChanged);
        AddUndoRecord(std::move(boneRecord));
    }
    if (keysChanged) {
        tracks->CaptureAfter(sequence, false);
        AddUndoRecord(std::move(tracks));
    }
    EndUndo();
    SetSequence(sequence);
    if (project) project->modified = true;
    TracksChanged();
    Send(CMD_TIMELINE_ROWS_CHANGED);
}

void EditSequence::EditJointAngleKeys(intptr_t channel)
{
    // The parameter carries a track pointer as an integer. It is compared by address with this
    // sequence's tracks before use, so one that isn't found is ignored and never followed.
    auto* track = reinterpret_cast<TrackVariable*>(channel);
    if (!sequence || !track) return;
    // Add Key and Delete Key act at once: the step is recorded whenever the
    // tracks changed, also when the dialog is cancelled.
    JointAngle* joint = sequence->jointAngles;
    while (joint && joint->track.get() != track) joint = joint->next;
    if (!joint) return;
    auto record = std::make_unique<UndoEditSequence>(sequence);
    const int answer = RunKeyJointAngleDialog(joint, sequence);
    const bool changed = !SameJointKeys(record->jointAnglesBefore, sequence->jointAngles);
    if (changed) {
        BeginUndo("edit joint keys");
        record->CaptureAfter(sequence, false);
        AddUndoRecord(std::move(record));
        EndUndo();
    }
    // OK refreshes the figure and the tracks even without a changed key, while a cancel that
    // changed nothing leaves the display alone.
    if (changed || answer == 1) {
        sequence->SetFigure(sequence->figure);
        TracksChanged();
    }
}

// ---- Player ------------------------------------------------------------------------------

void EditSequence::PlayerCommand(int32_t command)
{
    ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr;
    // Presses one of the player buttons and releases the others of the range; it does nothing
    // without a toolbar.
    auto show = [tools](int32_t button) {
        if (tools) tools->SetRadio(CMD_PLAY, CMD_PLAYER_LAST, button, 0);
    };
    switch (command) {
    case CMD_PLAY:
    case CMD_RESUME: {
        if (!sequence) return;
        // State 2 is pause, so Play after a pause goes on from the current frame, just as Resume
        // does. It must be read before the state is set to 1.
        const bool fromCurrent = command == CMD_RESUME || PlayerState == 2;
        show(CMD_PLAY);
        SetPlayerState(1);
        Play(fromCurrent);
        // The state is looked at again after Play returns: a pause during playback keeps its state
        // and button, while an end or a stop puts both back to stopped.
        if (PlayerState != 2) {
            SetPlayerState(0);
            show(CMD_STOP);
        }
        UpdateToolbar();
        return;
    }
    case CMD_STOP:
        SetPlayerState(0);
        show(CMD_STOP);
        UpdateToolbar();
        return;
    case CMD_PAUSE:
        SetPlayerState(2);
        show(CMD_PAUSE);
        UpdateToolbar();
        return;
    case CMD_PREVIOUS_TAB:
    case CMD_NEXT_TAB: {
        if (!sequence) return;
        int32_t frame = 0;
        // With a selected range the two commands go to its ends, else to those of the sequence.
        // With 30 frames and a range from 10 to 14 they reach 10 and 14, without a range 0 and 29.
        if (sequence->selectedFirst >= 0 && sequence->selectedLast >= sequence->selectedFirst)
            frame = command == CMD_PREVIOUS_TAB ? sequence->selectedFirst : sequence->selectedLast;
        else
            frame = command == CMD_PREVIOUS_TAB ? 0 : sequence->frameCount - 1;
        GoToFrame(frame);
        SetPlayerState(0);
        show(CMD_STOP);
        UpdateToolbar();
        return;
    }
    default: return;
    }
}

// ---- The command table -------------------------------------------------------------------

bool EditSequence::HandleSequenceCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    // These ids belong to the sequences listed in the menu. A command in the range is reported as
    // handled even if no sequence has the id, so it doesn't reach the other handlers.
    if (command >= kSequenceMenuIdBase + 1 && command <= CMD_SEQUENCE_ITEM_LAST) {
        if (!project) return true;
        for (NamedItem* item = project->sequences.first; item; item = item->next) {
            auto* candidate = static_cast<Sequence*>(item);
            if (candidate->menuId != command) continue;
            candidate->DeselectAll();
            SetSequence(candidate);
            redrawViews = redrawTrack = true;
            break;
        }
        return true;
    }

    switch (command) {
    case CMD_EDIT_CUT:
        // Deletes only if the copy put something on the clipboard, so keys can't be cut without
        // being kept.
        if (CopyKeys()) DeleteKeys("cut keys");
        return true;
    case CMD_EDIT_COPY: CopyKeys(); return true;
    case CMD_EDIT_PASTE: PasteKeys(); return true;
    case CMD_EDIT_DELETE: DeleteKeys("delete keys"); return true;
    // Taken without any action, so they don't go on to HandleAnimationCommand.
    case CMD_EDIT_SELECT_ALL:
    case CMD_EDIT_HIDE:
    case CMD_EDIT_SHOW_ALL: return true;
    case CMD_EDIT_DESELECT_ALL:
        if (sequence && sequence->DeselectAll() > 0) {
            sequence->SyncTrackRowSelection();
            redrawViews = redrawTrack = true;
        }
        return true;
    case CMD_EDIT_UNDO:
    case CMD_EDIT_REDO:
        ClearHighlight();
        UndoRedoCommand(command == CMD_EDIT_REDO);
        // Undo and redo may have replaced keys, so the rows, tracks and pose are brought up to
        // date as after an edit.
        if (sequence) TracksChanged();
        return true;
    case CMD_FRAMES_INSERT:
    case CMD_FRAMES_INSERT_SELECTED: InsertFrames(command == CMD_FRAMES_INSERT); return true;
    case CMD_FRAMES_DELETE:
    case CMD_FRAMES_DELETE_SELECTED: DeleteFrames(command == CMD_FRAMES_DELETE); return true;
    case CMD_KEYS_ALL_BONES:
    case CMD_KEYS_SELECTED: KeyBones(command == CMD_KEYS_ALL_BONES); return true;
    case CMD_ITEM_PREVIOUS:
    case CMD_ITEM_NEXT: {
        if (!project) return true;
        auto* head = static_cast<Sequence*>(project->sequences.first);
        Sequence* next =
            command == CMD_ITEM_PREVIOUS ? PrevItemWrapped(head, sequence) : NextItemWrapped(head, sequence);
        if (next) SetSequence(next);
        if (theFrame) theFrame->DrawMaterialWindow();
        redrawViews = redrawTrack = true;
        return true;
    }
    case CMD_VIEW_DRAGGED:
    case CMD_VIEW_DRAG_ENDED:
        HandleBaseCommand(command, parameter, pane);
        UpdateBoneHandles(false);
        return true;
    case CMD_OPTIONS_GHOST_SETTINGS:
        if (RunGhostSettingsDialog() == 1) redrawViews = true;
        return true;
    case CMD_TIMELINE_ROWS_CHANGED:
        if (!sequence) return true;
        sequence->RebuildTrackRows();
        sequence->LayoutTrackRows();
        if (parameter && theFrame) theFrame->RedrawAll();
        redrawTrack = true;
        return true;
    case CMD_TIMELINE_SET_FRAME:
    case CMD_PHONEME_FRAME:
        if (!sequence) return true;
        // Moving the time slider gives up a selected range; the rows are redrawn only if there was
        // one.
        if (sequence->SetSelectedFrameRange(-1, -1)) redrawTrack = true;
        // A repeated event for the same frame doesn't recompute the tracks.
        if (static_cast<int32_t>(parameter) != sequence->currentFrame) {
            sequence->RecomputeTracks();
            GoToFrame(static_cast<int32_t>(parameter));
        }
        if (redrawTrack) sequence->SyncTrackRowSelection();
        return true;
    case CMD_TIMELINE_ITEM_ROW_LEFT:
    case CMD_TIMELINE_ITEM_ROW_RIGHT:
    case CMD_TIMELINE_ITEM_ROW_MIDDLE:
        if (!sequence) return true;
        // The middle button deselects: it clears the figure's selection and leaves it empty, while
        // the other two then select from the root bone down.
        sequence->sequenceRowSelected = command != CMD_TIMELINE_ITEM_ROW_MIDDLE;
        if (sequence->figure) {
            sequence->figure->DeselectAll();
            if (command != CMD_TIMELINE_ITEM_ROW_MIDDLE && sequence->figure->root)
                sequence->figure->root->SetSelected(true, true, true);
        }
        SetStatusLeft("%s", "");
        SetStatusRight("%s", "");
        sequence->SyncTrackRowSelection();
        redrawViews = redrawTrack = true;
        return true;
    case CMD_TIMELINE_JOINT_ROW_LEFT:
    case CMD_TIMELINE_JOINT_ROW_MIDDLE:
    case CMD_TIMELINE_JOINT_ROW_RIGHT: {
        if (!sequence) return true;
        sequence->sequenceRowSelected = false;
        // Left replaces the selection, right adds to it and middle removes the bone from it, so
        // the figure is deselected first for left alone.
        if (command == CMD_TIMELINE_JOINT_ROW_LEFT && sequence->figure) sequence->figure->DeselectAll();
        SetStatusLeft("%s", "");
        SetStatusRight("%s", "");
        auto* track = reinterpret_cast<TrackVariable*>(parameter);
        // A null track, or one without a bone, leaves just the deselection done above.
        if (Bone* bone = track ? track->GetBone() : nullptr) {
            bone->SetSelected(command != CMD_TIMELINE_JOINT_ROW_MIDDLE, false, true);
            if (command != CMD_TIMELINE_JOINT_ROW_MIDDLE) SetStatusLeft("bone: %s", bone->GetName());
        }
        sequence->SyncTrackRowSelection();
        redrawViews = redrawTrack = true;
        return true;
    }
    case CMD_TIMELINE_PRESS_DONE:
        if (sequence) sequence->SyncTrackRowSelection();
        redrawTrack = true;
        return true;
    case CMD_TIMELINE_ROW_DOUBLE_CLICK: EditSequenceParameters(); return true;
    case CMD_TIMELINE_JOINT_DOUBLE_CLICK:
        // Without a track in the parameter the double click opens the sequence's own parameters
        // instead.
        if (parameter) EditJointAngleKeys(parameter);
        else EditSequenceParameters();
        return true;
    case CMD_TIMELINE_SELECT_FRAMES: {
        if (!sequence) return true;
        const int32_t other = static_cast<int32_t>(parameter);
        // The other frame may lie on either side of the current one: with 20 current and 12 given,
        // the range is 12 to 20.
        sequence->SetSelectedFrameRange(std::min(other, sequence->currentFrame), std::max(other, sequence->currentFrame));
        sequence->SyncTrackRowSelection();
        redrawTrack = true;
        return true;
    }
    case CMD_SEQUENCE_NEW:
        if (!project) return true;
        if (auto* made = static_cast<Sequence*>(project->NewSequence())) {
            // Its properties open at once: with the figure filled in, OK
            // alone makes a sequence that can be posed.
            PoseLastEditedFigure(made);
            SetSequence(made);
            project->modified = true;
            project->autosavePending = true;
            // Sent after SetSequence, because the properties command works on the editor's current
            // sequence.
            Send(CMD_SEQUENCE_PROPERTIES);
        }
        return true;
    case CMD_SEQUENCE_DELETE: DeleteSequence(); return true;
    case CMD_SEQUENCE_PROPERTIES: EditSequenceParameters(); return true;
    case CMD_SEQUENCE_ATTRIBUTES:
        if (sequence && RunEditUserAttributeDialog(&sequence->attributes, "Sequence", sequence->GetName()) == 1)
            SetScreenFlag(true);
        return true;
    case CMD_SEQUENCE_IMPORT: ImportSequenceFile(); return true;
    case CMD_SEQUENCE_EXPORT: ExportSequenceFile(); return true;
    case CMD_ANIMATE:
        // Animate can't be switched while the IK tool is active; the command still counts as
        // handled.
        if (tool != SEQUENCE_TOOL_IK) {
            SetAnimateMode(!animate);
            theSequenceSettings.savedAnimate = animate;
            UpdateToolbar();
        }
        return true;
    case CMD_PLAY:
    case CMD_STOP:
    case CMD_PREVIOUS_TAB:
    case CMD_PAUSE:
    case CMD_NEXT_TAB:
    case CMD_RESUME: PlayerCommand(command); return true;
    case CMD_COORDINATES_WORLD:
    case CMD_COORDINATES_OBJECT:
    case CMD_COORDINATES_SCREEN:
        HandleBaseCommand(command, parameter, pane);
        UpdateBoneHandles(false);
        return true;
    // Whatever isn't listed goes to the shared animation commands, whose answer tells
    // HandleCommand whether the base editor should try.
    default: return HandleAnimationCommand(command, parameter, pane);
    }
}

int32_t EditSequence::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    int32_t result = 1;
    if (event->kind == WE_COMMAND) {
        if (!HandleSequenceCommand(event->code, event->extra, pane)) result = EditKx::HandleCommand(event, pane);
    } else {
        result = EditKx::HandleCommand(event, pane);
    }
    // The commands mostly just set redraw flags, so these are acted on once here, after the event
    // has been dealt with by whichever handler took it.
    ApplyRefreshFlags();
    return result;
}
