// The scene editor's key commands: cut, copy, paste and delete of keys
// through the keyframe clipboard, select and clear all, the four keying
// commands, and inserting and deleting frames. Each command that changes
// keys is one named step whose undo restores keys, placements and length.
#include "edit/scene/EditScene.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/Element.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/UndoScene.h"
#include "foundation/Messages.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The answer of AskConvertSequencesToKeys that lets a command go on; any other value makes the
// command return.
constexpr int kOK = 1;

// Gathers the scene's elements into a list of their own, so callers can loop with plain code. The
// lambda captures nothing, and the vector reaches it through the untyped argument.
std::vector<Element*> AllElements(Scene* scene)
{
    std::vector<Element*> out;
    Scene::ForEachElement(
        scene->root,
        [](Element* e, void* list, void*) {
            static_cast<std::vector<Element*>*>(list)->push_back(e);
            return 0;
        },
        &out, nullptr);
    return out;
}

// The channels' and placements' state before a key command, appended to the
// open step after it: the channel operations record nothing themselves.
class KeyEditRecorder {
public:
    // Takes the before state, so it must be built ahead of the key changes. With no recording list
    // it stays empty, and Finish then adds nothing.
    explicit KeyEditRecorder(Scene* s) : scene(s)
    {
        if (!scene->RecordingList()) return;
        for (Element* e : AllElements(scene)) {
            // Figures get an element record in addition to the records of their channels.
            if (e->kind == ELEMENT_FIGURE) elements.push_back(std::make_unique<UndoEditElement>(scene, e));
            std::vector<std::string> names;
            // The names are copied first, so a "position" channel that does not exist yet can join
            // the same list.
            for (Controller* c = e->controllers; c; c = c->Next()) names.push_back(c->fullName);
            // Keying may make a "position" controller.
            if (!e->FindController("position")) names.push_back("position");
            // For that missing channel FindController gives null, so its record starts out without
            // a controller.
            for (const std::string& name : names)
                channels.push_back(std::make_unique<UndoEditController>(scene, e, e->FindController(name.c_str()),
                                                                        name.c_str()));
        }
    }
    // Captures the after state and hands the records to the open step, so it must run after the
    // changes and before EndUndo. Element records go in ahead of channel records.
    void Finish(EditScene* editor)
    {
        for (auto& r : elements) {
            r->CaptureAfter(r->element);
            editor->AddUndoRecord(std::move(r));
        }
        for (auto& r : channels) {
            // A record without a before snapshot has nothing to restore and is left out.
            if (!r->snapshotBefore) continue;
            r->CaptureAfter();
            r->keepUnselected = true;
            editor->AddUndoRecord(std::move(r));
        }
        // The pointers were moved away, so the lists are emptied and a second call would add
        // nothing.
        elements.clear();
        channels.clear();
    }

private:
    Scene* scene;
    std::vector<std::unique_ptr<UndoEditElement>> elements;
    std::vector<std::unique_ptr<UndoEditController>> channels;
};

}  // namespace

// True means the command belongs to this editor, even if it then did nothing, for example without
// a scene. False leaves it to the caller.
bool EditScene::HandleKeyCommand(int32_t command)
{
    switch (command) {
    case CMD_EDIT_CUT:
    case CMD_EDIT_DELETE: DeleteKeysCommand(command == CMD_EDIT_CUT); return true;
    case CMD_EDIT_COPY: CopyKeysCommand(); return true;
    case CMD_EDIT_PASTE: PasteKeysCommand(); return true;
    case CMD_EDIT_SELECT_ALL:
    case CMD_EDIT_DESELECT_ALL:
        // The rows and views are refreshed only when the selection call returns a count above
        // zero.
        if (scene && (command == CMD_EDIT_SELECT_ALL ? scene->SelectAll() : scene->ClearSelection(false)) > 0) {
            scene->SyncTrackRowSelection();
            redrawViews = updateTimeline = redrawTrack = true;
        }
        return true;
    case CMD_FRAMES_INSERT:
    case CMD_FRAMES_INSERT_SELECTED: InsertFramesCommand(command == CMD_FRAMES_INSERT); return true;
    case CMD_FRAMES_DELETE:
    case CMD_FRAMES_DELETE_SELECTED: DeleteFramesCommand(command == CMD_FRAMES_DELETE); return true;
    case CMD_KEYS_ALL_BONES:
    case CMD_KEYS_SELECTED:
    case CMD_KEYS_SELECTED_POSITIONS:
    case CMD_KEYS_SELECTED_CONTROLLERS: KeyCommand(command); return true;
    default: return false;
    }
}

