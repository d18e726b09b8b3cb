/*
 * Edits the sound references and phonemes of a scene through three modal dialogs, which the sound
 * window reaches through an installed adapter. The sound reference dialog binds the live reference
 * to each sound tried, so that the scene can test it for overlaps, and has to bind it back if the
 * user gives up. The phoneme track dialog adds and deletes tracks at once, recording an undo step
 * where the scene has a recording list. The phoneme dialog touches only its own held values, and
 * its launcher applies them after OK. In each dialog an opening state is kept beside the current
 * one for Cancel and Reset.
 */
#include "dialogs/SoundDialogs.h"

#include "anim/scene/Element.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoSound.h"
#include "anim/sound/SoundList.h"
#include "anim/sound/SoundObject.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "app/SoundWindow.h"
#include "dialogs/DialogLauncher.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Strings.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The commands that tell the frame window and the current editor that the
// project changed.
void AnnounceChange()
{
    if (!OS() || !OS()->utils || !theFrame) return;
    OS()->utils->SendCommandTo(theFrame, CMD_REFRESH, 0);
    OS()->utils->SendCommandTo(theFrame, CMD_DOCUMENT_CHANGED, 0);
}

void RedrawSoundWindow()
{
    if (theFrame) theFrame->InvalidateSoundWindow();
}

SoundObject* ProjectSoundNamed(Project* project, const std::string& name)
{
    // The cast gives null for a list item of another type, so callers treat it like a name that
    // isn't found.
    return project ? dynamic_cast<SoundObject*>(project->sounds.Find(name.c_str())) : nullptr;
}

} // namespace

// ---- Sound reference ----

EditSoundRefDialog::EditSoundRefDialog(Project* project, SoundEl* reference, Scene* scene)
    : BaseDialog("EDITSOUNDREF"), project(project), reference(reference), scene(scene)
{
    SetPositionGroup(theDialogPositions.general);
    openingSound = chosenSound = reference ? reference->sound : nullptr;
    if (reference) openingSoundName = reference->soundName;
}

// The row is looked up by the reference's sound name and not by its bound sound, so a reference
// that is still unbound can show its choice. A name missing from the list gives a negative row,
// which Read refuses. The reference must not be null; the launcher turns that case away before the
// dialog exists.
void EditSoundRefDialog::FillSoundCombo()
{
    ResetComboBox(1054);
    if (project)
        for (NamedItem* item = project->sounds.first; item; item = item->next) AddComboString(1054, item->GetName());
    openingRow = row = FindComboString(1054, reference->soundName.c_str());
    SetComboSelection(1054, row);
}

void EditSoundRefDialog::FillInformation() const
{
    // Both end frames count: 10 to 19 is 10 frames.
    const int32_t frames = reference->endFrame - reference->startFrame + 1;
    SetFrameText(1080, frames);
    SetIntText(1081, frames);
    // An unbound reference shows a rate of 0 without being asked for one.
    SetIntText(1082, reference->sound ? reference->GetSampleRate() : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%d bit %s", static_cast<int>(reference->GetBitsPerSample()),
                  reference->GetChannels() == 2 ? "stereo" : "mono");
    SetControlText(1083, text);
}

// Shows the opening row, not the current one, so a caller must have the opening sound bound again
// first, as Reset does.
void EditSoundRefDialog::FillAll() const
{
    FillInformation();
    SetControlText(1000, reference->GetName());
    SetComboSelection(1054, openingRow);
    SetIntText(1002, reference->startFrame);
}

void EditSoundRefDialog::Bind(SoundObject* sound)
{
    reference->SetSound(sound);
    // Unbound, the reference keeps naming the sound it named at opening (one
    // not loaded yet binds when it arrives).
    if (!sound) reference->SetSoundName(openingSoundName.c_str());
}

void EditSoundRefDialog::RestoreOpeningSound()
{
    // The name is compared as well as the pointer, because two unbound states can differ in name
    // alone. When both match, the reference is left untouched.
    if (reference->sound != openingSound || reference->soundName != openingSoundName) Bind(openingSound);
}

