// The Morph Targets submenu's commands: new, rename, delete, delete all and
// the choice of the current target. Each is one undo step.
#include "foundation/Messages.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/UndoMorphTarget.h"
#include "model/ComRec.h"
#include "model/MorphTarget.h"
#include "model/MorphTargetReferences.h"
#include "model/Object.h"
#include "model/Project.h"

#include <memory>
#include <string>

// Handles ids from CMD_MORPH_NEW to CMD_MORPH_LAST and returns 1 for each of them, even when there
// is no object or the user cancels. Ids in that range without a case of their own fall to the
// default, which chooses the current target.
int32_t Edit3D::HandleMorphCommand(int32_t id)
{
    if (id < CMD_MORPH_NEW || id > CMD_MORPH_LAST) return 0;
    Object* obj = state.object;
    if (!obj) return 1;
    switch (id) {
    case CMD_MORPH_NEW: {
        std::unique_ptr<MorphTarget> target = obj->NewMorphTarget();
        MorphTargetDialogRequest request;
        request.object = obj;
        request.target = target.get();
        request.name = target->GetName();
        if (RunNewMorphTargetDialog(request) != 1) return 1;  // the new target is dropped
        BeginUndo("new morph target");
        obj->SetCurrentMorphTarget(nullptr);
        if (!request.name.empty()) target->SetName(request.name.c_str());
        MorphTarget* added = target.get();
        // Until this succeeds the unique_ptr still owns the target. On refusal the message can
        // therefore read its name, and the target is destroyed on return.
        if (!obj->AddMorphTarget(added)) {
            // A target of that name exists: nothing is made.
            EndUndo();
            ShowMessagef("A Morph Target named \"%s\" already exists.", added->GetName());
            return 1;
        }
        // Ownership is given up only after the object has accepted the target, which prevents both
        // a leak on refusal and a double delete on success.
        target.release();
        // The target to copy must still be one of the object's.
        MorphTarget* source = request.copyFrom;
        bool sourceFound = false;
        // The loop compares addresses and never reads through source, so a pointer to a target
        // that has since gone is harmless.
        for (MorphTarget* t = obj->FirstMorphTarget(); t; t = t->NextTarget()) sourceFound |= t == source;
        if (source && sourceFound && source != added)
            ForEachComRecArgs(obj->FirstComponent(), &ComRec::CopyMorphTarget, source, added);
        if (project) project->MorphTargetsChanged(obj, added->GetName());
        obj->SetCurrentMorphTarget(added);
        AddUndoRecord(std::make_unique<UndoMorphTarget>(obj, added, nullptr, MORPH_ADD));
        EndUndo();
        state.editingMorphTarget = true;
        state.RebuildDynamicMenu(true);
        SetScreenFlag(true);
        return 1;
    }
    case CMD_MORPH_EDIT: {
        MorphTarget* target = obj->GetCurrentMorphTarget();
        if (!target) return 1;
        MorphTargetDialogRequest request;
        request.object = obj;
        request.target = target;
        request.name = target->GetName();
        if (RunEditMorphTargetDialog(request) != 1) return 1;
        const std::string oldName = target->GetName();
        // An empty name, an unchanged one or one that another target holds does not count as a
        // rename. The old name is then kept and is also what the undo record receives.
        const bool rename = !request.name.empty() && request.name != oldName &&
                            !obj->FindMorphTarget(request.name.c_str());
        BeginUndo("edit morph target");
        // The record is made before the rename, while the target still carries its old name, and
        // is given the new name separately.
        AddUndoRecord(std::make_unique<UndoMorphTarget>(obj, target,
                                                        rename ? request.name.c_str() : oldName.c_str(),
                                                        MORPH_RENAME));
        EndUndo();
        if (rename) {
            // oldName is a copy, because the target's own name changes in the second call while
            // both calls need the old one.
            RenameMorphTargetReferences(project, obj, oldName.c_str(), request.name.c_str());
            obj->RenameMorphTarget(oldName.c_str(), request.name.c_str());
        }
        state.RebuildDynamicMenu(true);
        SetScreenFlag(true);
        return 1;
    }
    case CMD_MORPH_DELETE: {
        MorphTarget* target = obj->GetCurrentMorphTarget();
        if (!target) {
            ShowMessage("Set the current Morph Target, then delete it.");
            return 1;
        }
        if (AskOKCancel2("Are you sure you want to delete the Morph Target:", target->GetName()) != 1) return 1;
        BeginUndo("delete morph target");
        // The name is read and the references are told before the removal. The target has to
        // outlive RemoveMorphTarget, since the undo record is made from it next.
        MorphTargetRemoved(project, obj, target->GetName());
        obj->RemoveMorphTarget(target);
        AddUndoRecord(std::make_unique<UndoMorphTarget>(obj, target, nullptr, MORPH_DELETE));
        EndUndo();
        state.RebuildDynamicMenu(true);
        SetScreenFlag(true);
        state.editingMorphTarget = false;
        redrawViews = true;
        return 1;
    }
    case CMD_MORPH_DELETE_ALL: {
        if (AskOKCancel("Are you sure you want to delete all Morph Targets:") != 1) return 1;
        BeginUndo("delete all morph targets");
        obj->SetCurrentMorphTarget(nullptr);
        // Each pass fetches the first target again, because the previous one has just been
        // removed. Every target gets its own record, all within a single step, so one Undo covers
        // them all.
        while (MorphTarget* target = obj->FirstMorphTarget()) {
            MorphTargetRemoved(project, obj, target->GetName());
            obj->RemoveMorphTarget(target);
            AddUndoRecord(std::make_unique<UndoMorphTarget>(obj, target, nullptr, MORPH_DELETE));
        }
        EndUndo();
        SetScreenFlag(true);
        state.editingMorphTarget = false;
        state.RebuildDynamicMenu(true);
        redrawViews = true;
        return 1;
    }
    default: {
        MorphTarget* target = nullptr;
        // The menu id minus the base gives the target's number: base + 2 picks the target numbered
        // 2. An id below the base, or a number no target has, leaves null, which means no current
        // target.
        if (id >= kMorphMenuTargetBase) {
            const int32_t number = id - kMorphMenuTargetBase;
            for (MorphTarget* t = obj->FirstMorphTarget(); t; t = t->NextTarget())
                if (t->number == number) target = t;
        }
        BeginUndo("change morph target");
        obj->SetCurrentMorphTarget(target);
        EndUndo();
        state.editingMorphTarget = target != nullptr;
        // The argument is false here, where only the choice changed. The commands that add, rename
        // or delete targets pass true.
        state.RebuildDynamicMenu(false);
        redrawViews = true;
        return 1;
    }
    }
}

// A change to the targets rebuilds the menu, whereas the notice below, for a change of the current
// target, only refreshes the caption.
void Edit3D::MorphNotices::MorphTargetsChanged() { editor->state.RebuildDynamicMenu(true); }

void Edit3D::MorphNotices::CurrentMorphTargetChanged() { editor->state.UpdateCaption(); }
