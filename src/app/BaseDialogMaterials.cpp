// The material combo box of BaseDialog, its editor button, and the
// owner-drawn swatch and frame.
#include "app/BaseDialog.h"

#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "app/MaterialPane.h"
#include "draw/Material.h"
#include "model/EditableScreen.h"
#include "model/GlobalData.h"
#include "model/Project.h"
#include "model/UndoMaterial.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"
#include "platform/Window.h"

#include <memory>

// Fills the material combo box, runs the material dialog on the chosen row, and draws the swatch
// and frame around controls. The combo offers global materials together with those of the document
// MaterialDocument names, and EditComboMaterial finds the material again by its row text, so
// filling and editing must agree on which list wins for a shared name. An accepted edit passes
// through the undo list, when one is open, and then through the project, which resolves its
// materials again and is marked modified.
Installed<OpenUndoListSource> theOpenUndoList;

UndoList* GetOpenUndoList() { return theOpenUndoList->OpenList(); }

namespace {

const char* const kMultipleRow = " -- multiple --";
const char* const kNewRow = " -- new --";

// The editor mode whose document owns local materials, else 0.
int32_t MaterialMode()
{
    // Without a project, or in any other editor, the answer is 0 and EditedDocument then yields no
    // document.
    const Project* p = CurrentProject;
    if (!p) return 0;
    return p->editorMode == EDITOR_OBJECT || p->editorMode == EDITOR_FIGURE ? p->editorMode : 0;
}

EditableScreen* EditedDocument()
{
    const Project* p = CurrentProject;
    const int32_t mode = MaterialMode();
    if (mode == EDITOR_OBJECT) return p->currentObject;
    if (mode == EDITOR_FIGURE) return p->currentFigure;
    return nullptr;
}

Material* GlobalMaterials() { return CurrentProject ? CurrentProject->globalMaterials : nullptr; }

// The dialog's window, also below the current dialog, and the control in it.
plat::Window* ControlOf(const BaseDialog* dialog, int control)
{
    plat::Dialog* d = plat::DialogOf(GetDialogWindow(dialog));
    return d ? d->ControlWindow(control) : nullptr;
}

} // namespace

EditableScreen* BaseDialog::MaterialDocument() const { return EditedDocument(); }

Material* BaseDialog::DocumentMaterials() const
{
    // With no document the list is null, and the combo then offers no document materials.
    EditableScreen* document = MaterialDocument();
    return document ? document->GetMaterials() : nullptr;
}

void BaseDialog::FillMaterialCombo(const char* currentName, int32_t itemCount)
{
    // Stored before the check, so the count is kept even when this dialog is not the current one.
    materialRowCount = itemCount;
    if (!RunningDialog()) return;
    ResetComboBox(BaseDialog::kMaterialCombo);
    // This row has to come first: row 0 is selected below for an empty name, and EditComboMaterial
    // treats row 0 as nothing to edit.
    AddComboString(BaseDialog::kMaterialCombo, kDefaultMaterialName);
    if (itemCount > 1) AddComboString(BaseDialog::kMaterialCombo, kMultipleRow);
    AddComboString(BaseDialog::kMaterialCombo, kNewRow);
    Material* own = DocumentMaterials();
    // A global material the document has one of its own name for is hidden by it.
    for (Material* m = GlobalMaterials(); m; m = m->next)
        if (!FindMaterialByName(own, m->name.c_str())) AddComboString(BaseDialog::kMaterialCombo, m->name.c_str());
    for (Material* m = own; m; m = m->next) AddComboString(BaseDialog::kMaterialCombo, m->name.c_str());
    // Several items select the multiple row whatever currentName says. A name is looked up by its
    // text because its row number shifts with the optional multiple row and the hidden global
    // materials.
    int row = -1;
    if (itemCount > 1) row = FindComboString(BaseDialog::kMaterialCombo, kMultipleRow);
    else if (!currentName || !*currentName) row = 0;
    else row = FindComboString(BaseDialog::kMaterialCombo, currentName);
    SetComboSelection(BaseDialog::kMaterialCombo, row);
}

