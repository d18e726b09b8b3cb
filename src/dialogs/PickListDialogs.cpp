/*
 * Shows a list of names and turns the picked row back into a modifier kind, object, figure or
 * sequence. Each constructor fills names in the source's order, and the shared HandleEvent shows
 * them and sets chosen on OK. That index then leads to the item, through the items vector for
 * project documents or the registry's entries for modifier kinds. The Run functions launch the
 * dialog and pass the pick to the caller only when the result is OK.
 */
#include "dialogs/PickListDialogs.h"

#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"
#include "model/Modifier.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"

#include <string>

namespace {

constexpr int kList = 1021;

// The documents of one project list in their list order, with their names.
template <class T>
void ListDocuments(Project* project, NameTree Project::*list, std::vector<std::string>& names, std::vector<T*>& items)
{
    if (!project) return;
    // Items of another type are skipped. A name and its item are pushed together, so one index
    // serves both vectors.
    for (NamedItem* item = (project->*list).first; item; item = item->next)
        if (auto* document = dynamic_cast<T*>(item)) {
            names.push_back(document->GetName());
            items.push_back(document);
        }
}

template <class T>
T* ItemAt(const std::vector<T*>& items, int index)
{
    // The starting index of -1, left by Cancel, gives null here.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : nullptr;
}

// A responder answers under the template name with the subject; otherwise
// the dialog itself runs. *out receives the pick only on OK.
template <class Dialog, class Subject, class T>
int RunDocumentPick(const char* templateName, Project* project, T** out, T* Subject::*field)
{
    // Cleared before anything runs, so the caller's old pointer does not survive a cancelled or
    // refused dialog.
    if (out) *out = nullptr;
    T* picked = nullptr;
    int result = 0;
    if (HasDialogResponder()) {
        Subject subject;
        subject.project = project;
        result = LaunchDialog(templateName, &subject);
        // The subject's field is read whatever the result; the test for OK below decides whether
        // it is handed on.
        picked = subject.*field;
    } else {
        Dialog dialog(project);
        result = LaunchDialog(dialog);
        picked = dialog.Picked();
    }
    if (result == DIALOG_OK && out) *out = picked;
    return result;
}

} // namespace

// ---- The shared behaviour ----

PickListDialog::PickListDialog(const char* templateName) : BaseDialog(templateName)
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t PickListDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        FillChoiceList(kList, names);
        // A list of one has nothing to choose between: OK takes it.
        if (plat::Dialog* d = RunningDialog(); d && names.size() == 1) d->SetSelection(kList, 0);
        return 0;
    }
    if (IsCommand(event, kOK)) {
        std::string text;
        // With no row chosen OK does nothing and the dialog stays open.
        if (!ChosenRow(kList, &text)) return 0;
        EndModalDialog(this, kOK);
        // The list is sorted: the row is found again by its text.
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == text) {
                // With the names Box, Arm, Box, picking either Box row gives index 0.
                chosen = static_cast<int>(i);
                break;
            }
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    // Reset is answered as handled but changes nothing in these lists.
    if (IsCommand(event, kReset)) return 1;
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

// ---- Modifier kinds ----

GetModifierDialog::GetModifierDialog() : PickListDialog("GetModifier")
{
    // The names follow the registry's order, which lets chosen index the entries directly.
    for (const ModifierRegistry::Entry& entry : CurrentModifierRegistry().entries) names.push_back(entry.name);
}

int32_t GetModifierDialog::HandleEvent(WinEvent* event)
{
    const int32_t answer = PickListDialog::HandleEvent(event);
    const auto& entries = CurrentModifierRegistry().entries;
    // The base runs first because it sets chosen on OK. Until then chosen is -1 and kindId keeps
    // the caller's value. The registry must not be reordered while the dialog is open, since the
    // entries are looked up afresh here.
    if (chosen >= 0 && chosen < static_cast<int>(entries.size())) kindId = entries[chosen].id;
    return answer;
}

int RunGetModifierDialog(int32_t& kindId)
{
    GetModifierDialog dialog;
    dialog.kindId = kindId;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) kindId = dialog.kindId;
    return result;
}

// ---- Objects, figures and sequences of a project ----

GetObjectDialog::GetObjectDialog(Project* project) : PickListDialog("GetObject")
{
    ListDocuments(project, &Project::objects, names, items);
}

Object* GetObjectDialog::Picked() const { return ItemAt(items, chosen); }

GetFigureDialog::GetFigureDialog(Project* project) : PickListDialog("GetFigure")
{
    ListDocuments(project, &Project::figures, names, items);
}

Figure* GetFigureDialog::Picked() const { return ItemAt(items, chosen); }

GetSequenceDialog::GetSequenceDialog(Project* project) : PickListDialog("GetSequence")
{
    ListDocuments(project, &Project::sequences, names, items);
}

Sequence* GetSequenceDialog::Picked() const { return ItemAt(items, chosen); }

int RunGetObjectDialog(Project* project, Object** object)
{
    return RunDocumentPick<GetObjectDialog>("GetObject", project, object, &GetObjectSubject::object);
}

int RunGetFigureDialog(Project* project, Figure** figure)
{
    return RunDocumentPick<GetFigureDialog>("GetFigure", project, figure, &GetFigureSubject::figure);
}

int RunGetSequenceDialog(Project* project, Sequence** sequence)
{
    return RunDocumentPick<GetSequenceDialog>("GetSequence", project, sequence, &GetSequenceSubject::sequence);
}