// Shared ending of the key commands. The step is closed first, then the controllers are updated
// before the scene is evaluated, so the pose shown comes from the new keys. Pass false if the step
// is closed already, as paste does. The scene must not be null.
void EditScene::AfterKeyEdit(bool closeStep)
{
    if (closeStep) EndUndo();
    scene->UpdateAllControllers(false);
    scene->SyncTrackRowSelection();
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    scene->RefreshRows();
    SetScreenFlag(true);
    redrawViews = updateTimeline = redrawTrack = true;
}

// Gives the range the commands work on, both ends included. Without a usable key range it is the
// current frame alone, so the length is at least 1.
void EditScene::KeyRange(int32_t* first, int32_t* last)
{
    *first = *last = scene->GetCurrentFrame();
    int32_t f = -1, l = -1;
    // The -1 defaults and the checks reject an unset or reversed range. A range of 5 to 9 passes
    // and makes k equal 5 in the frame commands.
    if (scene->GetKeyRange(&f, &l) && f >= 0 && l >= f) *first = f, *last = l;
}

void EditScene::CopyKeysCommand()
{
    if (!scene || !theKeyframeClipboard) return;
    // A copy that finds nothing leaves the clipboard empty, never the last copy.
    theKeyframeClipboard->Clear();
    // PasteKeysCommand raises a span of 0 to 1 when it works out the length.
    theKeyframeClipboard->span = 0;
    scene->CopyKeys(theKeyframeClipboard);
}

void EditScene::DeleteKeysCommand(bool cut)
{
    if (!scene) return;
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    // The first call, with false, counts the placements in the way; the later one with true
    // converts them. Asking before the copy means that a refusal leaves both the clipboard and the
    // keys as they were.
    const bool convert = scene->SequenceConflicts(first, last, false, false) > 0;
    if (convert && AskConvertSequencesToKeys("Cut/Delete") != kOK) return;
    // The copy has to come before the deletion, which removes the keys it needs.
    if (cut) CopyKeysCommand();
    BeginUndo(cut ? "cut keys" : "delete keys");
    // The recorder is built before the conversion, so its snapshots still hold the placements.
    KeyEditRecorder recorder(scene);
    if (convert) scene->SequenceConflicts(first, last, true, false);
    Element::DeleteKeysInRangeInTree(scene->root, first, last);
    recorder.Finish(this);
    AfterKeyEdit(true);
}

void EditScene::PasteKeysCommand()
{
    KeyframeClipboard* clipboard = theKeyframeClipboard;
    if (!scene || !clipboard || !clipboard->HasContents()) return;
    const int32_t c = scene->GetCurrentFrame();
    const int32_t frames = scene->GetFrameCount();
    // n is the length in frames that the paste takes up, at least 1.
    int32_t n = std::max(clipboard->span, 1);
    bool extend = false;
    // With 10 frames, the current frame 8 and n = 5, the end would be 13. Yes extends the scene to
    // 13 frames; No cuts n to 2, so frames 8 and 9 get selected. Cancel leaves before a step is
    // opened.
    if (c + n > frames) {
        const int answer =
            AskYesNoCancel("Paste extends past end of Scene.", "Do you want to extend the Scene to make room?");
        if (answer == 2) return;
        extend = answer == 1;
        // The sum is made in 64 bits, so a large span cannot overflow before the limit is checked.
        if (extend && !FrameCountAllowed(int64_t(c) + n, "scene")) return;
        if (!extend) n = frames - c;
    }
    const bool convert = scene->CountPasteConflicts(clipboard, false) > 0;
    if (convert && AskConvertSequencesToKeys("Paste") != kOK) return;
    // The conversion belongs to the step, so Undo brings the placements back.
    BeginUndo("paste keys");
    if (convert) scene->CountPasteConflicts(clipboard, true);
    // The scene is lengthened before the keys go in, so the frames they need exist by then.
    if (extend) SetFrameCountRecorded(c + n);
    scene->PasteKeys(clipboard);
    EndUndo();
    // The pasted frames become the selected range. For a single frame the range 1 to 0 is set,
    // whose end lies before its start, so it holds no frames.
    if (n > 1) scene->SetSelectedFrameRange(c, c + n - 1);
    else scene->SetSelectedFrameRange(1, 0);
    AfterKeyEdit(false);
}