// Tries a row by binding the live reference to its sound, since the overlap test needs the
// reference as it would become. On an overlap the earlier sound is bound again and the combo goes
// back to row, which still holds the last accepted choice. So row and chosenSound change together,
// and only after acceptance.
void EditSoundRefDialog::ChooseRow(int32_t newRow)
{
    // Going back to the opening row needs no lookup and no overlap test. It also works when the
    // opening sound is not bound, where a search by name could find nothing.
    if (newRow == openingRow) {
        RestoreOpeningSound();
        chosenSound = openingSound;
        row = newRow;
    } else {
        std::string name;
        SoundObject* sound = GetComboItemText(1054, newRow, &name) ? ProjectSoundNamed(project, name) : nullptr;
        if (sound) {
            SoundObject* before = chosenSound;
            reference->SetSound(sound);
            if (SoundEl* other = scene ? scene->FindOverlappingSoundRef(reference) : nullptr) {
                ShowMessagef("New selection \"%s\" overlaps sound \"%s\" in frame %d", sound->GetName(),
                             other->GetName(), static_cast<int>(other->startFrame));
                Bind(before);
                SetComboSelection(1054, row);
            } else {
                chosenSound = sound;
                row = newRow;
            }
        } else {
            // No project sound goes by the row's text: the selection returns to the last accepted
            // row and the binding stays.
            SetComboSelection(1054, row);
        }
    }
    FillInformation();
}

// Takes a newly loaded sound through the same trial as a chosen row: bind, test for overlaps, then
// accept or bind the previous sound again. A refused sound keeps its row in the combo, so the user
// may still pick it after changing something else.
void EditSoundRefDialog::LoadSound()
{
    SoundObject* sound = scene ? scene->LoadSoundFile(nullptr) : nullptr;
    if (!sound) return;
    const int32_t previousRow = row;
    SoundObject* previousSound = chosenSound;
    // The sorted list may move the rows: the row at opening is looked up again.
    int32_t added = FindComboString(1054, sound->GetName());
    // Added only when missing, so loading a sound that is already listed makes no second row.
    if (added < 0) added = AddComboString(1054, sound->GetName());
    openingRow = openingSound ? FindComboString(1054, openingSound->GetName()) : -1;
    const std::string previousName = previousSound ? previousSound->GetName() : "";
    reference->SetSound(sound);
    if (SoundEl* other = scene->FindOverlappingSoundRef(reference)) {
        ShowMessagef("New sound \"%s\" overlaps sound starting in frame %d", sound->GetName(),
                     static_cast<int>(other->startFrame));
        Bind(previousSound);
        chosenSound = previousSound;
        // The previous sound is looked up again by name, because the row added above may have
        // moved it.
        row = previousSound ? FindComboString(1054, previousName.c_str()) : previousRow;
    } else {
        chosenSound = sound;
        row = added;
    }
    SetComboSelection(1054, row);
    FillInformation();
}

// Checks the name, then the start frame, then the sound, and stops at the first refusal with the
// focus on the field at fault. What it accepts goes into newName and startFrame, not into the
// reference; the launcher copies them over after OK.
bool EditSoundRefDialog::Read()
{
    const std::string typed = TrimString(GetControlText(1000).c_str());
    if (typed.empty()) {
        ShowMessage("Bad name");
        FocusControl(1000);
        return false;
    }
    // The reference's own name is in the scene's list too, so an unchanged name skips the search,
    // which would otherwise find the reference itself.
    if (typed != reference->GetName() && scene && scene->soundList.Find(typed.c_str())) {
        ShowMessage("Name exists");
        FocusControl(1000);
        return false;
    }
    newName = typed;
    changes = true;
    int32_t first = 0, last = 0;
    // Without a scene to give the range, the start may move only between 0 and its present frame.
    if (scene) scene->GetSoundRefRange(reference, &first, &last);
    else last = reference->startFrame;
    // The upper limit is kept from falling below the lower one: a range of 20 to 12 is read as 20
    // to 20, which leaves one valid frame.
    if (ReadIntegerInRange(1002, &startFrame, first, std::max(first, last)) < 0) {
        ShowMessage("Bad number");
        SetIntText(1002, startFrame);
        FocusControl(1002);
        return false;
    }
    if (row < 0) {
        ShowMessage("Please select a sound");
        // The user goes on where the choice is missing.
        FocusControl(1054);
        return false;
    }
    return true;
}

