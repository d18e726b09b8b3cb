/*
 * Keeps an editable control cage and derives a smoothed mesh from it, which is what gets shown,
 * measured and converted. Edits change the cage and set the rebuild flag; the next Draw,
 * UpdateBounds, RebuildIfNeeded or ConvertToMesh then runs Build, which replaces the derived mesh
 * at the working or the render level. Material and display-cache changes are passed on to the
 * derived mesh directly, since they need no new subdivision. In point editing the cage is drawn
 * over the surface in the last pass.
 */
#include "model/SubDivisionCom.h"

#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "model/ComponentDialogs.h"
#include "draw/DrawerRoles.h"
#include "model/UndoEditMesh.h"
#include "model/UndoEditPrimitives.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

// Build reads this to choose the level. Changing it does not make an existing mesh stale;
// CheckRenderRebuild does that.
bool theRenderingFlag = false;

namespace {

// The surface can be left out of the overlay pass, and the cage is drawn in the last pass only.
constexpr int kOverlayPass = 30;
constexpr int kLastPass = 31;

bool ElementPicking(int mode) { return mode == kPickPoints || mode == kPickEdges || mode == kPickFaces; }

void CompleteRecord(UndoEditSubDivision& record, SubDivisionCom& component)
{
    // The qualified call runs the base capture alone; the three subdivision values are then filled
    // in here.
    record.UndoEditComRec::CaptureAfter(&component);
    record.smoothAngleAfter = component.smoothAngle;
    record.workingLevelAfter = component.workingLevel;
    record.renderLevelAfter = component.renderLevel;
}

// The record made before the change, completed after it.
template <class Operation>
int WithSubDivisionRecord(SubDivisionCom* component, UndoList* undo, Operation operation)
{
    UndoEditSubDivision* record = nullptr;
    if (undo) {
        auto made = std::make_unique<UndoEditSubDivision>(component);
        // The list takes ownership in Add, so a plain pointer is kept to complete the record once
        // the operation has run. The list must keep the record alive until then.
        record = made.get();
        undo->Add(std::move(made));
    }
    int result = operation();
    // Set even when the operation reports 0, so a cage that was touched is never shown through an
    // old subdivided mesh.
    component->rebuild = 1;
    if (record) CompleteRecord(*record, *component);
    return result;
}

}  // namespace

SubDivisionCom::SubDivisionCom() { kind = SHAPE_SUBDIVISION; }
SubDivisionCom::~SubDivisionCom() = default;

const char* SubDivisionCom::GetClassName() { return "SubDivisionCom"; }
const char* SubDivisionCom::GetKindName() { return "subdivision"; }

SubDivisionCom* SubDivisionCom::Clone()
{
    auto* copy = new SubDivisionCom;
    CopyCommon(copy);
    CopyMeshComData(copy);
    copy->workingLevel = workingLevel;
    copy->renderLevel = renderLevel;
    // The subdivided mesh is not copied; the clone makes its own on first use. The notice flag is
    // not copied either, so a clone can report a lowered level once more.
    copy->rebuild = 1;
    return copy;
}

void SubDivisionCom::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    MeshCom::ResolveMaterials(projectMaterials, objectMaterials);
    if (subdivided) subdivided->ResolveMaterials(projectMaterials, objectMaterials);
}

