// The object editor's material and texture-generation commands: copy, paste
// and apply materials, delete the object's unused materials, and the Texture
// UV command that switches a component's generator on before its tool runs.
#include "edit/object/Edit3D.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MaterialPane.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "app/WinEvent.h"
#include "dialogs/MaterialDialog.h"
#include "edit/object/TexturePlacementTool.h"
#include "model/UndoComRec.h"
#include "model/UndoMaterial.h"
#include "edit/base/ViewPane.h"
#include "foundation/Animatable.h"
#include "model/Clipboard.h"
#include "model/ComRec.h"
#include "draw/Material.h"
#include "model/Object.h"
#include "model/Project.h"
#include "mesh/TexGen.h"

#include <string>

namespace {

MaterialWindow* Pane() { return theFrame ? theFrame->materials() : nullptr; }

// Whether the material pane shows the project's global materials.
bool PaneShowsGlobal()
{
    const MaterialWindow* pane = Pane();
    return pane && !pane->objectList;
}

} // namespace

// Takes ownership of the clone and puts it in the global list or in the edited object's list. The
// caller must already have an undo step open, because the records made here go to GetUndoList().
// Pane and view refreshes are also left to the caller.
void Edit3D::AddPastedMaterial(std::unique_ptr<Material> clone, bool global, bool renamed, const std::string& oldName)
{
    Object* obj = state.object;
    if (!clone || !project || (!global && !obj)) return;
    UndoList* undo = GetUndoList();
    // The raw pointer is kept because the release or move below empties clone, while the rename,
    // the screen material update and the undo record still need the material.
    Material* added = clone.get();
    const int32_t editorMode = project->editorMode == EDITOR_FIGURE ? EDITOR_FIGURE : EDITOR_OBJECT;
    // A material of the same name is replaced and destroyed by the add: keep
    // it in the step so that Undo brings it back.
    Material* replaced = FindMaterialByName(global ? project->globalMaterials : obj->GetMaterials(), added->name.c_str());
    std::unique_ptr<UndoObj> replacedRecord;
    // This record must be built before the add, while the replaced material still exists. The list
    // argument is 0 for the global list and 1 for the object's own.
    if (replaced) replacedRecord = std::make_unique<UndoDeleteMaterial>(replaced, global ? 0 : 1, editorMode);
    std::unique_ptr<UndoObj> record;
    if (global) {
        project->AddGlobalMaterial(clone.release());
        // The rename moves references of the old name over to the paste; a
        // material still holding that name keeps its own name and users.
        if (renamed && !FindMaterialByName(project->globalMaterials, oldName.c_str()))
            project->RenameGlobalMaterial(oldName.c_str(), added->name.c_str());
        project->SelectClayMaterial();
        project->ResolveMaterials();
        record = std::make_unique<UndoAddMaterial>(added, 0, editorMode, 0);
    } else {
        obj->AddMaterial(std::move(clone));
        project->UpdateEditedScreenMaterial(added, editorMode);
        project->ResolveMaterials();
        record = std::make_unique<UndoAddMaterial>(added, 1, editorMode,
                                                   project->FindEditedScreenMaterialIndex(added, editorMode));
    }
    if (undo) {
        // The records go in the order in which things happened, the replacement first and then the
        // add. With no undo list both are dropped and the paste still stands.
        if (replacedRecord) undo->Add(std::move(replacedRecord));
        undo->Add(std::move(record));
    }
}

// The dialog works on a clone, so the clipboard's material stays as it was and can be pasted
// again. The undo step is opened before the dialog, so each way out after that point has to call
// EndUndo.
void Edit3D::PasteMaterial()
{
    const Material* held = GetClipboardMaterial();
    if (!held) {
        ShowMessage("error: IDM_EDIT_PASTE_SPECIAL - No material on clipboard");
        return;
    }
    Object* obj = state.object;
    std::unique_ptr<Material> clone = held->Clone();
    const bool global = PaneShowsGlobal();
    if (!project || (!global && !obj)) return;
    BeginUndo("paste material");
    bool renamed = false, doNotAdd = false;
    std::string oldName;
    Material* names = global ? project->globalMaterials : obj->GetMaterials();
    const int answer = RunMaterialDialog(clone.get(), &renamed, &oldName, &doNotAdd, names);
    // Cancelling, or accepting with doNotAdd set, closes the step with no record added here, and
    // the clone is destroyed on return.
    if (answer != 1 || doNotAdd) {
        EndUndo();
        return;
    }
    AddPastedMaterial(std::move(clone), global, renamed, oldName);
    if (MaterialWindow* pane = Pane()) pane->Update();
    SetScreenFlag(true);
    redrawViews = true;
    EndUndo();
}

