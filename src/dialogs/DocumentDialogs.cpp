/*
 * Runs the modal property dialogs in which the user edits the name and menu folder of an object,
 * figure, sequence or scene, and for the last two also a length and a current frame.
 * EditableScreenDialog handles name and folder; the sequence and scene dialogs extend it and pass
 * on the events they do not treat themselves. OK leaves the accepted values in the dialog's
 * fields, and the Run functions read them after it has closed: length, frame and figure go to the
 * document, name and folder to the caller. The scene dialog alone also moves its live document
 * while open, so it must restore the frame.
 */
#include "dialogs/DocumentDialogs.h"

#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/FigureDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "dialogs/NameDialogs.h"
#include "foundation/Strings.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "platform/Window.h"

#include <algorithm>
#include <optional>

namespace {

// Chooses between the built dialog and the launcher. The built one needs a document, no responder
// and one of the two plain templates; everything else, "EditSequence" included, goes to
// LaunchDialog. The outs are written on OK and left alone on other results.
int RunDocumentDialog(const char* templateName, EditableScreen* document, std::string* name,
                      std::optional<std::string>* folder)
{
    const bool figure = std::string(templateName) == "EditFigure";
    const bool plain = figure || std::string(templateName) == "EditObject";
    if (!HasDialogResponder() && document && plain) {
        // Without a project the list is null; ReadName then has nothing to compare the name with
        // and accepts any that is not blank.
        NameTree* documents = CurrentProject ? (figure ? &CurrentProject->figures : &CurrentProject->objects) : nullptr;
        EditableScreenDialog dialog(templateName, document, documents,
                                    figure ? "Figure name already taken" : "Object name already taken");
        const int result = RunDialog(&dialog, plat::GetForegroundWindow());
        if (result != DIALOG_OK) return result;
        if (name) *name = dialog.newName;
        if (folder) *folder = dialog.ChosenFolder();
        return result;
    }
    // The responder receives this as a void pointer and must cast it back to
    // DocumentDialogSubject. It lives on this stack frame, so the pointer must not be kept after
    // the call.
    DocumentDialogSubject subject;
    subject.document = document;
    int result = LaunchDialog(templateName, &subject);
    if (result != DIALOG_OK) return result;
    if (name) *name = subject.name;
    if (folder) *folder = subject.folder;
    return result;
}

}  // namespace

EditableScreenDialog::EditableScreenDialog(const char* templateName, EditableScreen* d, NameTree* list,
                                           const char* taken)
    : BaseDialog(templateName), document(d), documents(list), takenMessage(taken)
{
    SetPositionGroup(theDialogPositions.document);
}

std::optional<std::string> EditableScreenDialog::ChosenFolder() const
{
    // Keeps two answers apart: no value means the folder stays as it is, while an empty text means
    // the document leaves its folder.
    return folderChosen ? std::optional<std::string>(chosenFolder) : std::nullopt;
}

void EditableScreenDialog::FillFolderCombo()
{
    int32_t count = 0;
    // The cast relies on the tree holding nothing but EditableScreen items, so a list of another
    // item type must not be passed to the constructor.
    folders.Fill(this, CollectFolderNames(documents ? static_cast<EditableScreen*>(documents->first) : nullptr, &count),
                 document->GetFolder(), kFolderCombo);
}

// Checks the name field without touching the document. typedName is set only when the name passes,
// so after a refusal it still holds the earlier text.
bool EditableScreenDialog::ReadName()
{
    const std::string typed = GetControlText(kNameField);
    // The name is taken as typed, but a blank one would leave the document
    // without a name the menus and the name tree can show.
    if (TrimString(typed.c_str()).empty()) {
        ShowMessage("Malformed name");
        FocusControl(kNameField);
        return false;
    }
    // The document finds itself when its name was not edited, and that is no clash; only a
    // different holder of the name is refused.
    const NamedItem* holder = documents ? documents->Find(typed.c_str()) : nullptr;
    if (holder && holder != document) {
        ShowMessage(takenMessage);
        FocusControl(kNameField);
        return false;
    }
    typedName = typed;
    return true;
}

