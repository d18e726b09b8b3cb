// The object editor's builder commands: a path turned into a lathed mesh, a
// path, text or mesh extruded, a path or text filled, a mesh's mirror image.
// Each builds the new component first and then records one undo step that
// adds it (and, for extrude and fill, deletes the source it replaces).
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MeshOperationDialogs.h"
#include "edit/object/Edit3D.h"
#include "model/ComRec.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/TextCom.h"

namespace {

// Only the orientation goes into the matrix. The origin is not part of it, so a caller that needs
// a placed point adds base.origin itself, as the fill command does.
Float4x4 BaseRotation(const ComRec& c)
{
    Float4x4 m;
    RotationMatrixOf(c.base.orientation, m);
    return m;
}

} // namespace

// Calls build while no morph target is current, then swaps the result in as one undo step. A null
// result opens no step and leaves source in place, so a builder may fail freely. With keepSource
// the source stays beside the new component, as for the lathe.
void Edit3D::ReplaceWithBuilt(ComRec* source, bool keepSource, const char* stepName,
                              const std::function<ComRec*()>& build)
{
    Object* obj = state.object;
    if (!obj) return;
    // The new component is built on the base shapes, not a morph target's.
    MorphTarget* morph = obj->GetCurrentMorphTarget();
    // The current target is only put aside here. It is made current again at the end, whether or
    // not the build gave anything.
    if (morph) obj->SetCurrentMorphTarget(nullptr);
    state.editingMorphTarget = false;
    if (ComRec* made = build()) {
        BeginUndo(stepName);
        // The source can go only now, because the build callbacks read its points, base and
        // orientation.
        if (!keepSource) obj->DeleteComponent(source);
        obj->AddComponent(made);
        obj->DeselectAll();
        made->Select();
        EndUndo();
        Changed();
    }
    if (morph) {
        obj->SetCurrentMorphTarget(morph);
        state.editingMorphTarget = true;
    }
    // Runs after a failed build too, since the morph target state was switched off and on either
    // way.
    state.RebuildDynamicMenu(true);
}