// Works by mark and sweep: clear the marks, let the component tree mark what it uses, then count
// and remove what stayed unmarked. The user is asked only when the count is above 0.
void Edit3D::DeleteUnreferencedMaterials()
{
    Object* obj = state.object;
    if (!obj) return;
    // Marks left over from an earlier pass, such as an import, would make unused materials look
    // used, so they are cleared first.
    for (Material* m = obj->GetMaterials(); m; m = m->next) m->mark = false;
    Animatable::TreeMarkMaterialsUsed(obj->FirstComponent(), true);
    int count = 0;
    for (Material* m = obj->GetMaterials(); m; m = m->next)
        if (!m->mark) count++;
    if (count == 0) return;
    char text[64];
    // The longest text is 10 characters, up to 10 digits and 23 more characters, 43 in all, which
    // fits the 64 bytes with its terminator.
    std::snprintf(text, sizeof text, "There are %d unreferenced materials", count);
    if (!AskYesNo(text, "Do you want to delete them?")) return;
    BeginUndo("delete materials");
    UndoList* undo = GetUndoList();
    // The null test binds before the conditional, so without a project the result is
    // EDITOR_OBJECT.
    const int32_t editorMode = project && project->editorMode == EDITOR_FIGURE ? EDITOR_FIGURE : EDITOR_OBJECT;
    // The names are copied out before anything is removed, because removing a material while
    // walking the list would break the next pointers the walk depends on.
    std::vector<std::string> names;
    for (Material* m = obj->GetMaterials(); m; m = m->next)
        if (!m->mark) names.push_back(m->name);
    for (const std::string& name : names) {
        Material* m = obj->FindMaterial(name.c_str());
        if (!m) continue;
        // The record is made from the material while it is still in the object's list, so this has
        // to come before RemoveMaterial.
        if (undo) undo->Add(std::make_unique<UndoDeleteMaterial>(m, 1, editorMode));
        obj->RemoveMaterial(name.c_str());
    }
    EndUndo();
    obj->SetModified(true);
    obj->untouched = false;
    if (project) project->ResolveMaterials();
    if (MaterialWindow* pane = Pane()) {
        // The limit is 91 for each material the pane still counts. With 3 left it is 273, so a
        // scroll of 500 is pulled back to 273; with none left the scroll goes to 0.
        const int32_t limit = 91 * pane->CountMaterials();
        if (pane->scroll > limit) pane->scroll = limit;
        pane->Update();
    }
    redrawViews = true;
}

void Edit3D::ApplyMaterial(intptr_t ticket)
{
    Object* obj = state.object;
    bool global = false;
    // The pane names the material by list and name: it is looked up now, and
    // a material deleted meanwhile is not applied.
    Material* material = TakeAppliedMaterial(ticket, &global);
    if (!obj || !material) return;
    int changed = 0;
    // In Point Edit mode the material goes to the selected faces; in the other modes
    // ApplyMaterialToSelected handles it. Both return a count, and the views are redrawn only when
    // it is above 0.
    if (mode == MODE_POINT_EDIT) {
        BeginUndo("apply material faces");
        changed = obj->ApplyMaterialToSelectedFaces(material);
    } else {
        BeginUndo("apply material");
        changed = obj->ApplyMaterialToSelected(material);
    }
    if (changed > 0) {
        SetScreenFlag(true);
        redrawViews = true;
    }
    EndUndo();
}

// Takes the first candidate that supports texture generation and either has it enabled already or
// gets the user's consent. Answering No moves on to the next candidate, and when none is left the
// Select tool is chosen instead.
void Edit3D::TextureUVCommand()
{
    Object* obj = state.object;
    ViewPane* pane = CurrentPane();
    ComRec* found = nullptr;
    if (obj) {
        for (ComRec* c : TextureCandidates(obj, mode == MODE_EDIT, nullptr)) {
            if (!c || !c->SupportsTexGen()) continue;
            TexGen generator;
            if (c->HasTexGen()) {
                c->GetTexGen(&generator);
            } else {
                // A component without a generator gets one fitted to it using the current pane's
                // inverse rotation. It lives in a local variable, so declining the question below
                // leaves the component unchanged.
                Float4x4 inverseRotation;
                if (pane) pane->GetInverseRotation(inverseRotation);
                TexGen::FitToComponent(c, inverseRotation, &generator);
                generator.UpdateMatrices();
            }
            if (!generator.enabled) {
                if (!AskYesNo("Enable texture generation for:", c->GetName())) continue;
                BeginUndo("component texture");
                TexGen before;
                // The undo state is read from the component again, because generator may hold
                // freshly fitted values that the component never had.
                c->GetTexGen(&before);
                generator.enabled = true;
                if (UndoList* undo = GetUndoList()) undo->Add(std::make_unique<UndoEditTexGen>(c, &before, &generator));
                c->SetTexGen(&generator);
                EndUndo();
            }
            found = c;
            break;
        }
    }
    if (found) {
        redrawViews = true;
        SelectTool(ToolTextureUV, false);
        // Assigned after the tool change, so the found component is what remains here whatever
        // SelectTool did to the field.
        texGenTarget = found;
    } else {
        SelectTool(ToolSelect, true);
    }
}

// Returns 1 for an id it owns, even when there was nothing to do, and 0 for other ids. Apply reads
// its ticket from the event's extra value, or uses 0 without an event.
int32_t Edit3D::HandleMaterialCommand(int32_t id, WinEvent* event)
{
    switch (id) {
    case CMD_EDIT_COPY_SPECIAL:
        if (MaterialWindow* pane = Pane())
            if (Material* m = pane->GetSelectedMaterial()) SetMaterialClipboard(m);
        return 1;
    case CMD_EDIT_PASTE_SPECIAL: PasteMaterial(); return 1;
    case CMD_EDIT_DELETE_UNREFERENCED_MATERIALS: DeleteUnreferencedMaterials(); return 1;
    case CMD_APPLY_MATERIAL: ApplyMaterial(event ? event->extra : 0); return 1;
    case CMD_TOOL_TEXTURE_UV: TextureUVCommand(); return 1;
    default: return 0;
    }
}
