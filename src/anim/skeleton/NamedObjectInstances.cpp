// The named object's reference to its object, the instance records copied
// from the object's meshes, their drawing and bounds, and weight painting.
#include "anim/skeleton/NamedObjectCom.h"

#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "foundation/Messages.h"
#include "foundation/ProgramSwitches.h"
#include "model/ComponentDialogs.h"
#include "draw/Draw3D.h"
#include "draw/SelectionBox.h"
#include "anim/skeleton/UndoEditNamedCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/LightParameters.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

// Both switches are read in InstanceMesh::Draw. Either one makes it draw the unsubdivided mesh,
// but only showWeights also hands the bone colours to the draw pass.
SkinDisplayOptions theSkinDisplay;

namespace {

// Only flags the two caches as stale. The arrays stay allocated and owned by the solid, and a null
// solid or a cache that was never made is passed over.
void DropDrawCaches(SimpleSolid* solid)
{
    if (!solid) return;
    for (MeshDrawArrays* cache : {solid->smoothCache.get(), solid->facetedCache.get()})
        if (cache) cache->changed = cache->materialsChanged = true;
}

// The question both reference counts ask; anything but OK stops the asking.
void AskAbout(const char* format, const std::string& objectName, const char* componentName, bool* ask)
{
    // A null flag means the caller wants a count without prompts. Once one answer has cleared the
    // flag, later calls that share it return here, so the counting goes on without further
    // questions.
    if (!ask || !*ask) return;
    const std::string text = std::string(format);
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, text.c_str(), objectName.c_str(), componentName ? componentName : "");
    if (AskOKCancel(buffer) != 1) *ask = false;
}

} // namespace

// ---- InstanceMesh ----

SimpleSolid* InstanceMesh::Newest() const
{
    // The stages run base, morphed, skinned, subdivided, and the latest one present wins. The
    // pointer stays owned by the instance and dies when that stage is reset, so it must not be
    // kept across an update. It is null when there is no mesh at all.
    if (subdividedMesh) return subdividedMesh.get();
    return NewestUnsubdivided();
}

// Weights, bone indices and display values are stored per point of the base mesh. Code that pairs
// them with a mesh needs this one, since subdividing adds points that have no entry in those
// arrays.
SimpleSolid* InstanceMesh::NewestUnsubdivided() const
{
    if (skinnedMesh) return skinnedMesh.get();
    if (morphedMesh) return morphedMesh.get();
    return baseMesh.get();
}

// Keeps the placement, its matrix and the inverse in step, so the fields should be changed through
// here alone. A null extra matrix counts as identity.
void InstanceMesh::SetInstancePlacement(const Placement& placement, const Float4x4* extra, float instanceScale)
{
    instancePlacement = placement;
    extraMatrix = extra ? *extra : Float4x4{};
    scale = instanceScale;
    Float4x4 r, t;
    RotationMatrixOf(placement.orientation, r);
    t.At(3, 0) = placement.origin.x;
    t.At(3, 1) = placement.origin.y;
    t.At(3, 2) = placement.origin.z;
    // The left factor applies first: a point is turned, goes through the extra matrix, and is
    // moved last. With a quarter turn, no extra matrix and an origin of (10, 0, 0), the mesh's own
    // origin still lands on (10, 0, 0); translating first would swing it around.
    instanceMatrix = Float4x4::Multiply(Float4x4::Multiply(r, extraMatrix), t);
    if (scale != 1.0f)
        for (int i = 0; i < 12; ++i) instanceMatrix.m[i] *= scale;
    // Taken after the scaling, so that it undoes the whole matrix and not just the rotation and
    // move.
    instanceMatrix.Inverse(instanceInverse);
}

// The source placement takes the mesh from its component's space into the object's space. Draw
// uses the placement itself, while bounds, silhouettes and painting use the matrix, so both are
// set together.
void InstanceMesh::SetSourcePlacement(const Placement& placement)
{
    sourcePlacement = placement;
    placement.ToMatrix(sourceMatrix);
    sourceMatrix.Inverse(sourceInverse);
}

// Gives each normal one point that uses it, found by walking every face corner. If several corners
// share a normal, the last one visited wins, and a normal that no corner uses keeps point 0.
void InstanceMesh::MapNormalsToPoints()
{
    // The map follows the base's corners alone, not the weights: a drag that
    // binds again at every step finds it made.
    if (baseMesh && normalMapBase == baseMesh.get() &&
        normalToPoint.size() == static_cast<size_t>(std::max(baseMesh->normalCount, 0)))
        return;
    normalToPoint.clear();
    // Remembers which base the map was made for. The test above compares this address and the
    // normal count, so whoever replaces the base must clear it, as AddInstance does.
    normalMapBase = baseMesh.get();
    if (!baseMesh) return;
    const SimpleSolid& m = *baseMesh;
    normalToPoint.assign(static_cast<size_t>(m.normalCount), 0);
    for (int f = 0; f < m.faceCount; ++f) {
        const int corners = m.GetFaceEdgeCount(f);
        for (int c = 0; c < corners; ++c) {
            const int n = m.GetFaceCornerNormal(f, c);
            const int p = m.GetFacePoint(f, c);
            if (n >= 0 && n < m.normalCount && p >= 0) normalToPoint[static_cast<size_t>(n)] = p;
        }
    }
}