void SubDivisionCom::Build()
{
    const int wanted = theRenderingFlag ? renderLevel : workingLevel;
    int level = wanted;
    std::unique_ptr<SimpleSolid> built;
    if (mesh) {
        // Below 1 the cage is only copied, so the face budget is not asked.
        if (level >= 1) level = mesh->StepsWithinFaceBudget(level);
        // Running out of memory all the same: one step fewer, down to a copy.
        for (;; level--) {
            // Each failed try lowers the level by one: a level of 3 goes through 3, 2 and 1, then
            // 0, which copies the cage. When the copy fails too, built stays null.
            try {
                if (level >= 1) {
                    // The first step reads the cage and leaves it unchanged; the loop does the
                    // remaining level - 1 steps, each replacing the mesh before it. Level 3 is
                    // this call plus two rounds.
                    built = mesh->Subdivide(0.0f);
                    for (int step = 1; step < level && built; step++) built = built->Subdivide(0.0f);
                    if (built) {
                        // The stored angle may lie outside the range; 200 is used as 180. It must
                        // be set before the normals are computed.
                        built->smoothingAngle = std::clamp(smoothAngle, 0.0f, 180.0f);
                        built->ComputeNormals(false);
                        built->ShrinkToFit();
                    }
                } else {
                    built = mesh->Clone();
                }
                break;
            } catch (const std::bad_alloc&) {
                // Frees the partial result first, so the next try has that memory back.
                built.reset();
                if (level <= 0) break;
            }
        }
        // A wanted level of 0 gives no notice, since a copy is then what was asked for. The flag
        // is not cleared here, so later rebuilds stay silent.
        if (level < wanted && wanted >= 1 && !levelLoweredShown) {
            levelLoweredShown = true;
            char text[128];
            if (built)
                std::snprintf(text, sizeof text, "Subdivision lowered from %d to %d steps to fit in memory:", wanted,
                              std::max(level, 0));
            else
                std::snprintf(text, sizeof text, "Not enough memory to subdivide:");
            ShowMessage2(text, name.c_str());
        }
    }
    // Also stores a null result and still clears the flag. UpdateBounds and RebuildIfNeeded then
    // do not try again until something sets the flag, while Draw and ConvertToMesh retry because
    // they also test for a missing mesh.
    subdivided = std::move(built);
    rebuild = 0;
}

int SubDivisionCom::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                         bool useControl)
{
    // Nothing is built here, so the mesh must have been made before. This holds for the cage's
    // bounds too.
    if (!subdivided) return 0;
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    SimpleSolid* source = useControl && mesh ? mesh.get() : subdivided.get();
    Float4x4 identity;
    source->BoundsUnderMatrix(box, matrix ? *matrix : identity, false);
    return 1;
}

int SubDivisionCom::UpdateBounds()
{
    if (rebuild) Build();
    if (!subdivided) return 0;
    subdivided->ComputeBounds();
    return 1;
}

bool SubDivisionCom::GetMeshBounds(float box[6])
{
    // Copies the stored bounds without recomputing them: the minimum goes to elements 0 to 2, the
    // maximum to 3 to 5. UpdateBounds brings them up to date.
    if (!subdivided) return false;
    box[0] = subdivided->boundsMin.x;
    box[1] = subdivided->boundsMin.y;
    box[2] = subdivided->boundsMin.z;
    box[3] = subdivided->boundsMax.x;
    box[4] = subdivided->boundsMax.y;
    box[5] = subdivided->boundsMax.z;
    return true;
}

int SubDivisionCom::ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, UndoList* undo,
                                       const char* progressText)
{
    // The operation runs on the subdivided mesh first, then through the base on the cage, where
    // the undo list applies. The result adds both runs: 16 elements in one and 4 in the other
    // return 20.
    int total = subdivided && operation ? operation(subdivided.get(), a, b, 0) : 0;
    total += MeshCom::ApplyMeshOperation(operation, a, b, undo, progressText);
    rebuild = 1;
    return total;
}

SimpleSolid* SubDivisionCom::RebuildIfNeeded()
{
    if (rebuild) Build();
    return subdivided.get();
}

void SubDivisionCom::SetMeshPointer(SimpleSolid* newMesh)
{
    ComRec::SetMeshPointer(newMesh);
    rebuild = 1;
}

void SubDivisionCom::SetMaterialName(const char* text)
{
    MeshCom::SetMaterialName(text);
    if (subdivided) {
        // The name goes into slot 0, so a mesh without slots gets room for them first.
        if (subdivided->materialCount < 1) subdivided->ReserveMaterials(0);
        subdivided->SetMaterialNameN(0, materialName.c_str());
    }
}

void SubDivisionCom::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    MeshCom::SetMaterial(newMaterial, undo, keepMesh);
    if (subdivided && !keepMesh) subdivided->SetMaterial(newMaterial);
}

int SubDivisionCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithSubDivisionRecord(this, undo, [&] {
        TransformAboutPivot(matrix);
        mesh->TransformPoints(matrix, true);
        // The bounds are carried through the same matrix as the points, not measured again.
        mesh->TransformBounds(matrix);
        return 1;
    });
}

int SubDivisionCom::TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform*, UndoList* undo)
{
    // Checked before the record is made, so a hidden or empty component adds no undo entry.
    if (hidden || !mesh) return 0;
    int moved = WithSubDivisionRecord(this, undo, [&] { return mesh->TransformPoints(matrix, allPoints); });
    mesh->ComputeBounds();
    return moved;
}

int SubDivisionCom::TransformShape(const Float4x4& matrix, float, float, int, UndoList* undo)
{
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithSubDivisionRecord(this, undo, [&] {
        Float4x4 r, rInverse;
        RotationMatrixOf(base.orientation, r);
        r.Inverse(rInverse);
        // The points are stored in the component's own axes, so the matrix is wrapped in the
        // orientation and its inverse to act along the outer axes. Without any rotation the
        // product is just the matrix. The orientation has to be read before TransformAboutPivot
        // changes the placement.
        mesh->TransformPoints(Float4x4::Multiply(Float4x4::Multiply(r, matrix), rInverse), true);
        mesh->ComputeBounds();
        TransformAboutPivot(matrix);
        return 1;
    });
}

int SubDivisionCom::ConvertToMesh(Object*, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    if (!force && !IsSelectedAndEditable()) return 0;
    if (!subdivided || rebuild) Build();
    // A null out gives 0 before anything is handed over, so the component keeps its mesh.
    if (!subdivided || !out) return 0;
    auto* result = new MeshCom;
    if (material) result->material = material;
    result->materialName = materialName;
    subdivided->ShowAllEdges();
    // Ownership moves to the new component and leaves subdivided null, which is why the rebuild
    // flag is set below: this component stays usable and makes another mesh when next needed.
    result->SetMesh(subdivided.release());
    // Assigned again so that this component's material stands, whatever SetMesh left there.
    if (material) result->material = material;
    result->base = base;
    result->Select();
    result->UpdateBounds();
    // Brings the layer into 0 to 7; a 9 becomes 7.
    result->layer = std::clamp(layer, 0, 7);
    rebuild = 1;
    *out = result;
    return 1;
}

int SubDivisionCom::CheckRenderRebuild(void*, void*)
{
    // The cached mesh does not note the level it was made at, so it counts as stale whenever the
    // levels differ. When they are equal it serves both uses.
    if (workingLevel == renderLevel) return 0;
    rebuild = 1;
    return 1;
}

void SubDivisionCom::SetXMirror(bool on, UndoList* undo)
{
    MeshCom::SetXMirror(on, undo);
    rebuild = 1;
}

void SubDivisionCom::SetWorkingLevel(int level)
{
    // Limited before the comparison, so asking for 9 while the level is already 4 changes nothing
    // and causes no rebuild.
    level = std::min(level, kMaxWorkingLevel);
    if (level < 0 || level == workingLevel) return;
    workingLevel = level;
    rebuild = 1;
}

void SubDivisionCom::SetRenderLevel(int level)
{
    // Limited before the comparison here as well: 7 is stored as 5. Unlike the working level, 0 is
    // refused.
    level = std::min(level, kMaxRenderLevel);
    if (level < 1 || level == renderLevel) return;
    renderLevel = level;
    rebuild = 1;
}

// ---- Drawing and display caches ----

template <class Operation>
void SubDivisionCom::ForBothMeshes(Operation operation)
{
    operation();
    if (!subdivided) return;
    // The base operations work on the component's mesh: lend them the
    // subdivided one for the second run.
    std::swap(mesh, subdivided);
    operation();
    // Must be undone so that mesh is the cage again. The operation therefore has to return
    // normally and must not keep either pointer.
    std::swap(mesh, subdivided);
}

void SubDivisionCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer || hidden) return;
    const PassLayers layers(drawer);
    if (!layers.Shows(GetLayer())) return;
    if (!subdivided || rebuild) Build();

    // Selected faces are not marked while this component draws, neither on the surface nor on the
    // cage. The setting is shared by all components, so it is put back on the way out.
    const bool savedShowSelectedFaces = theComponentDrawOptions.showSelectedFaces;
    theComponentDrawOptions.showSelectedFaces = false;
    // Success leaves a matrix pushed, so PopMatrix below belongs to this branch alone.
    if (DrawSetup(drawer, passKind)) {
        const int mode = theDrawers.pickMode;
        const bool onLockedLayer = layers.Locked(GetLayer());
        bool pickItemSet = false;
        bool skip = false;
        if (mode == kPickComponents) {
            if (BeginComponentPick(drawer, this, kind)) {
                pickItemSet = true;
                // A component on a locked layer is not drawn for picking, but the pick that was
                // begun still has to be ended below.
                skip = onLockedLayer;
            }
        } else if (ElementPicking(mode)) {
            skip = onLockedLayer;
        }
        if (!skip) {
            const bool pointEditing = MeshEditing.pointEditing && !DrawingRender(drawer);
            // Left out while points, edges or faces are picked, so that hits land on the cage's
            // elements and not on generated ones.
            bool surface = subdivided && !ElementPicking(mode);
            // At level 0 the surface is a copy lying exactly on the cage. Before the last pass it
            // is then drawn only for a nonzero passKind and outside the overlay pass; the last
            // pass is exempt.
            if (surface && workingLevel < 1 && pointEditing && pass != kLastPass)
                surface = pass != kOverlayPass && passKind != 0;
            if (pass == kOverlayPass && !OutlineSubdivisionMeshes) surface = false;
            if (surface) {
                const MeshDrawFlags savedFlags = theMeshDrawFlags;
                theMeshDrawFlags.pointsShown = false;
                theMeshDrawFlags.drawingSubdivided = true;
                // EndItem follows even when BeginItem declines the drawing.
                if (drawer->BeginItem(this, pass)) DrawPass(drawer, passKind, pass, subdivided.get(), nullptr);
                drawer->EndItem();
                theMeshDrawFlags = savedFlags;
            }
            if (pass == kLastPass && pointEditing && mesh) {
                // Highlighting, element picking or passKind 0 shows the cage at once. Otherwise
                // the options of the shading decide: passKind 1 with flatPoints on and flatOutline
                // off still shows it.
                const bool cage = highlight || ElementPicking(mode) || passKind == 0 ||
                                  (passKind == 1 && (theGuiOptions.flatPoints || theGuiOptions.flatOutline)) ||
                                  (passKind == 2 && (theGuiOptions.smoothPoints || theGuiOptions.smoothOutline));
                if (cage) {
                    // The cage shows its points, and its points and edges stay
                    // pickable in every shading.
                    const bool effectivePoints = ElementKinds.effectivePoints;
                    const bool effectiveEdges = ElementKinds.effectiveEdges;
                    const MeshDrawFlags savedFlags = theMeshDrawFlags;
                    // Points and edges become pickable only where both the component's switch and
                    // the saved selection switch are on. The previous values return after the
                    // draw, since other components read the same globals.
                    ElementKinds.effectivePoints = ElementKinds.ComponentSelectPoints && PickSavedSelectPoints;
                    ElementKinds.effectiveEdges = ElementKinds.ComponentSelectEdges && PickSavedSelectEdges;
                    theMeshDrawFlags.pointsShown = true;
                    theMeshDrawFlags.drawingSubdivided = false;
                    // Drawn with passKind 0 whatever kind the pane uses, so the cage does not
                    // cover the surface with shaded faces.
                    mesh->Draw(drawer, 0, kLastPass, false);
                    theMeshDrawFlags = savedFlags;
                    ElementKinds.effectivePoints = effectivePoints;
                    ElementKinds.effectiveEdges = effectiveEdges;
                }
            }
        }
        if (pickItemSet) EndComponentPick(drawer);
        drawer->PopMatrix();
    }
    theComponentDrawOptions.showSelectedFaces = savedShowSelectedFaces;
}