// Returns 0 only for ids that are not builder commands, so that the dispatcher tries the next
// handler. Once an id is claimed the answer is 1, even when the dialog is cancelled or the
// selection is wrong.
int32_t Edit3D::HandleBuilderCommand(int32_t id)
{
    if (id != CMD_BUILD_LATHE && id != CMD_BUILD_EXTRUDE && id != CMD_BUILD_FILL && id != CMD_BUILD_MIRROR_IMAGE &&
        id != CMD_BUILD_FILL_3D)
        return 0;
    Object* obj = state.object;
    if (!obj) return 1;
    // Handled ahead of the mode test below, so it works in each editing mode, while the other four
    // builders need MODE_EDIT.
    if (id == CMD_BUILD_FILL_3D) {
        // The 3D fill: no undo step.
        auto* path = dynamic_cast<PathCom*>(obj->FirstSelected());
        if (!path) {
            ShowMessage("Must select exactly 1 path");
            return 1;
        }
        if (MeshCom* made = path->BuildOutlineMesh()) {
            obj->AddComponent(made);
            obj->DeselectAll();
            made->Select();
            Changed();
        }
        return 1;
    }
    if (mode != MODE_EDIT) return 1;
    ComRec* single = SingleSelected();
    // Gives back 1 so that a case can report and leave in one statement. The selection is counted
    // again because single is null both for no selection and for several.
    auto wrong = [&](const char* kindWord, const char* operation) {
        ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(), kindWord,
                             operation);
        return 1;
    };
    switch (id) {
    case CMD_BUILD_LATHE: {
        auto* path = dynamic_cast<PathCom*>(single);
        // A null single also fails the cast and lands here. The kind is tested as well because a
        // PathCom may carry another kind.
        if (!path || path->kind != SHAPE_PATH) return wrong("path", "lathe");
        char axis = 'X';
        int32_t startCap = 0, endCap = 0, sections = 12;
        if (RunLatheDialog(obj, path, axis, startCap, endCap, sections) != DIALOG_OK) return 1;
        // The callback holds the dialog's values by reference. That works because ReplaceWithBuilt
        // calls it before returning and does not store it.
        ReplaceWithBuilt(path, true, "lathe",
                         [&] { return path->BuildLathe(axis, BaseRotation(*path), startCap, endCap, sections); });
        return 1;
    }
    case CMD_BUILD_EXTRUDE: {
        if (!single || (single->kind != SHAPE_PATH && single->kind != SHAPE_TEXT && single->kind != SHAPE_MESH))
            return wrong("path, text or mesh", "extrude");
        char axis = 'Z';
        float length = 20.0f;
        int32_t segments = 10, options = 0;
        if (RunExtrudeDialog(obj, single, axis, length, segments, options) != DIALOG_OK) return 1;
        if (auto* path = dynamic_cast<PathCom*>(single); path && single->kind == SHAPE_PATH) {
            if (axis == 'P') {
                // The count includes the path being extruded, so 1 means there is nothing to
                // follow and 2 means one other path exists.
                if (obj->CountSelected(SHAPE_PATH, true, 0) < 2) {
                    ShowMessage("There is no other path to extrude along");
                    return 1;
                }
                // The pick of the path to follow finishes the command.
                path->extrudeFlags = options;
                // The command ends here with nothing built. The options were stored on the path
                // because the local copy is gone by the time the user picks.
                state.pickingExtrudePath = true;
                SetStatusLeft("%s", "Select Extrusion Path:");
                SetStatusRight("%s", "");
                redrawStatus = true;
                return 1;
            }
            ReplaceWithBuilt(path, false, "extrude", [&] {
                return path->BuildExtrusion(path->base, axis, BaseRotation(*path), length, segments, options, false);
            });
        } else if (auto* text = dynamic_cast<TextCom*>(single)) {
            ReplaceWithBuilt(text, false, "extrude text", [&]() -> ComRec* {
                GroupCom* group = text->BuildExtrusion(obj, Float4x4{}, length, segments, options);
                // The text is extruded with a default matrix and the whole group is turned
                // afterwards, so the orientation is applied once, on the group. A failed build
                // gives null and is passed on.
                if (group) group->base.orientation = text->base.orientation;
                return group;
            });
        } else if (auto* mesh = dynamic_cast<MeshCom*>(single)) {
            ReplaceWithBuilt(mesh, false, "extrude mesh",
                             [&] { return mesh->BuildExtrusion(axis, length, segments); });
        }
        return 1;
    }
    case CMD_BUILD_FILL: {
        if (auto* path = dynamic_cast<PathCom*>(single); path && single->kind == SHAPE_PATH) {
            ReplaceWithBuilt(path, false, "fill", [&]() -> MeshCom* {
                MeshCom* made = path->BuildFill();
                if (!made) return nullptr;
                // The points are centred in the path's own frame: the centre
                // turns with the path's orientation, so that the surface
                // lies where the outline was.
                const Point3 centre = made->base.origin - path->base.origin;
                made->base.orientation = path->base.orientation;
                // For example, with the path at (100,0,0) and the fill at (110,0,0), centre is
                // (10,0,0). A path turned 180 degrees about z makes that (-10,0,0), so the fill is
                // placed at (90,0,0).
                made->base.origin = path->base.origin + BaseRotation(*path).TransformPoint(centre);
                return made;
            });
        } else if (auto* text = dynamic_cast<TextCom*>(single)) {
            // A text without characters has no outline to fill: the command is claimed, but
            // nothing is built or deleted.
            if (text->GetCharCount() > 0)
                ReplaceWithBuilt(text, false, "fill text", [&] { return text->BuildFill(obj); });
        } else {
            return wrong("path or text", "fill");
        }
        return 1;
    }
    case CMD_BUILD_MIRROR_IMAGE: {
        auto* mesh = dynamic_cast<MeshCom*>(single);
        if (!mesh || mesh->kind != SHAPE_MESH) return wrong("mesh", "mirror");
        char axis = 'X';
        if (RunMirrorDialog(axis) != DIALOG_OK) return 1;
        // Built before the undo step opens, so a null result leaves no empty step behind.
        MeshCom* made = mesh->BuildMirrorImage(axis);
        if (!made) return 1;
        BeginUndo("mirror");
        obj->AddComponent(made);
        made->Select();
        EndUndo();
        Changed();
        return 1;
    }
    default: return 0;
    }
}
