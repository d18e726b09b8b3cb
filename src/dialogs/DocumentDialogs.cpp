#include "dialogs/DocumentDialogs.h"

#include "anim/scene/Scene.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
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

namespace {

const char* const kNewFolderRow = " --- new ---";

int RunDocumentDialog(const char* templateName, EditableScreen* document, std::string* name, std::string* folder)
{
    const bool figure = std::string(templateName) == "EditFigure";
    const bool plain = figure || std::string(templateName) == "EditObject";
    if (!HasDialogResponder() && document && plain) {
        NameTree* documents = CurrentProject ? (figure ? &CurrentProject->figures : &CurrentProject->objects) : nullptr;
        EditableScreenDialog dialog(templateName, document, documents,
                                    figure ? "Figure name already taken" : "Object name already taken");
        const int result = RunDialog(&dialog, plat::GetForegroundWindow());
        if (result != DIALOG_OK) return result;
        if (name) *name = dialog.newName;
        if (folder) *folder = dialog.chosenFolder;
        return result;
    }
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

void EditableScreenDialog::FillFolderCombo()
{
    ResetComboBox(1054);
    int32_t count = 0;
    const std::vector<std::string> folders =
        CollectFolderNames(documents ? static_cast<EditableScreen*>(documents->first) : nullptr, &count);
    for (const std::string& f : folders) AddComboString(1054, f.c_str());
    AddComboString(1054, "");
    AddComboString(1054, kNewFolderRow);
    newRow = FindComboString(1054, kNewFolderRow);
    const int row = *document->GetFolder() ? FindComboString(1054, document->GetFolder()) : -1;
    initialRow = row < 0 ? FindComboString(1054, "") : row;
    if (initialRow < 0) initialRow = 0;
}

bool EditableScreenDialog::ReadFolderSelection(std::string* folder)
{
    int row = GetComboSelection(1054);
    if (row < 0) row = 0;
    if (row == initialRow) return false;
    std::string text;
    GetComboItemText(1054, row, &text);
    *folder = text;
    return true;
}

bool EditableScreenDialog::ReadLengthAndFrame(int lengthControl, int frameControl, const char* badLength,
                                              const char* badFrame, int32_t* length, int32_t* frame) const
{
    if (ReadIntegerInRange(lengthControl, length, 1, 99999) < 0) {
        ShowMessage(badLength);
        return false;
    }
    if (ReadIntegerInRange(frameControl, frame, 0, *length) < 0) {
        ShowMessage(badFrame);
        return false;
    }
    return true;
}

int32_t EditableScreenDialog::HandleEvent(WinEvent* event)
{
    if (!event || !document) return 0;
    auto show = [this] {
        SetComboSelection(1054, initialRow);
        SetControlText(1133, document->GetName());
    };
    if (event->kind == WE_INIT_DIALOG) {
        FillFolderCombo();
        FocusControl(1133);
        show();
        return 0;
    }
    if (event->kind == WE_PAINT) return 0;
    if (event->kind == WE_SELECTION_CHANGED && event->code == 1054 && GetComboSelection(1054) == newRow) {
        std::string typed;
        if (RunNameDialog("Folder Name?", typed) == DIALOG_OK) {
            const std::string name = TrimString(typed.c_str());
            int row = name.empty() ? 0 : FindComboString(1054, name.c_str());
            if (row < 0) {
                row = AddComboString(1054, typed.c_str());
                newRow = FindComboString(1054, kNewFolderRow);
                const int initial = *document->GetFolder() ? FindComboString(1054, document->GetFolder()) : -1;
                initialRow = initial < 0 ? FindComboString(1054, "") : initial;
            }
            SetComboSelection(1054, row);
        } else {
            SetComboSelection(1054, initialRow);
        }
        return 0;
    }
    if (event->kind != WE_COMMAND) return DefaultDialogEvent(event);
    switch (event->code) {
    case kOK: {
        std::string folder;
        const bool folderChosen = ReadFolderSelection(&folder);
        const std::string typed = GetControlText(1133);
        const NamedItem* holder = documents ? documents->Find(typed.c_str()) : nullptr;
        if (holder && holder != document) {
            ShowMessage(takenMessage);
            return 0;
        }
        chosenFolder = folderChosen ? folder : std::string();
        newName = typed != document->GetName() ? typed : std::string();
        EndModalDialog(this, kOK);
        return 1;
    }
    case kCancel: EndModalDialog(this, kCancel); return 1;
    case kReset: show(); return 1;
    default: return DefaultDialogEvent(event);
    }
}

int RunObjectDialog(EditableScreen* object, std::string* name, std::string* folder)
{
    return RunDocumentDialog("EditObject", object, name, folder);
}

int RunFigureDialog(EditableScreen* figure, std::string* name, std::string* folder)
{
    return RunDocumentDialog("EditFigure", figure, name, folder);
}

int RunSequenceDialog(EditableScreen* sequence, std::string* name, std::string* folder)
{
    return RunSequenceDialog(CurrentProject, sequence, name, folder);
}

int RunSequenceDialog(Project* project, EditableScreen* document, std::string* name, std::string* folder)
{
    auto* sequence = dynamic_cast<Sequence*>(document);
    // A test's responder plays the user with the plain subject.
    if (HasDialogResponder() || !sequence) return RunDocumentDialog("EditSequence", document, name, folder);
    SequenceDialog dialog(project, sequence);
    const int result = RunDialog(&dialog, plat::GetForegroundWindow());
    if (result != DIALOG_OK) return result;
    if (name) *name = dialog.newName;
    if (folder) *folder = dialog.chosenFolder;
    if (dialog.figure != sequence->figure) {
        sequence->figureName = dialog.figure->GetName();
        sequence->SetFigure(dialog.figure);
    }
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
    auto showFields = [this] {
        SetControlText(1001, sequence->figure ? sequence->figure->GetName() : "");
        SetIntText(1002, sequence->frameCount);
        SetIntText(1003, sequence->currentFrame);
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
        if (RunGetFigureDialog(project, &picked) == DIALOG_OK && picked) SetControlText(1001, picked->GetName());
        return 1;
    }
    case kOK: {
        std::string folder;
        const bool chosen = ReadFolderSelection(&folder);
        const std::string figureName = GetControlText(1001);
        auto* named = project ? static_cast<Figure*>(project->figures.Find(figureName.c_str())) : nullptr;
        if (!named) {
            ShowMessage("No such Figure");
            return 0;
        }
        int32_t newLength = length, newFrame = frame;
        if (!ReadLengthAndFrame(1002, 1003, "Sequence length: bad value", "Current frame: bad value", &newLength,
                                &newFrame))
            return 0;
        // The name is not checked against the other sequences: the caller's
        // rename refuses a taken one.
        const std::string typed = GetControlText(1133);
        chosenFolder = chosen ? folder : std::string();
        newName = typed != document->GetName() ? typed : std::string();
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
        length = scene->GetFrameCount();
        frame = scene->GetCurrentFrame();
    }
}

int32_t SceneDialog::HandleEvent(WinEvent* event)
{
    if (!event || !scene) return 0;
    auto showFrames = [this] {
        SetIntText(1001, scene->GetFrameCount());
        SetIntText(1002, scene->GetCurrentFrame());
        EnableControl(1091, scene->HasSounds());
    };
    if (event->kind == WE_INIT_DIALOG) {
        EditableScreenDialog::HandleEvent(event);
        showFrames();
        return 0;
    }
    if (event->kind != WE_COMMAND) return EditableScreenDialog::HandleEvent(event);
    switch (event->code) {
    case 1088:
    case 1089:
    case 1090:
    case 1091: {
        static const int32_t kCommands[] = {901, 903, 902, 904};
        if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, kCommands[event->code - 1088], 0);
        return 1;
    }
    case kOK: {
        std::string folder;
        const bool chosen = ReadFolderSelection(&folder);
        const std::string typed = GetControlText(1133);
        const NamedItem* holder = documents ? documents->Find(typed.c_str()) : nullptr;
        if (holder && holder != document) {
            ShowMessage(takenMessage);
            return 0;
        }
        int32_t newLength = length, newFrame = frame;
        if (!ReadLengthAndFrame(1001, 1002, "Scene length: bad value", "Scene current frame: bad value", &newLength,
                                &newFrame))
            return 0;
        folderChosen = chosen;
        chosenFolder = chosen ? folder : std::string();
        newName = typed != document->GetName() ? typed : std::string();
        length = newLength;
        frame = newFrame;
        EndModalDialog(this, kOK);
        return 1;
    }
    case kReset:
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
        answer->changed = !dialog.newName.empty() || dialog.folderChosen || scene->GetFrameCount() != lengthBefore;
    }
    return result;
}