// Mixes one colour per point from the colours of its bones. The displayed bone takes the share d
// held in displayValues and the stored weights share the remaining 1 - d. With d = 0.25, a
// displayed channel of 200 and a single full weight on a bone whose channel is 100, the result is
// 50 + 75 = 125.
void InstanceMesh::BuildWeightColours(NamedObjectCom* named)
{
    colours.assign(static_cast<size_t>(pointCount), 0);
    const int32_t boneCount = named->WeightedByCount();
    // The index is checked against the current bone list, and the entry may still be null when the
    // bone was not found. Without a shown bone, d only darkens the stored colours.
    const Bone* shown = named->displayBone >= 0 && named->displayBone < boneCount
                            ? named->weightedByBones[static_cast<size_t>(named->displayBone)]
                            : nullptr;
    for (int32_t i = 0; i < pointCount; ++i) {
        const auto ii = static_cast<size_t>(i);
        float f = 1.0f;
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        if (ii < displayValues.size()) {
            const float d = displayValues[ii];
            if (shown)
                for (int c = 0; c < 3; ++c) rgb[c] = d * shown->color[c];
            f = 1.0f - d;
        }
        for (int k = 0; k < 4; ++k) {
            const float amount = f * pointWeights[4 * ii + static_cast<size_t>(k)];
            const int32_t b = pointBones[4 * ii + static_cast<size_t>(k)];
            // Written as a negated comparison so that a NaN weight is skipped along with zero and
            // negative ones. Indices outside the bone list are skipped too, and their share is not
            // handed to the other bones.
            if (!(amount > 0.0f) || b < 0 || b >= boneCount) continue;
            const Bone* bone = named->weightedByBones[static_cast<size_t>(b)];
            if (!bone) continue;
            for (int c = 0; c < 3; ++c) rgb[c] += amount * bone->color[c];
        }
        // The top byte is full alpha and channel 0 sits in the lowest byte. Channels 200, 100, 0
        // pack to 0xFF0064C8. The clamp keeps a sum above 255 from spilling into the next channel.
        uint32_t packed = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            packed |= static_cast<uint32_t>(std::clamp(rgb[c], 0.0f, 255.0f)) << (8 * c);
        colours[ii] = packed;
    }
    weightsChanged = 0;
}

void InstanceMesh::Draw(Draw3D* drawer, int passKind, int pass)
{
    const bool showing = theSkinDisplay.showWeights || theSkinDisplay.showWeightsAlt;
    SimpleSolid* drawn = showing ? NewestUnsubdivided() : Newest();
    if (!drawn) return;
    drawer->PushMatrix();
    // Only the source placement is pushed here. The named object's own placement has to be on the
    // matrix stack already, which is why NamedObjectCom::Draw calls this after DrawSetup.
    drawer->TranslateVector(sourcePlacement.origin);
    drawer->MultMatrix(sourcePlacement.orientation);
    if (!theSkinDisplay.showWeights) {
        owner->DrawPass(drawer, passKind, pass, drawn, nullptr);
    } else {
        // Colours are cached between draws. Code that alters weights or display values must set
        // weightsChanged, as SetWeightDisplayBone, ApplyPaintedWeights and RestoreWeightTables do,
        // or the old colours stay on screen.
        if (colours.empty() || weightsChanged) BuildWeightColours(owner);
        bool savedShading = false;
        if (passKind == 1) savedShading = drawer->SetSmoothShading(true);
        owner->DrawPass(drawer, passKind, pass, drawn, colours.data());
        if (passKind == 1) drawer->SetSmoothShading(savedShading);
    }
    drawer->PopMatrix();
}

// ---- The reference ----

void NamedObjectCom::ResolveObjectReferences(Project* project)
{
    // Cleared first, so an empty name or a missing project leaves no stale pointer. The cast also
    // yields null when the item found under that name is not an Object.
    object = nullptr;
    if (!project || objectName.empty()) return;
    object = dynamic_cast<Object*>(project->objects.Find(objectName.c_str()));
}

// Each stage is a mesh of its own with its own material references, so all four are resolved, not
// just the one being drawn.
void NamedObjectCom::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    for (auto& instance : instances)
        for (SimpleSolid* m : {instance->baseMesh.get(), instance->morphedMesh.get(), instance->skinnedMesh.get(),
                               instance->subdividedMesh.get()})
            if (m) m->ResolveMaterials(projectMaterials, objectMaterials);
}

// The new name is looked up at once, so the project must already list the object under it;
// otherwise the reference ends up null. A null new name empties the reference.
void NamedObjectCom::RenameObjectReference(Project* project, const char* oldName, const char* newName)
{
    if (!oldName || objectName != oldName) return;
    objectName = newName ? newName : "";
    ResolveObjectReferences(project);
}