int BaseDialog::EditComboMaterial(bool* nameChanged, std::string* oldName, std::string* materialName)
{
    bool renamed = false;
    std::string before;
    // The outputs are cleared before the first early return, so a caller never sees values left
    // from an earlier call.
    if (nameChanged) *nameChanged = false;
    if (oldName) oldName->clear();
    if (materialName) materialName->clear();
    const int row = GetComboSelection(BaseDialog::kMaterialCombo);
    std::string text;
    if (row <= 0 || !GetComboItemText(BaseDialog::kMaterialCombo, row, &text) || text == kMultipleRow) return 0;
    Project* p = CurrentProject;
    EditableScreen* document = MaterialDocument();
    // The mode follows the kind of document rather than the project's editor mode, because
    // MaterialDocument is virtual and a dialog may name another document.
    const int32_t mode = document && document->GetScreenKind() == SCREEN_FIGURE ? EDITOR_FIGURE : EDITOR_OBJECT;
    Material* own = DocumentMaterials();
    UndoList* undo = GetOpenUndoList();

    if (text == kNewRow) {
        // A material made here belongs to the document being edited.
        if (!document) return 0;
        // The name is made unique within the document's own list. Until the dialog is accepted the
        // material belongs to this pointer, so cancelling frees it.
        auto made = std::make_unique<Material>(MakeUniqueMaterialName("material", 1, own).c_str());
        if (theDefaultMaterials)
            if (Material* fallback = theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT)) made->CopySurfaces(*fallback);
        if (theMaterialDialog->Run(made.get(), &renamed, &before, nullptr, own) != 1) return 0;
        // The plain pointer is taken before the move below empties made; the undo step, the
        // project and the combo still need the material.
        Material* added = made.get();
        added->sampleOutOfDate = true;
        const int32_t at = document->AddMaterial(std::move(made));
        if (undo) undo->Add(std::make_unique<UndoAddMaterial>(added, 1, mode, at));
        if (p) p->UpdateEditedScreenMaterial(added, mode);
        // Refilling with a count of 0 drops the multiple row, sets materialRowCount to 0 and
        // selects the new material.
        FillMaterialCombo(added->name.c_str(), 0);
        if (materialName) *materialName = added->name;
    } else {
        // The document's list is searched first, matching the combo, where a document material
        // hides a global one of the same name.
        Material* edited = FindMaterialByName(own, text.c_str());
        const bool local = edited != nullptr;
        if (!local) edited = FindMaterialByName(GlobalMaterials(), text.c_str());
        if (!edited) return 0;
        // The dialog checks the new name against the list the material is in.
        std::unique_ptr<Material> copy = edited->Clone();
        // The dialog works on the material itself, so the clone has to be taken before it runs; it
        // gives the undo step the state before the edit.
        if (theMaterialDialog->Run(edited, &renamed, &before, nullptr, local ? own : GlobalMaterials()) != 1)
            return 0;
        edited->sampleOutOfDate = true;
        if (undo) {
            // The position is -1 for a global material, which has no place in the document's list.
            const int32_t position = p && local ? p->FindEditedScreenMaterialIndex(edited, mode) : -1;
            undo->Add(std::make_unique<UndoEditMaterial>(copy.get(), edited, renamed, local, mode, position));
        }
        if (p && local) {
            // A local rename is passed on within the edited screen only; a global one goes through
            // RenameGlobalMaterial. Both need the old name, which the dialog leaves in before.
            if (renamed) p->RenameEditedScreenMaterial(before.c_str(), edited->name.c_str(), mode);
            p->UpdateEditedScreenMaterial(edited, mode);
        } else if (p) {
            if (renamed) p->RenameGlobalMaterial(before.c_str(), edited->name.c_str());
            p->SelectClayMaterial();
        }
        if (materialName) *materialName = edited->name;
    }
    if (nameChanged) *nameChanged = renamed;
    if (oldName && renamed) *oldName = before;
    if (p) {
        p->ResolveMaterials();
        p->FlagGlobalMaterialsInEditedScreen();
        p->SetModified(true);
    }
    if (theFrame) theFrame->DrawMaterialWindow();
    return 1;
}

void BaseDialog::DrawColorSwatch(int control, uint32_t colour) const
{
    plat::Window* area = ControlOf(this, control);
    plat::DrawingContext* dc = area ? plat::GetWindowContext(area) : nullptr;
    if (!dc) return;
    dc->ClearClip();
    // The right and bottom edges are exclusive: a control of 20 by 10 pixels gets a fill of 18 by
    // 8. The mask drops the top byte, leaving only the three colour bytes.
    dc->FillRect(1, 1, dc->Width() - 1, dc->Height() - 1, plat::Paint{false, colour & 0x00FFFFFF});
    plat::PresentWindowPicture(area);
}

void BaseDialog::DrawControlFrame(int control, bool on) const
{
    plat::Window* dialogWindow = GetDialogWindow(this);
    plat::Window* area = ControlOf(this, control);
    // The frame lies outside the control, so it is drawn in the dialog window's picture; the
    // control is looked up only for its rectangle.
    plat::DrawingContext* dc = area ? plat::GetWindowContext(dialogWindow) : nullptr;
    if (!dc) return;
    dc->ClearClip();
    const plat::Paint edge{false, on ? 0u : kDialogFaceColour};
    const plat::Rect r = area->rect;
    // For a control spanning 10 to 50 across, left is 8 and right is 52: the lines fill columns 8
    // and 51, and columns 9 and 50 stay free. Drawing and erasing use the same four strips, so
    // they cover the same pixels.
    const int left = r.left - 2, top = r.top - 2, right = r.right + 2, bottom = r.bottom + 2;
    dc->FillRect(left, top, right, top + 1, edge);
    dc->FillRect(left, bottom - 1, right, bottom, edge);
    dc->FillRect(left, top, left + 1, bottom, edge);
    dc->FillRect(right - 1, top, right, bottom, edge);
    plat::PresentWindowPicture(dialogWindow);
}