int32_t EditSoundRefDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        newName.clear();
        startFrame = 0;
        changes = deleteRequested = false;
        FillSoundCombo();
        FillAll();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_SELECTION_CHANGED:
        if (event->code != 1054) break;
        ChooseRow(GetComboSelection(1054));
        return 0;
    case WE_COMMAND:
        switch (event->code) {
        case 1088:
            LoadSound();
            return 0;
        case 1089:
            if (AskOKCancel2("Are you sure you want to delete sound", reference->GetName()) == 1) {
                // The reference is only marked here. The dialog closes with this button's own
                // code, and the launcher reports the request to its caller, who does the deleting.
                deleteRequested = true;
                EndModalDialog(this, 1089);
            }
            return 1;
        case kOK:
            if (Read()) EndModalDialog(this, kOK);
            return 1;
        case kCancel:
            // The trial bindings were made on the live reference, so closing alone would leave the
            // last sound tried in place.
            RestoreOpeningSound();
            chosenSound = openingSound;
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            RestoreOpeningSound();
            chosenSound = openingSound;
            // Set before FillAll, which selects the opening row in the combo: row and the visible
            // selection have to agree.
            row = openingRow;
            FillAll();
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

// Runs the dialog and applies an accepted result. A delete request answers DIALOG_OK with
// *deleteRequested set, so callers must look at the flag before they treat OK as an edit. A null
// reference answers Cancel with the flag cleared.
int RunEditSoundRefDialog(Project* project, SoundEl* reference, Scene* scene, bool* deleteRequested)
{
    if (deleteRequested) *deleteRequested = false;
    if (!reference) return DIALOG_CANCEL;
    EditSoundRefDialog dialog(project, reference, scene);
    const int result = LaunchDialog(dialog);
    if (dialog.deleteRequested) {
        if (deleteRequested) *deleteRequested = true;
        return DIALOG_OK;
    }
    if (result != DIALOG_OK) {
        // Closed any other way (the title bar's box too): bound as it was.
        dialog.RestoreOpeningSound();
        return result;
    }
    if (dialog.changes) {
        reference->SetName(dialog.newName.c_str());
        // The shift is taken before the start changes, so that both ends move alike: a reference
        // at 10 to 19 given start 15 becomes 15 to 24.
        const int32_t shift = dialog.startFrame - reference->startFrame;
        reference->startFrame += shift;
        reference->endFrame += shift;
    }
    // Binding again from the new start makes the end follow the sound's length.
    if (dialog.chosenSound) reference->SetSound(dialog.chosenSound);
    // The project's format and the scene's bindings are brought up to date only after the
    // reference has its final sound and frames.
    if (project) project->UpdateSoundSpec();
    if (scene) {
        scene->BindSoundsAndLipSync(project);
        scene->soundtrackDirty = true;
    }
    return result;
}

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
        // The tree is walked twice, first to count and then to fill an array of that size. The
        // clamp below cuts the array to what was really collected.
        std::vector<Element*> found(static_cast<size_t>(count));
        int32_t collected = 0;
        Element::CollectKindInTree(scene->root, found.data(), &collected, count, kind);
        found.resize(static_cast<size_t>(std::clamp(collected, 0, count)));
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    // An element that is neither figure nor object, or not in this scene's tree, counts as none
    // chosen. The parameter hides the member of the same name, hence this->.
    if (std::find(candidates.begin(), candidates.end(), element) == candidates.end()) this->element = nullptr;
    openingElement = this->element;
}

void EditAddPhonemeTrack::FillElementCombo()
{
    ResetComboBox(1054);
    for (Element* e : candidates) AddComboString(1054, e->GetName());
    // A row of -1 leaves the combo without a selection.
    openingRow = row = openingElement ? FindComboString(1054, openingElement->GetName()) : -1;
}

// Adding and deleting exclude each other: button 1088 works for an element without a track, 1089
// for one with a track, and neither when no element is chosen.
void EditAddPhonemeTrack::Refresh() const
{
    SetComboSelection(1054, row);
    const bool hasTrack = element && element->hasPhonemeTrack;
    EnableControl(1088, element && !hasTrack);
    EnableControl(1089, element && hasTrack);
}

// Acts on the scene at once, not at OK. The step is recorded only when the scene has a recording
// list, and only then are the frame window and editor told of a change. The sound window and track
// rows are brought up to date in either case.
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
    // Made before anything is removed, because it is given the element's first phoneme reference,
    // and the list is empty further down. The last argument tells a deletion (false) from an
    // addition (true).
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
            // The combo holds names only, so the element is found again through the scene. With no
            // row selected it becomes null, and Refresh then disables both buttons.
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
            // OK changes nothing more in the scene, but it still insists on a chosen element.
            if (!element) {
                ShowMessage("Please select a sound");
                FocusControl(1054);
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

// The buttons have done all the work by the time this returns, so the result says only how the
// dialog was closed. Cancel doesn't mean that no track was added or deleted.
int RunEditAddPhonemeTrackDialog(Project* project, Scene* scene, Element* element)
{
    if (!scene) return DIALOG_CANCEL;
    EditAddPhonemeTrack dialog(project, scene, element);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) RedrawSoundWindow();
    return result;
}

// ---- Phoneme ----