// Must follow a successful ReadName, because it takes the name from typedName. Both answers are
// differences from the document and not plain values.
void EditableScreenDialog::AcceptNameAndFolder()
{
    folders.ReadSelection();
    folderChosen = folders.chosen.has_value();
    chosenFolder = folders.chosen.value_or(std::string());
    // For a document named "Box", typing "Box" gives an empty newName and typing "Crate" gives
    // "Crate".
    newName = typedName != document->GetName() ? typedName : std::string();
}

// Reads the length first because it bounds the frame: a length of 30 allows frames 0 to 29. When
// the frame is refused the length has already been read into its out, so callers pass local copies
// and store them after success.
bool EditableScreenDialog::ReadLengthAndFrame(int lengthControl, int frameControl, const char* badLength,
                                              const char* badFrame, int32_t* length, int32_t* frame) const
{
    if (!ReadFrameInRange(lengthControl, length, 99999, 1)) {
        ShowMessage(badLength);
        return false;
    }
    // The last frame is one before the length: the field shows what is stored.
    if (!ReadFrameInRange(frameControl, frame, *length - 1, 0)) {
        ShowMessage(badFrame);
        return false;
    }
    SetFrameText(lengthControl, *length);
    SetFrameText(frameControl, *frame);
    return true;
}

int32_t EditableScreenDialog::HandleEvent(WinEvent* event)
{
    if (!event || !document) return 0;
    // Shows the opening state again from the document. The document's name is not written while
    // the dialog is open, so this serves both for the first display and for Reset.
    auto show = [this] {
        folders.selectedRow = folders.initialRow;
        folders.SelectCurrent();
        SetControlText(kNameField, document->GetName());
    };
    if (event->kind == WE_INIT_DIALOG) {
        // The list is filled before show() runs, since show() selects a row in it.
        FillFolderCombo();
        FocusControl(kNameField);
        show();
        return 0;
    }
    if (event->kind == WE_PAINT) return 0;
    if (event->kind == WE_SELECTION_CHANGED && event->code == kFolderCombo) return folders.HandleEvent(event);
    if (event->kind != WE_COMMAND) return DefaultDialogEvent(event);
    switch (event->code) {
    case kOK:
        // Returning without EndModalDialog keeps the dialog open, so the user can correct the
        // refused name.
        if (!ReadName()) return 0;
        AcceptNameAndFolder();
        EndModalDialog(this, kOK);
        return 1;
    case kCancel: EndModalDialog(this, kCancel); return 1;
    case kReset: show(); return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunObjectDialog(EditableScreen* object, std::string* name, std::optional<std::string>* folder)
{
    return RunDocumentDialog("EditObject", object, name, folder);
}

int RunFigureDialog(EditableScreen* figure, std::string* name, std::optional<std::string>* folder)
{
    return RunDocumentDialog("EditFigure", figure, name, folder);
}

int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::optional<std::string>* folder)
{
    return RunSequenceDialog(CurrentProject, sequence, name, folder);
}

int RunSequenceDialog(Project* project, EditableScreen* document, std::string* name,
                      std::optional<std::string>* folder)
{
    // Gives null for a null document as well as for one of another type; both then take the plain
    // subject route below.
    auto* sequence = dynamic_cast<Sequence*>(document);
    // A test's responder plays the user with the plain subject.
    if (HasDialogResponder() || !sequence) return RunDocumentDialog("EditSequence", document, name, folder);
    SequenceDialog dialog(project, sequence);
    const int result = RunDialog(&dialog, plat::GetForegroundWindow());
    if (result != DIALOG_OK) return result;
    if (name) *name = dialog.newName;
    if (folder) *folder = dialog.ChosenFolder();
    // On OK dialog.figure is not null, because the dialog refuses to close on a name the project's
    // figures do not contain.
    if (dialog.figure != sequence->figure) {
        sequence->figureName = dialog.figure->GetName();
        sequence->SetFigure(dialog.figure);
    }
    // The count is set before the frame, because the clamp below reads it back from the sequence.
    // With a length of 20, a frame of 25 would become 19.
    sequence->SetFrameCount(std::max(dialog.length, 1));
    sequence->SetCurrentFrame(std::clamp(dialog.frame, 0, std::max(sequence->frameCount - 1, 0)));
    return result;
}

SequenceDialog::SequenceDialog(Project* p, Sequence* s)
    : EditableScreenDialog("EditSequence", s, p ? &p->sequences : nullptr, "Sequence name already taken"),
      project(p),
      sequence(s)
{
    if (sequence) {
        figure = sequence->figure;
        length = sequence->frameCount;
        frame = sequence->currentFrame;
    }
}

int32_t SequenceDialog::HandleEvent(WinEvent* event)
{
    if (!event || !sequence) return 0;
    // Reads the sequence and not the dialog's own fields, so Reset brings back the stored values
    // whatever has been typed.
    auto showFields = [this] {
        SetControlText(1001, sequence->figure ? sequence->figure->GetName() : "");
        SetFrameText(1002, sequence->frameCount);
        SetFrameText(1003, sequence->currentFrame);
    };
    if (event->kind == WE_INIT_DIALOG) {
        EditableScreenDialog::HandleEvent(event);
        showFields();
        return 0;
    }
    if (event->kind != WE_COMMAND) return EditableScreenDialog::HandleEvent(event);
    switch (event->code) {
    case 1088: {
        Figure* picked = nullptr;
        // Picking only writes the figure's name into the text field. OK looks the name up again,
        // so a picked and a typed figure take the same path.
        if (RunGetFigureDialog(project, &picked) == DIALOG_OK && picked) SetControlText(1001, picked->GetName());
        return 1;
    }
    case kOK: {
        const std::string figureName = GetControlText(1001);
        // Without a project no figure can be found, and OK is refused.
        auto* named = project ? static_cast<Figure*>(project->figures.Find(figureName.c_str())) : nullptr;
        if (!named) {
            ShowMessage("No such Figure");
            FocusControl(1001);
            return 0;
        }
        // Works on copies, so a refusal in any later check leaves length and frame as they were.
        int32_t newLength = length, newFrame = frame;
        if (!ReadLengthAndFrame(1002, 1003, "Sequence length: bad value", "Current frame: bad value", &newLength,
                                &newFrame))
            return 0;
        // A taken name would put a second sequence of that name in the tree.
        if (!ReadName()) return 0;
        // From here nothing can refuse any more; the fields that the launcher reads are changed
        // together.
        AcceptNameAndFolder();
        figure = named;
        length = newLength;
        frame = newFrame;
        EndModalDialog(this, kOK);
        return 1;
    }
    case kReset:
        EditableScreenDialog::HandleEvent(event);
        showFields();
        return 1;
    default: return EditableScreenDialog::HandleEvent(event);
    }
}

SceneDialog::SceneDialog(Scene* s, NameTree* scenes)
    : EditableScreenDialog("EditScene", s, scenes, "Scene name already taken"), scene(s)
{
    if (scene) {
        // Loaded here and not only when the dialog opens: a responder gets the dialog without an
        // init event, and the values it leaves alone are applied as they stand.
        length = openingLength = scene->GetFrameCount();
        frame = openingFrame = scene->GetCurrentFrame();
    }
}

// Previews a frame on the live scene. In a scene of 30 frames, 30 and -1 are refused, and so is
// the present frame, which saves a needless redraw.
bool SceneDialog::SetCurrentFrame(int32_t to)
{
    if (to < 0 || to >= scene->GetFrameCount() || to == scene->GetCurrentFrame()) return false;
    scene->SetCurrentFrame(to);
    viewsNeedRedraw = true;
    return true;
}

// Returns the scene to the frame it had at opening. On OK this comes first and RunSceneDialog sets
// the accepted frame afterwards.
void SceneDialog::PutFrameBack()
{
    if (scene->GetCurrentFrame() == openingFrame) return;
    scene->SetCurrentFrame(openingFrame);
    viewsNeedRedraw = true;
}

int32_t SceneDialog::HandleEvent(WinEvent* event)
{
    if (!event || !scene) return 0;
    const int32_t answer = HandleSceneEvent(event);
    // Handlers only raise the flag and the views are drawn here, once per event, however many
    // steps moved the scene.
    if (viewsNeedRedraw && theFrame) theFrame->DrawGraphicsWindows(0);
    viewsNeedRedraw = false;
    return answer;
}

int32_t SceneDialog::HandleSceneEvent(WinEvent* event)
{
    auto showFrames = [this] {
        SetFrameText(kLengthField, scene->GetFrameCount());
        SetFrameText(kFrameField, scene->GetCurrentFrame());
        EnableControl(1091, scene->HasSounds());
    };
    switch (event->kind) {
    case WE_INIT_DIALOG:
        openingFrame = scene->GetCurrentFrame();
        openingLength = scene->GetFrameCount();
        focusedField = -1;
        EditableScreenDialog::HandleEvent(event);
        showFrames();
        return 0;
    case WE_CONTROL_FOCUS: focusedField = event->code; return 0;
    case WE_CONTROL_BLUR:
        // A frame typed into the field moves the scene when the field reports it.
        if (event->code == kFrameField) {
            int32_t typed = 0;
            if (ReadFrame(kFrameField, &typed)) SetCurrentFrame(typed);
        }
        // Clears the focus only for the field that lost it, so a focus event that arrived earlier
        // for another field is kept.
        if (focusedField == event->code) focusedField = -1;
        return 0;
    case WE_WHEEL: {
        if (focusedField != kFrameField || event->code == 0) return DefaultDialogEvent(event);
        // Only the sign of the wheel value counts: from frame 10, any positive value gives 11 and
        // any negative one 9. At either end the scene refuses the step and the text stays.
        const int32_t to = scene->GetCurrentFrame() + (event->code > 0 ? 1 : -1);
        if (SetCurrentFrame(to)) SetFrameText(kFrameField, to);
        return 1;
    }
    case WE_COMMAND: break;
    default: return EditableScreenDialog::HandleEvent(event);
    }
    switch (event->code) {
    case 1088:
    case 1089:
    case 1090:
    case 1091: {
        // Indexed by the control number less 1088, so the order must follow the case labels: 1090
        // gives index 2, the movie image size.
        static const int32_t kCommands[] = {CMD_SCENE_ENVIRONMENT, CMD_SCENE_LIGHTING, CMD_SCENE_MOVIE_IMAGE_SIZE,
                                            CMD_SCENE_SOUND_SETTINGS};
        if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, kCommands[event->code - 1088], 0);
        return 1;
    }
    case kFrameField: {
        int32_t typed = 0;
        if (ReadFrame(kFrameField, &typed)) SetCurrentFrame(typed);
        return 1;
    }
    case kOK: {
        if (!ReadName()) return 0;
        int32_t newLength = length, newFrame = frame;
        if (!ReadLengthAndFrame(kLengthField, kFrameField, "Scene length: bad value",
                                "Scene current frame: bad value", &newLength, &newFrame))
            return 0;
        // Comes after all the checks, so a refused OK leaves the previewed frame in view.
        PutFrameBack();
        AcceptNameAndFolder();
        length = newLength;
        frame = newFrame;
        EndModalDialog(this, kOK);
        return 1;
    }
    case kCancel:
        PutFrameBack();
        EndModalDialog(this, kCancel);
        return 1;
    case kReset:
        // Must precede showFrames, which reads the current frame from the scene.
        PutFrameBack();
        EditableScreenDialog::HandleEvent(event);
        showFrames();
        return 1;
    default: return EditableScreenDialog::HandleEvent(event);
    }
}

int RunSceneDialog(Project* project, Scene* scene, SceneDialogAnswer* answer)
{
    if (!scene) return DIALOG_CANCEL;
    const int32_t lengthBefore = scene->GetFrameCount();
    SceneDialog dialog(scene, project ? &project->scenes : nullptr);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    scene->SetFrameCount(std::max(dialog.length, 1));
    scene->SetCurrentFrame(std::clamp(dialog.frame, 0, std::max(scene->GetFrameCount() - 1, 0)));
    if (answer) {
        answer->name = dialog.newName;
        answer->folderChanged = dialog.folderChosen;
        answer->folder = dialog.chosenFolder;
        // The length is compared as the scene reports it after the change. A new current frame
        // alone does not count as a change.
        answer->changed = !dialog.newName.empty() || dialog.folderChosen || scene->GetFrameCount() != lengthBefore;
    }
    return result;
}