bool SubDivisionCom::SetDisplayFlag(uint8_t flag)
{
    bool changed = false;
    // The call stands before changed on purpose: the other way round, a change in the cage would
    // skip the subdivided mesh.
    ForBothMeshes([&] { changed = ComRec::SetDisplayFlag(flag) || changed; });
    return changed;
}

int SubDivisionCom::FreeDisplayCache2()
{
    int freed = 0;
    ForBothMeshes([&] { freed += ComRec::FreeDisplayCache2(); });
    return freed;
}

void SubDivisionCom::InvalidateDisplay()
{
    // The ComRec:: prefix matters in these lambdas: an unqualified call is virtual, would come
    // back to this override and never end.
    ForBothMeshes([&] { ComRec::InvalidateDisplay(); });
}

void SubDivisionCom::InvalidateDisplay2()
{
    ForBothMeshes([&] { ComRec::InvalidateDisplay2(); });
}

void SubDivisionCom::InvalidateDisplay3(int count)
{
    ForBothMeshes([&] { ComRec::InvalidateDisplay3(count); });
}

// ---- Property dialog ----

int SubDivisionCom::EditProperties(UndoList* undo)
{
    // The dialog writes straight into the component, so the old values must be captured before it
    // opens.
    auto record = undo ? std::make_unique<UndoEditSubDivision>(this) : nullptr;
    if (!theComponentDialogs->EditSubdivision(this)) return 0;
    rebuild = 1;
    if (record) {
        CompleteRecord(*record, *this);
        // Confirming without a change adds no undo entry. The record is owned locally until this
        // test, unlike in WithSubDivisionRecord, which adds it up front.
        if (CommonStateChanged(*record) || record->smoothAngleBefore != record->smoothAngleAfter ||
            record->workingLevelBefore != record->workingLevelAfter ||
            record->renderLevelBefore != record->renderLevelAfter)
            undo->Add(std::move(record));
    }
    return 1;
}

// ---- Materials ----

int SubDivisionCom::CountMaterialReferences(Material* wanted, bool* ask)
{
    int count = ComRec::CountMaterialReferences(wanted, ask);
    if (!wanted || !subdivided) return count;
    bool uses = false;
    // Stops at the first match: a material in three slots of the subdivided mesh still adds only
    // one to the count.
    for (int slot = 0; slot < subdivided->materialCount && !uses; slot++)
        uses = subdivided->GetMaterialN(slot) == wanted;
    if (!uses) return count;
    if (ask && *ask) {
        std::string text = "Reference to Material \"" + wanted->name + "\"\nin Sub-Object \"" + name + "\"";
        // Any answer but OK clears the caller's flag, so later references are counted without
        // asking.
        if (AskOKCancel(text.c_str()) != 1) *ask = false;
    }
    return count + 1;
}

void SubDivisionCom::MaterialDeleted(const char* deletedName)
{
    ComRec::MaterialDeleted(deletedName);
    // Done directly because this method sets no rebuild flag, and the mesh on show would otherwise
    // keep the deleted name.
    if (subdivided) subdivided->ResetMaterialByName(deletedName);
}

int SubDivisionCom::MatchMaterialName(Material* candidate, UndoList* undo)
{
    const int count = MeshCom::MatchMaterialName(candidate, undo);
    // Skipped when the cage had no match, so the subdivided mesh cannot take up a material that
    // the cage does not use.
    if (count != 0 && subdivided) subdivided->ReplaceMaterialByName(candidate);
    return count;
}

void SubDivisionCom::ReplaceMaterialNames(const MaterialRenames& renames)
{
    // The subdivided mesh follows only the renames that matched in the cage.
    if (subdivided) ComRec::ReplaceMaterialNames(renames);
    else MeshCom::ReplaceMaterialNames(renames);
}

int SubDivisionCom::ReplaceMaterialName(const char* oldName, const char* newName)
{
    const int count = MeshCom::ReplaceMaterialName(oldName, newName);
    // The names are changed in place, which spares a new subdivision for a change that leaves the
    // shape alone.
    if (count != 0 && subdivided) subdivided->RenameMaterialSlots(oldName, newName);
    return count;
}