namespace {

// Names of one character are listed with a blank before them, so that they
// stand apart from the blank row.
std::string MorphRowText(const std::string& name) { return name.size() <= 1 ? " " + name : name; }

} // namespace

EditPhonemeTrack::EditPhonemeTrack(Project* project, Scene* scene, Element* element, PhonemeRef* reference,
                                   int32_t frame)
    : BaseDialog("EDITPHONEMETRACK"), project(project), scene(scene), element(element), reference(reference)
{
    SetPositionGroup(theDialogPositions.general);
    if (reference) {
        // Only the opening values are set in either branch; Restore then copies them to the
        // current ones. The row is not known until FillMorphCombo has built the list.
        name.opening = reference->GetName();
        this->frame.opening = reference->frame;
        length.opening = reference->length;
        lead.opening = reference->lead;
        tail.opening = reference->tail;
        value.opening = reference->value;
        endValue.opening = reference->endValue;
    } else {
        this->frame.opening = frame;
        // A new phoneme has length 0 until a morph target is chosen, which makes it 1.
        length.opening = 0;
        lead.opening = tail.opening = 2;
        value.opening = endValue.opening = 1.0f;
    }
    Restore();
}

// Resets each held value but leaves the controls alone: Reset has to call Fill afterwards, while
// Cancel just closes.
void EditPhonemeTrack::Restore()
{
    name.current = name.opening;
    frame.current = frame.opening;
    row.current = row.opening;
    length.current = length.opening;
    lead.current = lead.opening;
    tail.current = tail.opening;
    value.current = value.opening;
    endValue.current = endValue.opening;
}

void EditPhonemeTrack::FillMorphCombo()
{
    ResetComboBox(1055);
    // Row 0 stands for no phoneme, and the code below tests for a row of at least 1 to know that a
    // morph target is chosen.
    AddComboString(1055, " ");
    if (element)
        for (const std::string& morph : element->GetMorphTargetNames()) AddComboString(1055, MorphRowText(morph).c_str());
    int32_t found = name.opening.empty() ? 0 : FindComboString(1055, MorphRowText(name.opening).c_str());
    // A phoneme whose morph target is gone keeps its name as a row of its own.
    if (found < 0) found = AddComboString(1055, MorphRowText(name.opening).c_str());
    // If even adding the row failed, the blank row is used, so the row is never negative.
    row.opening = row.current = std::max(found, 0);
}

// Shows the current values. The five number fields are usable only when the element has a track
// and a morph target is chosen; otherwise they are emptied and disabled, and the function stops
// before writing numbers into them.
void EditPhonemeTrack::Fill() const
{
    SetControlText(1000, element ? element->GetName() : "");
    EnableControl(1000, false);
    SetFrameText(1001, frame.current);
    const bool track = element && element->hasPhonemeTrack;
    EnableControl(1055, track);
    SetComboSelection(1055, track ? row.current : 0);
    const bool named = track && row.current >= 1;
    for (int id : {1002, 1003, 1004, 1005, 1006}) {
        EnableControl(id, named);
        if (!named) SetControlText(id, "");
    }
    if (!named) return;
    SetIntText(1002, length.current);
    SetIntText(1004, lead.current);
    SetIntText(1005, tail.current);
    SetFloatText(1003, 3, 0, value.current);
    SetFloatText(1006, 3, 0, endValue.current);
}

// Reads the fields one by one into the current values, stopping at the first bad one. Fields read
// before a refusal keep their new values, which does no harm to the scene, as the launcher uses
// them only after OK.
bool EditPhonemeTrack::Read()
{
    // With the blank row chosen the number fields are empty and would all be refused. Nothing
    // needs reading, since an empty name makes the launcher remove the phoneme or create none.
    if (row.current < 1) return true;
    auto refuse = [this](int control, const char* message) {
        ShowMessage(message);
        FocusControl(control);
        return false;
    };
    int32_t number = 0;
    if (!ReadFrame(1001, &number)) return refuse(1001, "frame: bad number");
    frame.current = number;
    if (ReadInteger(1002, &number) != 0) return refuse(1002, "length: bad number");
    // Length, lead and tail are raised to at least 1 without a message: a typed 0 or -3 becomes 1.
    length.current = std::max(number, 1);
    double real = 0.0;
    if (ReadDouble(1003, &real) != 0) return refuse(1003, "value: bad number");
    value.current = static_cast<float>(real);
    if (ReadDouble(1006, &real) != 0) return refuse(1006, "end value: bad number");
    endValue.current = static_cast<float>(real);
    if (ReadInteger(1004, &number) != 0) return refuse(1004, "lead: bad number");
    lead.current = std::max(number, 1);
    if (ReadInteger(1005, &number) != 0) return refuse(1005, "tail: bad number");
    tail.current = std::max(number, 1);
    return true;
}