int NamedObjectCom::CountObjectReferences(NamedItem* referenced, bool* ask)
{
    // The null test comes first because an unresolved reference is null as well, and two nulls
    // would otherwise count as a match.
    if (!referenced || referenced != object) return 0;
    AskAbout("Referenced Object \"%s\"\nin NamedObject \"%s\"", objectName, GetName(), ask);
    return 1;
}

int NamedObjectCom::CountMissingObjects(bool* ask)
{
    // A reference with an empty name also counts as missing, since only the resolved pointer is
    // tested.
    if (object) return 0;
    AskAbout("Missing Object \"%s\"\nin NamedObject \"%s\"", objectName, GetName(), ask);
    return 1;
}

// The passes are gathered from the object's top-level components, not from the instances. The
// result is kept in one of two slots, chosen by the flag.
uint32_t NamedObjectCom::GetDrawPasses(Draw3D* drawer, bool which, int option)
{
    uint32_t mask = 0;
    if (object)
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) mask |= c->GetDrawPasses(drawer, which, option);
    drawPasses[which ? 1 : 0] = mask;
    return mask;
}

// Also clears the selection inside the referenced object, which other named objects may be using
// too. The return value speaks only of this component's own selection.
bool NamedObjectCom::Deselect()
{
    const bool was = selected;
    selected = 0;
    if (object) object->DeselectAll();
    return was;
}

// This kind has no conversion to offer. The output is still nulled, so the caller never reads an
// old pointer.
int NamedObjectCom::ConvertToMesh(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    return 0;
}

int NamedObjectCom::ConvertEdgesToPaths(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    return 0;
}

float NamedObjectCom::GetScale() { return scale; }

// Nothing is rescaled here. The instance matrices pick up the new value when UpdateFromObject next
// runs and finds the dirty flag.
void NamedObjectCom::SetScale(float value)
{
    scale = value;
    instanceDirty = 1;
}

// The flag is copied to every instance, and draw caches are marked stale only where it really
// changes. All four stages are marked, because any of them may be the next one drawn.
bool NamedObjectCom::SetDisplayFlag(uint8_t flag)
{
    const bool changed = ComRec::SetDisplayFlag(flag);
    for (auto& instance : instances) {
        if (instance->highlight == flag) continue;
        instance->highlight = flag;
        for (SimpleSolid* m : {instance->baseMesh.get(), instance->morphedMesh.get(), instance->skinnedMesh.get(),
                               instance->subdividedMesh.get()})
            DropDrawCaches(m);
    }
    return changed;
}