void EditScene::KeyCommand(int32_t command)
{
    if (!scene) return;
    static const char* const kNames[] = {"key all bones", "key selected bones and morph targets",
                                         "key selected positions", "key selected controllers"};
    // One index picks both the step's name and the branch of the switch below, so the names and
    // cases must stay in the same order. The last index takes any other command.
    const int32_t which = command == CMD_KEYS_ALL_BONES            ? 0
                          : command == CMD_KEYS_SELECTED           ? 1
                          : command == CMD_KEYS_SELECTED_POSITIONS ? 2
                                                                   : 3;
    const int32_t frame = scene->GetCurrentFrame();
    BeginUndo(kNames[which]);
    KeyEditRecorder recorder(scene);
    for (Element* e : AllElements(scene)) {
        // Elements that are not editable get no keys, though the recorder has taken their state
        // too.
        if (!e->IsEditable()) continue;
        switch (which) {
        // The all-bones case passes false after the frame where the other cases pass true; that
        // argument separates keying everything from keying the selection.
        case 0:
            e->KeyJointChannels(frame, false, true, true);
            e->SetupPositionController(frame, false, true);
            break;
        case 1:
            e->KeyJointChannels(frame, true, true, true);
            e->KeyMorphChannels(frame, true, true);
            break;
        case 2: e->SetupPositionController(frame, true, true); break;
        default: e->KeyAllChannels(frame, true, true); break;
        }
    }
    recorder.Finish(this);
    AfterKeyEdit(true);
}

// Inserts as many frames as the key range is long, but at the current frame: a range of 5 to 9
// with the current frame 20 inserts 5 frames at 20.
void EditScene::InsertFramesCommand(bool all)
{
    if (!scene) return;
    const int32_t c = scene->GetCurrentFrame();
    const int32_t frames = scene->GetFrameCount();
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    const int32_t k = last - first + 1;
    // The limit is checked before the step is opened, so a refusal leaves nothing to close. The
    // selected variant checks later, once the user has chosen to grow the scene.
    if (all && !FrameCountAllowed(int64_t(frames) + k, "scene")) return;
    BeginUndo(all ? "insert frames" : "insert frames selected");
    // The range c to c - 1 is empty on purpose: it names the point of insertion, not a frame that
    // is removed.
    if (scene->SequenceConflicts(c, c - 1, false, all) > 0) {
        if (AskConvertSequencesToKeys("Insert") != kOK) {
            EndUndo();
            return;
        }
        scene->SequenceConflicts(c, c - 1, true, all);
    }
    bool grow = all;
    if (!all) {
        const int answer = AskYesNoCancel("Do you want to increase the scene's length?", "");
        // By now the placements may have been converted, so a cancel closes the step and then
        // undoes it. The earlier cancel came before any change and needs only the close.
        if (answer == 2) {
            EndUndo();
            UndoAndDiscard();
            return;
        }
        grow = answer == 1;
        if (grow && !FrameCountAllowed(int64_t(frames) + k, "scene")) {
            EndUndo();
            UndoAndDiscard();
            return;
        }
    }
    KeyEditRecorder recorder(scene);
    // The length grows before the keys are shifted, so those pushed back have frames to land on.
    if (grow) SetFrameCountRecorded(frames + k);
    Element::InsertFramesInTree(scene->root, c, k, all);
    recorder.Finish(this);
    AfterKeyEdit(true);
}

// Removes as many frames as the key range is long, starting at the current frame. With a range of
// 5 to 9 and the current frame 20, frames 20 to 24 go.
void EditScene::DeleteFramesCommand(bool all)
{
    if (!scene) return;
    const int32_t c = scene->GetCurrentFrame();
    const int32_t frames = scene->GetFrameCount();
    int32_t first = 0, last = 0;
    KeyRange(&first, &last);
    const int32_t k = last - first + 1;
    BeginUndo(all ? "delete frames" : "delete frames selected");
    // The frames removed start at the current frame: the placements there
    // are the ones to ask about, wherever the selected range lies.
    if (scene->SequenceConflicts(c, c + k - 1, false, all) > 0) {
        if (AskConvertSequencesToKeys("Delete") != kOK) {
            EndUndo();
            return;
        }
        scene->SequenceConflicts(c, c + k - 1, true, all);
    }
    KeyEditRecorder recorder(scene);
    Element::DeleteFramesInTree(scene->root, c, k, all);
    // Only the variant for all shortens the scene, and it keeps at least one frame: 10 frames less
    // 10 gives 1, not 0. The length changes after the deletion, the reverse of the order used for
    // inserting.
    if (all) SetFrameCountRecorded(std::max(frames - k, 1));
    recorder.Finish(this);
    AfterKeyEdit(true);
}