int32_t EditPhonemeTrack::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FillMorphCombo();
        Fill();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_SELECTION_CHANGED: {
        if (event->code != 1055) break;
        const int32_t chosen = GetComboSelection(1055);
        std::string text;
        if (chosen < 0 || !GetComboItemText(1055, chosen, &text)) return 0;
        // Takes off the blank that MorphRowText put before a short name: " A" gives "A" again. The
        // blank row ends up empty.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        // Leaving the blank row starts the phoneme at one frame, also for an existing one that was
        // set to blank in between.
        if (row.current == 0 && chosen >= 1) length.current = 1;
        name.current = chosen >= 1 ? text : "";
        row.current = chosen;
        Fill();
        return 0;
    }
    case WE_COMMAND:
        switch (event->code) {
        case 1088:
            if (!reference) return 0;
            if (AskOKCancel2("Are you sure you want to delete phoneme", reference->GetName()) == 1) {
                // Deleting is an OK with an empty name. Read is passed over, so a bad number in a
                // field can't block it.
                row.current = 0;
                name.current.clear();
                EndModalDialog(this, kOK);
                RedrawSoundWindow();
            }
            return 1;
        case kOK:
            if (Read()) EndModalDialog(this, kOK);
            return 1;
        case kCancel:
        case kReset:
            Restore();
            if (event->code == kCancel) EndModalDialog(this, kCancel);
            else Fill();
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

// Applies the accepted values to the element's phoneme list. An empty name deletes the existing
// reference and sets *reference to null; otherwise the existing one is changed in place, or a new
// one made, and *reference points to it. With neither a name nor an existing reference the list
// stays as it was.
int RunEditPhonemeTrackDialog(Project* project, Scene* scene, Element* element, PhonemeRef** reference,
                              int32_t frame)
{
    if (!element || !reference) return DIALOG_CANCEL;
    PhonemeRef* existing = *reference;
    EditPhonemeTrack dialog(project, scene, element, existing, frame);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    const std::string& name = dialog.name.current;
    if (existing) {
        // The keys go over the whole span the reference made them on, lead
        // and tail included.
        element->ClearPhonemeRefKeys(existing);
        // Taken out while its old frame still stands, and put back by InsertSorted once the new
        // frame is set. Changing the frame of a listed reference would break the order.
        element->phonemes.Unlink(existing);
        if (name.empty()) {
            delete existing;
            *reference = nullptr;
        }
    }
    PhonemeRef* edited = nullptr;
    if (!name.empty()) {
        edited = existing ? existing : new PhonemeRef(name.c_str(), dialog.frame.current, dialog.length.current);
        if (name != edited->GetName()) edited->SetName(name.c_str());
        edited->frame = dialog.frame.current;
        edited->length = std::max(dialog.length.current, 1);
        edited->value = dialog.value.current;
        edited->endValue = dialog.endValue.current;
        edited->lead = dialog.lead.current;
        edited->tail = dialog.tail.current;
        // Back in start-frame order, the frame may have moved.
        element->phonemes.InsertSorted(edited);
        edited->BindElement(element);
        *reference = edited;
    }
    // Comes last, when the list holds its final references, so that the keys are made from the new
    // values.
    if (scene) scene->RebuildLipSyncKeys();
    RedrawSoundWindow();
    return result;
}

// ---- The sound window's dialogs ----

namespace {

// Connects the sound window to the dialogs above, taking the project from the scene, or null
// without one.
class ProgramSoundWindowDialogs : public SoundWindowDialogs {
public:
    int32_t EditSoundRef(Scene* scene, SoundEl* reference, bool* remove) override
    {
        return RunEditSoundRefDialog(scene ? scene->project : nullptr, reference, scene, remove);
    }
    int32_t EditPhonemeTrack(Scene* scene, Element* element, int32_t frame) override
    {
        // A phoneme found at the frame is edited; null opens the dialog for a new one starting
        // there. The launcher's change to this local pointer is dropped on return.
        PhonemeRef* reference = element ? element->FindPhonemeRefAt(frame) : nullptr;
        return RunEditPhonemeTrackDialog(scene ? scene->project : nullptr, scene, element, &reference, frame);
    }
};

} // namespace

void InstallSoundDialogs()
{
    // Static, because Install is given its address and the object must outlive this call.
    static ProgramSoundWindowDialogs dialogs;
    theSoundWindowDialogs.Install(&dialogs);
}