int NamedObjectCom::EditProperties(UndoList* undo)
{
    // The record is made before the dialog opens so that it holds the old state. If the dialog is
    // cancelled it is simply destroyed, and the undo list stays as it was.
    auto record = undo ? std::make_unique<UndoEditNamedCom>(figure, ownerBone, this) : nullptr;
    if (!theComponentDialogs->EditNamedObject(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        undo->Add(std::move(record));
    }
    // Makes the stored counter differ from the object's, so the next UpdateFromObject rebuilds the
    // instances with the edited values.
    seenObjectCounter = -1;
    return 1;
}

// ---- Instances ----

bool NamedObjectCom::UpdateFromObject()
{
    if (!object) {
        // Instances built earlier are left alone. Resetting the counter ensures a rebuild once the
        // reference resolves again, even if the object's own counter has not moved.
        seenOwnCounter = -1;
        return false;
    }
    // Rebuilds when the object changed, this component changed, or either flag is set. The new
    // records have no morphed, skinned or subdivided mesh, so a true result tells the caller that
    // those stages must be made again.
    if (object->changeCounter == seenObjectCounter && changeCounter == seenOwnCounter && instanceDirty == 0 &&
        !rebuild)
        return false;
    builtPlacement = base;
    if (rebuild) Build();
    // The previous records are set aside rather than destroyed, so AddInstance can take each one
    // back by name along with its weights. Those left unclaimed, whose component is gone or
    // renamed, are freed on return.
    std::vector<std::unique_ptr<InstanceMesh>> old = std::move(instances);
    instances.clear();
    morphTargetNames.DeleteAll();
    BuildInstances(object->FirstComponent(), old);
    // The counters are read after the build, so a change made while building counts as seen and
    // does not trigger another rebuild.
    seenObjectCounter = object->changeCounter;
    seenOwnCounter = changeCounter;
    instanceDirty = 0;
    boundsDirty = 1;
    return true;
}

// Walks the component list depth first. A group adds no instance itself, only those of its
// children. Stale components are built first, because the copy is taken from their finished mesh.
void NamedObjectCom::BuildInstances(ComRec* list, std::vector<std::unique_ptr<InstanceMesh>>& old)
{
    for (ComRec* c = list; c; c = c->NextComponent()) {
        if (c->rebuild) c->Build();
        switch (c->kind) {
        case SHAPE_GROUP:
            BuildInstances(c->GetChildComponents(), old);
            break;
        case SHAPE_MODIFIER: {
            auto* modifier = static_cast<ModifierCom*>(c);
            // The deformed mesh is made on demand. If it still does not exist afterwards,
            // AddInstance ignores the null, and the 45 degree fallback goes unused.
            if (!modifier->deformedMesh) modifier->DeformBoundMesh();
            SimpleSolid* source = modifier->deformedMesh.get();
            AddInstance(c, source, 0, source ? source->smoothingAngle : 45.0f, old);
            break;
        }
        case SHAPE_SUBDIVISION: {
            auto* subdivision = static_cast<SubDivisionCom*>(c);
            AddInstance(c, c->mesh.get(), theRenderingFlag ? subdivision->renderLevel : subdivision->workingLevel,
                        subdivision->smoothAngle, old);
            break;
        }
        default:
            AddInstance(c, c->mesh.get(), 0, c->mesh ? c->mesh->smoothingAngle : 45.0f, old);
            break;
        }
    }
}

// Makes or renews the instance for one component. The mesh is cloned, so morphing and skinning
// here never touch the object, which several figures may share.
void NamedObjectCom::AddInstance(ComRec* source, SimpleSolid* sourceMesh, int32_t level, float angle,
                                 std::vector<std::unique_ptr<InstanceMesh>>& old)
{
    if (!sourceMesh) return;
    std::unique_ptr<SimpleSolid> copy = sourceMesh->Clone();
    std::unique_ptr<InstanceMesh> record;
    // The match is by name, and a claimed record leaves the old list. Two components with the same
    // name therefore take two different records, in the order they were built.
    for (auto it = old.begin(); it != old.end(); ++it)
        if ((*it)->name == source->name) {
            record = std::move(*it);
            old.erase(it);
            break;
        }
    if (!record) {
        record = std::make_unique<InstanceMesh>(this, source->GetName(), nullptr);
        record->layer = source->layer;
    }
    if (record->subdivisionLevel != level) record->subdividedMesh.reset();
    record->subdivisionLevel = level;
    record->smoothingAngle = angle;
    Placement global;
    source->GetGlobalPlacement(global);
    record->SetSourcePlacement(global);
    record->SetInstancePlacement(base, extraMatrix, scale);
    record->BuildBoneMatrices(this);
    record->baseMesh = std::move(copy);
    // The new base could be allocated at the address of the old one, and the address test in
    // MapNormalsToPoints would then accept an outdated map.
    record->normalMapBase = nullptr;
    record->morphedMesh.reset();
    record->skinnedMesh.reset();
    record->subdividedMesh.reset();
    // The source's morph targets, offsets of the base mesh just copied.
    record->morphTargets.DeleteAll();
    for (auto* r = static_cast<MorphTargetOffsets*>(source->GetMorphTargetOffsets()); r; r = r->NextRecord()) {
        MorphTargetOffsets* entry = record->FindOrAddMorphTarget(r->GetName());
        if (!entry) continue;
        for (int32_t i = 0; i < r->count; ++i) entry->Append(r->pointIndices[i], r->offsets[i]);
        // This list is the union over all instances, so a target that occurs in several meshes is
        // entered once.
        if (!morphTargetNames.Find(r->GetName())) {
            auto* known = new NamedItem(r->GetName());
            morphTargetNames.Insert(known);
            AppendToItemChain(morphTargetNames.first, known);
        }
    }
    // Inserting at the front reverses the order: components A, B, C give instances C, B, A. Other
    // code finds instances by name and does not rely on their position.
    instances.insert(instances.begin(), std::move(record));
}

// Builds the object's stale top-level components, then measures. The bounds still come from the
// existing instances if there are any, which is why UpdateFromObject marks them dirty again after
// replacing those.
void NamedObjectCom::Build()
{
    if (object)
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (c->rebuild) c->Build();
    rebuild = 0;
    GetBoundsUnderMatrix(box, nullptr, false, false, false);
    boundsDirty = 0;
}

// Measures in the object's space, followed by the given matrix. The named object's own placement
// and scale are not included. A result of 0 means that nothing was measured.
int NamedObjectCom::GetBoundsUnderMatrix(float out[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                         bool /*selectedElementsOnly*/)
{
    if (!object) return 0;
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    const Float4x4 given = matrix ? *matrix : Float4x4{};
    // Before the first UpdateFromObject there are no instances, so the object's own components are
    // measured instead.
    if (instances.empty()) return GetComRecListBoundingBox(object->FirstComponent(), out, &given, false, false, false);
    bool found = false;
    for (auto& instance : instances) {
        SimpleSolid* m = instance->Newest();
        float b[6];
        if (m && m->BoundsUnderMatrix(b, Float4x4::Multiply(instance->sourceMatrix, given), false)) MergeBox(out, b, found);
    }
    return found ? 1 : 0;
}

int NamedObjectCom::UpdateBounds()
{
    const int found = GetBoundsUnderMatrix(box, nullptr, false, false, false);
    boundsDirty = 0;
    return found;
}

bool NamedObjectCom::GetMeshBounds(float out[6])
{
    if (!object) return false;
    // Bounds are measured lazily: changes to the meshes or the pose only set the flag, and the
    // first request afterwards pays for the work.
    if (boundsDirty) {
        GetBoundsUnderMatrix(box, nullptr, false, false, false);
        boundsDirty = 0;
    }
    std::copy_n(box, 6, out);
    return true;
}

int NamedObjectCom::CheckRenderRebuild(void*, void*)
{
    if (!object) return 0;
    // The render level and the working level can differ. Only when an instance's level really
    // changes are the subdivided meshes made again.
    if (UpdateSubdivisionLevels()) UpdateSubdivisions();
    return 1;
}

bool NamedObjectCom::UpdateSubdivisionLevels()
{
    if (!object) return false;
    bool changed = false;
    // A stack of sibling lists replaces recursion. The children of an empty group are pushed as
    // null, which the inner loop skips.
    std::vector<ComRec*> pending{object->FirstComponent()};
    while (!pending.empty()) {
        ComRec* c = pending.back();
        pending.pop_back();
        for (; c; c = c->NextComponent()) {
            if (c->kind == SHAPE_GROUP) pending.push_back(c->GetChildComponents());
            if (c->kind != SHAPE_SUBDIVISION) continue;
            auto* subdivision = static_cast<SubDivisionCom*>(c);
            const int32_t level = theRenderingFlag ? subdivision->renderLevel : subdivision->workingLevel;
            for (auto& instance : instances)
                if (instance->name == c->name && instance->subdivisionLevel != level) {
                    instance->subdivisionLevel = level;
                    // The old surface has the wrong number of steps. Dropping it is also what
                    // makes UpdateSubdivisions build a new one, since it skips instances that
                    // still have one.
                    instance->subdividedMesh.reset();
                    changed = true;
                }
        }
    }
    return changed;
}

// Must run after morphing and skinning, because it refines the newest mesh those stages left
// behind. To refresh a surface after the shape changes, its subdividedMesh has to be reset first.
void NamedObjectCom::UpdateSubdivisions()
{
    for (auto& instance : instances) {
        boundsDirty = 1;
        if (instance->subdivisionLevel < 1 || instance->subdividedMesh) continue;
        SimpleSolid* source = instance->NewestUnsubdivided();
        if (!source) continue;
        // As the subdivision component builds its own surface: no more steps
        // than the face budget allows, and a build that runs out of memory
        // leaves the instance unsubdivided.
        const int32_t level = source->StepsWithinFaceBudget(instance->subdivisionLevel);
        if (level < 1) continue;
        std::unique_ptr<SimpleSolid> made;
        try {
            made = source->Subdivide(0.0f);
            // The first step works on the source, which stays untouched, and each later step on
            // the previous result. Level 3 is one step above and two here, and a step that returns
            // null ends the loop.
            for (int32_t i = 1; made && i < level; ++i) made = made->Subdivide(0.0f);
        } catch (const std::bad_alloc&) {
            made.reset();
        }
        if (!made) continue;
        made->smoothingAngle = std::clamp(instance->smoothingAngle, 0.0f, 180.0f);
        made->ComputeNormals();
        made->ShrinkToFit();
        instance->subdividedMesh = std::move(made);
    }
}

// Starts a new round of morphing. ApplyMorphTarget adds to whatever morphed mesh exists, so
// without this call the offsets of the previous pose would stay in the shape.
int NamedObjectCom::ClearMorphTargetOffsets()
{
    for (auto& instance : instances) {
        // A skinned copy of an unmorphed base keeps its shape: the next
        // skinning moves its points in place rather than copying the base
        // again, so its draw arrays are refreshed rather than built anew.
        if (instance->morphedMesh || skinningMode == SKINNING_NONE) instance->skinnedMesh.reset();
        instance->morphedMesh.reset();
        instance->subdividedMesh.reset();
    }
    return static_cast<int>(instances.size());
}

int NamedObjectCom::ApplyMorphTarget(void*, void* weighted)
{
    const auto* w = static_cast<const MorphTargetWeight*>(weighted);
    if (!w) return 0;
    int total = 0;
    for (auto& instance : instances) {
        const MorphTargetOffsets* record = instance->FindMorphTarget(w->name);
        if (!record || !instance->baseMesh) continue;
        // The copy is made only when a target really affects this instance. Further targets are
        // applied to the same copy, so their offsets add up while the base mesh stays clean.
        if (!instance->morphedMesh) instance->morphedMesh = instance->baseMesh->Clone();
        total += record->ApplyToMesh(instance->morphedMesh.get(), w->weight);
        boundsDirty = 1;
    }
    return total;
}

int NamedObjectCom::RenameMorphTarget(void* owner, void* rename)
{
    const auto* r = static_cast<const MorphTargetRename*>(rename);
    if (!r || !object || static_cast<Object*>(owner) != object) return 0;
    NamedItem* known = morphTargetNames.Find(r->oldName);
    if (!known) return 0;
    morphTargetNames.Rename(known, r->newName);
    // The instances answer ApplyMorphTarget under the new name at once, not
    // only after their next build.
    for (auto& instance : instances)
        if (MorphTargetOffsets* record = instance->FindMorphTarget(r->oldName))
            instance->morphTargets.Rename(record, r->newName);
    return 1;
}

int NamedObjectCom::UsesMorphTargetName(void* owner, void* name)
{
    // The named object that refers to the owner is left out, so a hit means the name is in use
    // through some other object.
    if (static_cast<Object*>(owner) == object) return 0;
    return name && morphTargetNames.Find(static_cast<const char*>(name)) ? 1 : 0;
}

int NamedObjectCom::CollectMorphTargetNames(void* a, void* b)
{
    return object ? ForEachComRecArgs(object->FirstComponent(), &ComRec::CollectMorphTargetNames, a, b) : 0;
}

int NamedObjectCom::MarkMorphTargetChanged(void* owner, void* name)
{
    // A null owner matches whatever object is referenced, and any other owner must be that object.
    // Only the dirty flag is set; the offsets are copied again at the next UpdateFromObject.
    if (!object || (owner && static_cast<Object*>(owner) != object)) return 0;
    if (!name || !morphTargetNames.Find(static_cast<const char*>(name))) return 0;
    instanceDirty = 1;
    return 1;
}

int NamedObjectCom::BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                                    const LightParameters* lightRecord)
{
    if (!list) return 0;
    // As drawn: the scale, the base rotation and origin, then the caller's
    // matrix; the drag preview's extra matrix is left out.
    Float4x4 frame;
    GetBaseTransform(frame);
    if (scale != 1.0f) {
        Float4x4 scaling;
        scaling.At(0, 0) = scaling.At(1, 1) = scaling.At(2, 2) = scale;
        frame = Float4x4::Multiply(scaling, frame);
    }
    const Float4x4 outer = Float4x4::Multiply(frame, matrix);
    // A missing light record is treated like an infinite light, so the light argument is then not
    // handled as a point source.
    const bool pointLight = lightRecord && lightRecord->kind != LIGHT_INFINITE;
    int edges = 0;
    for (auto& instance : instances)
        if (SimpleSolid* m = instance->Newest())
            edges += m->BuildSilhouette(*list, light, Float4x4::Multiply(instance->sourceMatrix, outer), pointLight);
    return edges;
}

// Points end up in the object's space, without this component's placement or scale. The result is
// never null but may be an empty mesh.
std::unique_ptr<SimpleSolid> NamedObjectCom::BuildCombinedMesh()
{
    auto combined = std::make_unique<SimpleSolid>();
    for (auto& instance : instances) {
        SimpleSolid* m = instance->Newest();
        if (!m) continue;
        combined->AppendMesh(*m, instance->sourceMatrix);
    }
    return combined;
}

// ---- Bones ----

void NamedObjectCom::ResolveWeightBones(Figure* inFigure)
{
    // This list runs parallel to the names. A bone that is not found stays as a null entry instead
    // of being removed, because the points store indices into the list and a gap closed up would
    // shift them to other bones.
    weightedByBones.assign(weightedByNames.size(), nullptr);
    if (!inFigure) return;
    for (size_t j = 0; j < weightedByNames.size(); ++j) weightedByBones[j] = inFigure->FindBone(weightedByNames[j].c_str());
}

void NamedObjectCom::PlacementRestored()
{
    if (!figure) return;
    UpdateFromObject();
    UndoRefreshFigure(figure, 2, 6);
}

void NamedObjectCom::UpdatePoseMatrices(Figure* inFigure, Bone* owner)
{
    if (!owner) return;
    // The bones' current matrices are refreshed from the root down before any is read below.
    if (inFigure && inFigure->root) Bone::UpdateMatrices(inFigure->root, Float4x4{});
    Float4x4 o, oInverse;
    Bone::BuildMatrix(owner, &o, false);
    o.Inverse(oInverse);
    const Float4x4 w = owner->GetMatrix();
    for (size_t j = 0; j < weightedByBones.size(); ++j) {
        const Bone* bone = weightedByBones[j];
        if (!bone) continue;  // unresolved: keeps its matrix
        if (bone == owner) {
            boneMatrices[j] = Float4x4{};
            continue;
        }
        Float4x4 cInverse, p;
        bone->GetMatrix().Inverse(cInverse);
        Bone::BuildMatrix(bone, &p, false);
        // Reads left to right: out of the owner's space by its current matrix, into the bone's
        // space, out again by the bone's built matrix, and back into the owner's space. If both
        // current matrices equal the built ones, everything cancels to identity. The owner itself
        // always cancels, hence the shortcut above.
        boneMatrices[j] = Float4x4::Multiply(Float4x4::Multiply(Float4x4::Multiply(w, cInverse), p), oInverse);
    }
    for (auto& instance : instances) instance->BuildBoneMatrices(this);
    boundsDirty = 1;
}

// ---- Weight tables and painting ----

WeightTableList* NamedObjectCom::GetWeightTables()
{
    // With shared weights, the tables belong to the figure's component of the same name. The kind
    // is checked before the cast, and null is returned when there is no such holder, so callers
    // must test the result.
    if (!sharedWeights) return &weightTables;
    if (!figure) return nullptr;
    ComRec* holder = figure->FindComponent(GetName());
    if (holder == this) return &weightTables;
    if (!holder || holder->kind != SHAPE_NAMED) return nullptr;
    return &static_cast<NamedObjectCom*>(holder)->weightTables;
}

int NamedObjectCom::SetSharedWeights(void* a, void*)
{
    // The first argument serves only as a flag. The own tables are emptied either way; after
    // sharing is turned off, SyncWeightTables fills them again from the instances.
    sharedWeights = a != nullptr;
    weightTables.clear();
    return 1;
}

int32_t NamedObjectCom::SyncWeightTables()
{
    if (skinningMode != SKINNING_PAINTED || sharedWeights) return 0;
    int32_t made = 0;
    for (auto& instance : instances) {
        WeightTable* table = FindWeightTable(instance->name);
        if (!table) {
            weightTables.insert(weightTables.begin(), std::make_unique<WeightTable>());
            table = weightTables.front().get();
            table->meshName = instance->name;
            ++made;
        }
        // The instance's weights are fitted to the base mesh's point count first, and the table
        // then copies them. The instances are the source here, and whatever the table held is
        // overwritten.
        instance->ResizeWeights(instance->baseMesh ? instance->baseMesh->pointCount : 0, nullptr);
        table->Resize(instance->pointCount);
        table->bones = instance->pointBones;
        table->weights = instance->pointWeights;
    }
    RelinkParts();
    return made;
}

void NamedObjectCom::RelinkParts()
{
    for (auto& instance : instances) {
        const auto* source =
            object ? static_cast<const ComRec*>(object->container.components.Find(instance->name.c_str())) : nullptr;
        // An instance whose component can no longer be found by name falls back to layer 0.
        instance->layer = source ? source->layer : 0;
    }
}

void NamedObjectCom::SelectWeightBones()
{
    if (skinningMode == SKINNING_NONE) return;
    for (Bone* bone : weightedByBones)
        if (bone) bone->SetSelected(true, false, false);
}

void NamedObjectCom::SetWeightDisplayBone(bool show, Bone* bone)
{
    // A bone that does not weight this object gives no valid index and is handled like no bone.
    // Display values are emptied or zeroed in every case, so strokes not yet applied are dropped.
    displayBone = show && bone ? WeightedByIndex(bone) : -1;
    for (auto& instance : instances) {
        instance->displayValues.clear();
        if (show && displayBone >= 0) instance->displayValues.assign(static_cast<size_t>(instance->pointCount), 0.0f);
        instance->weightsChanged = 1;
    }
}

// The entries point into the instances and own nothing. They are valid only until the instances
// are rebuilt or SetWeightDisplayBone replaces the display values.
std::vector<PaintData> NamedObjectCom::GetPaintData()
{
    std::vector<PaintData> data;
    for (auto& instance : instances) {
        PaintData d;
        d.pointCount = instance->pointCount;
        d.mesh = instance->NewestUnsubdivided();
        d.displayValues = instance->displayValues.empty() ? nullptr : instance->displayValues.data();
        d.toOwner = Float4x4::Multiply(instance->sourceMatrix, instance->instanceMatrix);
        data.push_back(d);
    }
    return data;
}

void NamedObjectCom::ApplyPaintedWeights()
{
    const int32_t b = displayBone;
    if (b < 0) return;
    for (auto& instance : instances) {
        const size_t n = std::min(instance->displayValues.size(), static_cast<size_t>(instance->pointCount));
        for (size_t i = 0; i < n; ++i) {
            float& v = instance->displayValues[i];
            if (!(v > 0.0f)) continue;
            float* w = &instance->pointWeights[4 * i];
            int32_t* bones = &instance->pointBones[4 * i];
            // Full paint gives the point to this bone alone. The free slots get bone 0 with weight
            // 0, so an index of 0 by itself does not mean that the bone has influence.
            if (v >= 1.0f) {
                for (int k = 0; k < 4; ++k) {
                    w[k] = k == 0 ? 1.0f : 0.0f;
                    bones[k] = k == 0 ? b : 0;
                }
            } else {
                // The old weights make room for the painted share. With A 0.6 and B 0.4, painting
                // B by 0.5 gives A 0.3 and B 0.2 + 0.5 = 0.7, which still sums to 1.
                for (int k = 0; k < 4; ++k) w[k] *= 1.0f - v;
                int slot = -1;
                for (int k = 0; k < 4 && slot < 0; ++k)
                    if (bones[k] == b) slot = k;
                if (slot >= 0) {
                    w[slot] += v;
                } else {
                    // With no slot for this bone, the last one is given up. Weights 0.4, 0.3, 0.2,
                    // 0.1 painted by 0.5 become 0.2, 0.15, 0.1, 0.5; the sum of 0.95 is why
                    // normalising follows.
                    bones[3] = b;
                    w[3] = v;
                }
                MergeDuplicateBones(w, bones);
                NormalizeAndSortWeights(w, bones);
            }
            // The stroke is used up, so a second call does not paint it again.
            v = 0.0f;
        }
        if (skinningMode == SKINNING_PAINTED) {
            if (WeightTable* table = FindWeightTable(instance->name)) {
                table->Resize(instance->pointCount);
                table->bones = instance->pointBones;
                table->weights = instance->pointWeights;
            }
        }
        instance->weightsChanged = 1;
    }
    weightsChanged = 1;
}

WeightTableList NamedObjectCom::CopyWeightTables(int32_t* size)
{
    WeightTableList copy;
    int32_t bytes = 0;
    if (const WeightTableList* tables = GetWeightTables())
        for (const auto& t : *tables) {
            copy.push_back(std::make_unique<WeightTable>(*t));
            // The 32 bytes per point are four bone indices and four weights of 4 bytes each. A
            // table of 100 points therefore counts 3220 bytes with the fixed part.
            bytes += 20 + 32 * t->Count();
        }
    if (size) *size = bytes;
    return copy;
}

void NamedObjectCom::RestoreWeightTables(const WeightTableList* list)
{
    if (list) {
        for (const auto& saved : *list) {
            // Tables are matched by mesh name, and a saved one without a counterpart is skipped
            // rather than recreated.
            WeightTable* table = FindWeightTable(saved->meshName);
            if (!table) continue;
            table->weights = saved->weights;
            table->bones = saved->bones;
        }
    }
    weightsChanged = 1;
    // The instances deform with their own copies of the weights: they take
    // the restored ones, or an undone paint step would still bend the skin.
    for (auto& instance : instances) {
        instance->weightsChanged = 1;
        const WeightTable* table = list ? FindWeightTable(instance->name) : nullptr;
        // Saved weights fit only a mesh with the same number of points. After a change in point
        // count the instance keeps the weights it has.
        if (!table || table->Count() != instance->pointCount) continue;
        instance->pointBones = table->bones;
        instance->pointWeights = table->weights;
    }
}

// ---- Drawing ----

void NamedObjectCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer || hidden) return;
    const int32_t shownLayer = GetLayer();
    const LayerTable* figureTable = figure ? figure->GetLayerTable() : nullptr;
    // Layers run from 0 to 7. Without a figure there is no layer table, and nothing is drawn.
    if (shownLayer > 7 || !figureTable || !figureTable->IsVisible(shownLayer)) return;

    ComponentDrawOptions& options = theComponentDrawOptions;
    const bool savedDrawAsSelected = options.drawAsSelected;
    const bool savedBoxes = options.boundingBoxes;
    const bool savedCreases = theGuiOptions.showCreases;
    if (selected) options.drawAsSelected = true;
    // These settings are global, so they are saved above and put back at the end; an early return
    // in between would leak them into other drawing. Boxes are turned off so the components do not
    // draw their own, and the saved value decides on the single box below.
    options.boundingBoxes = false;
    theGuiOptions.showCreases = false;
    if (DrawSetup(drawer, passKind)) {
        drawer->PushMatrix();
        // The last pass draws only the box, once, around all instances. A highlight shows it even
        // when boxes are turned off.
        if (pass == kLastDrawPass) {
            float b[6];
            if (passKind != 0 && ((selected && savedBoxes) || highlight) && GetMeshBounds(b))
                DrawSelectionBox(drawer, {b[0], b[1], b[2]}, {b[3], b[4], b[5]},
                                 GroupCom::GetGroupBoxColor(highlight != 0));
        } else if (object) {
            // Until instances exist, the object draws itself. Afterwards the instances are drawn
            // instead, each filtered by the object's own layer table, in addition to the figure's
            // table tested above.
            if (instances.empty()) {
                object->Draw(drawer, passKind, pass);
            } else {
                const LayerTable* objectTable = object->GetLayerTable();
                for (auto& instance : instances) {
                    if (!objectTable || instance->layer > 7 || !objectTable->IsVisible(instance->layer)) continue;
                    instance->Draw(drawer, passKind, pass);
                }
            }
        }
        drawer->PopMatrix();
        // The second pop belongs to the matrix that DrawSetup leaves on the stack when it
        // succeeds, so both pops must stay inside this branch.
        drawer->PopMatrix();
    }
    options.drawAsSelected = savedDrawAsSelected;
    options.boundingBoxes = savedBoxes;
    theGuiOptions.showCreases = savedCreases;
}
