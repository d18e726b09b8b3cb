#include "dialogs/SoundDialogs.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoSound.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/UndoList.h"

#include <algorithm>
#include <memory>

namespace {

// The commands that tell the frame window and the current editor that the
// project changed.
void AnnounceChange()
{
    if (!OS() || !OS()->utils || !theFrame) return;
    OS()->utils->SendCommandTo(theFrame, 10999, 0);
    OS()->utils->SendCommandTo(theFrame, 152, 0);
}

void RedrawSoundWindow()
{
    if (theFrame) theFrame->InvalidateSoundWindow();
}

} // namespace

// ---- Phoneme track ----

EditAddPhonemeTrack::EditAddPhonemeTrack(Project* project, Scene* scene, Element* element)
    : BaseDialog("EDITADDPHONEMETRACK"), project(project), scene(scene), openingElement(element), element(element)
{
    SetPositionGroup(theDialogPositions.general);
    if (!scene) return;
    // Figure elements first, then object elements; the root never counts.
    for (int32_t kind : {ELEMENT_FIGURE, ELEMENT_OBJECT}) {
        const int32_t count = Element::CountKindInTree(scene->root, kind);
        if (count <= 0) continue;
        std::vector<Element*> found(static_cast<size_t>(count));
        int32_t collected = 0;
        Element::CollectKindInTree(scene->root, found.data(), &collected, count, kind);
        found.resize(static_cast<size_t>(std::clamp(collected, 0, count)));
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    if (std::find(candidates.begin(), candidates.end(), element) == candidates.end()) this->element = nullptr;
    openingElement = this->element;
}

void EditAddPhonemeTrack::FillElementCombo()
{
    ResetComboBox(1054);
    for (Element* e : candidates) AddComboString(1054, e->GetName());
    openingRow = row = openingElement ? FindComboString(1054, openingElement->GetName()) : -1;
}

void EditAddPhonemeTrack::Refresh() const
{
    SetComboSelection(1054, row);
    const bool hasTrack = element && element->hasPhonemeTrack;
    EnableControl(1088, element && !hasTrack);
    EnableControl(1089, element && hasTrack);
}

void EditAddPhonemeTrack::AddTrack()
{
    if (!element || element->hasPhonemeTrack) return;
    element->hasPhonemeTrack = true;
    scene->AddPhonemeTrack(element);
    if (UndoList* list = scene->RecordingList()) {
        auto record = std::make_unique<UndoAddPhonemeTrack>(scene, element, element->phonemes.First(), true);
        list->Begin("add phoneme track");
        list->Add(std::move(record));
        list->End();
        AnnounceChange();
    }
    scene->UpdateSoundWindow();
    scene->RebuildTrackRows();
    Refresh();
    RedrawSoundWindow();
}

void EditAddPhonemeTrack::DeleteTrack()
{
    if (!element || !element->hasPhonemeTrack) return;
    if (AskOKCancel2("Are you sure you want to delete lip sync track for", element->GetName()) != 1) return;
    auto record = std::make_unique<UndoAddPhonemeTrack>(scene, element, element->phonemes.First(), false);
    element->hasPhonemeTrack = false;
    // The keys the references made go with them, as when the step is redone.
    for (PhonemeRef* r = element->phonemes.First(); r; r = r->Next()) element->ClearPhonemeRefKeys(r);
    element->phonemes.Clear();
    scene->RemovePhonemeTrack(element->GetName());
    if (UndoList* list = scene->RecordingList()) {
        list->Begin("delete phoneme track");
        list->Add(std::move(record));
        list->End();
        AnnounceChange();
    }
    scene->UpdateSoundWindow();
    scene->RebuildTrackRows();
    Refresh();
    RedrawSoundWindow();
}

int32_t EditAddPhonemeTrack::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FillElementCombo();
        Refresh();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_SELECTION_CHANGED:
        if (event->code != 1054) break;
        row = GetComboSelection(1054);
        {
            std::string name;
            element = GetComboItemText(1054, row, &name) ? scene->FindElement(name.c_str()) : nullptr;
        }
        Refresh();
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case 1088:
            AddTrack();
            return 0;
        case 1089:
            DeleteTrack();
            return 0;
        case kOK:
            if (!element) {
                ShowMessage("Please select a sound");
                return 1;
            }
            EndModalDialog(this, kOK);
            return 1;
        case kCancel:
        case kReset:
            // The tracks added or deleted meanwhile stay, each with its step.
            row = openingRow;
            element = openingElement;
            if (event->code == kCancel) EndModalDialog(this, kCancel);
            else Refresh();
            RedrawSoundWindow();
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

int RunEditAddPhonemeTrackDialog(Project* project, Scene* scene, Element* element)
{
    if (!scene) return DIALOG_CANCEL;
    EditAddPhonemeTrack dialog(project, scene, element);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) RedrawSoundWindow();
    return result;
}
