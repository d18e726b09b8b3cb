// The component base: construction, the base bodies of the virtual
// operations, placements as matrices, materials, bounds, statistics and the
// selection queries.
#include "model/ComRec.h"
#include "foundation/HandleItems.h"

#include "foundation/Messages.h"
#include "model/ComponentDrawOptions.h"
#include "model/UndoEditMeshProperties.h"
#include "model/UndoSetMaterial.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "mesh/TexGen.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Indexed directly by the shape kind, so the order must follow the kind numbers. A new kind needs
// an entry here and a higher upper limit in GetShapeKindConstantName.
const char* const kShapeKindConstants[] = {
    "SHAPE_KIND_UNKNOWN", "SHAPE_KIND_SPHERE",   "SHAPE_KIND_RECT_SOLID",  "SHAPE_KIND_MESH",
    "SHAPE_KIND_CYLINDER", "SHAPE_KIND_PATH",    "SHAPE_KIND_TEXT",        "SHAPE_KIND_MODIFIER",
    "SHAPE_KIND_SUBDIVISION", "SHAPE_KIND_IMAGE", "SHAPE_KIND_PARAM_PLUGIN", "SHAPE_KIND_GROUP",
    "SHAPE_KIND_NAMED",
};

// Read afresh on each call and may be null, which is why the callers below test the result or fall
// back to kDefaultMaterialName.
Material* DefaultMaterial() { return theMeshMaterialDefaults.defaultMaterial; }

} // namespace

const char* GetShapeKindConstantName(int32_t kind)
{
    return kind >= 1 && kind <= 12 ? kShapeKindConstants[kind] : kShapeKindConstants[0];
}

// The translation sits in elements 12 to 14, so in a product the left matrix applies first. The
// origin is stored after the rotation because the orientation fills the matrix first.
void Placement::ToMatrix(Float4x4& out) const
{
    orientation.ToMatrix(out);
    out.m[12] = origin.x;
    out.m[13] = origin.y;
    out.m[14] = origin.z;
}

void RotationMatrixOf(const Quaternion& q, Float4x4& out)
{
    // ToMatrix normalises and gives the identity below a length of 1e-6.
    q.ToMatrix(out);
}

// ---- Construction ----

ComRec::ComRec() : material(DefaultMaterial()), materialName(kDefaultMaterialName) {}

ComRec::~ComRec()
{
    ForgetHandleItem(this);
    materialName.clear();
    mesh.reset();
}

// ---- Animatable operations ----

Animatable* ComRec::GetChildren() { return GetChildComponents(); }
const char* ComRec::GetClassName() { return "ComRec"; }
const char* ComRec::GetKindName() { return "comrec"; }

// Adds to the running totals. Bytes are estimated from capacities rather than counts, because
// reserved but unused slots take memory too.
void ComRec::AddStatistics(StatisticsCounters* counters)
{
    if (!counters || !mesh) return;
    const SimpleSolid& m = *mesh;
    counters->points += m.pointCount;
    counters->edges += std::max(m.edgeCount - 1, 0);  // slot 0 is a placeholder
    counters->faces += m.faceCount;
    int32_t bytes = 13 * m.pointCapacity + 176;
    if (m.mirrored) bytes += 4 * m.pointCapacity;
    bytes += 4 * (3 * (53 * m.materialCount + m.binormalCapacity + m.normalCapacity + m.edgeCapacity)
                  + 2 * (5 * m.faceCapacity + m.texCoordCapacity) + m.indexCapacity);
    counters->bytes += bytes;
}

// Binds names to material records again. The object's own materials are searched before the
// project's, so they win when both have the name. When neither has it the default is used but
// materialName stays, so a later call can still find the material. An empty name leaves the
// pointer as it was.
void ComRec::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    if (!materialName.empty()) {
        Material* found = FindMaterialByName(objectMaterials, materialName.c_str());
        if (!found) found = FindMaterialByName(projectMaterials, materialName.c_str());
        material = found ? found : DefaultMaterial();
    }
    if (mesh) {
        // Slot 0 mirrors the component's own material name, so the mesh needs at least one slot
        // before the name is stored and the slots are resolved.
        if (mesh->materialCount < 1) mesh->ReserveMaterials(0);
        mesh->SetMaterialNameN(0, materialName.c_str());
        mesh->ResolveMaterials(projectMaterials, objectMaterials);
    }
}

// Marks are only set here, never cleared, so whoever wants a fresh answer must clear them
// beforehand. Without force, an unselected component marks nothing.
void ComRec::MarkMaterialsUsed(bool force)
{
    if (!force && !selected) return;
    if (material) material->mark = true;
    if (mesh)
        for (int slot = 0; slot < mesh->materialCount; slot++)
            if (Material* m = mesh->GetMaterialN(slot)) m->mark = true;
}

// Returns 1 at most, however many mesh slots use the material. ask works in both directions:
// cancelling the question sets it to false, so further calls sharing the flag go on counting
// without asking.
int ComRec::CountMaterialReferences(Material* wanted, bool* ask)
{
    if (!wanted) return 0;
    bool uses = material == wanted;
    if (!uses && mesh)
        for (int slot = 0; slot < mesh->materialCount && !uses; slot++) uses = mesh->GetMaterialN(slot) == wanted;
    if (!uses) return 0;
    if (ask && *ask) {
        std::string text = "Reference to Material \"" + wanted->name + "\"\nin Sub-Object \"" + name + "\"";
        if (AskOKCancel(text.c_str()) != 1) *ask = false;
    }
    return 1;
}

void ComRec::MaterialDeleted(const char* deletedName)
{
    if (!deletedName) return;
    // Sets the default without an undo record and passes it on to the mesh. Slots that name the
    // deleted material while the component itself uses another are handled by the next line.
    if (materialName == deletedName) SetMaterial(DefaultMaterial(), nullptr, false);
    if (mesh) mesh->ResetMaterialByName(deletedName);
}

// The mesh decides when there is one, since its slots may differ from the component's material;
// with neither mesh nor material the answer is 1. The result is also kept in drawPasses, one entry
// for each value of which.
uint32_t ComRec::GetDrawPasses(Draw3D*, bool which, int)
{
    uint32_t passes = 1;
    if (mesh)
        passes = mesh->GetDrawPasses(which);
    else if (material)
        passes = static_cast<uint32_t>(which ? material->passMaskB : material->passMaskA);
    drawPasses[which ? 1 : 0] = passes;
    return passes;
}

// True only when the state really changed, so a repeated call does not invalidate the display
// caches again. Deselect works the same way.
bool ComRec::Select()
{
    if (selected) return false;
    selected = 1;
    InvalidateDisplay2();
    return true;
}

bool ComRec::Deselect()
{
    if (!selected) return false;
    selected = 0;
    InvalidateDisplay2();
    return true;
}

// A member of a group takes the group's layer, and nested groups pass the question up to the
// outermost one. The member's own layer value is kept but not used meanwhile.
int32_t ComRec::GetLayer()
{
    if (parentGroup && parentGroup->kind == SHAPE_GROUP) return parentGroup->GetLayer();
    return layer;
}

// Walks from this component along NextComponent without entering children. CollectTree takes the
// same walk, so this count is the room its array needs.
int ComRec::CountTree()
{
    int count = 0;
    for (ComRec* c = this; c; c = c->NextComponent()) count++;
    return count;
}

// Appends at *count, so the caller must set it before the first call, and one array can gather
// several lists.
void ComRec::CollectTree(Animatable** array, int* count)
{
    for (ComRec* c = this; c; c = c->NextComponent()) array[(*count)++] = c;
}

// ---- Operations added by ComRec ----

ComRec* ComRec::GetChildComponents() { return nullptr; }
void ComRec::DrawLabels(Draw3D*, ViewProjection*) {}
// Clears the flag without making a mesh, so callers still have to test mesh after building.
void ComRec::Build() { rebuild = 0; }

int ComRec::EditProperties(UndoList*)
{
    ShowMessagef("No editable parameters for \"%s\"s", GetClassName());
    return 0;
}

// The box holds the minimum x, y, z and then the maximum. Building comes first because it may
// create or replace the mesh; a hidden or unselected component that the flags leave out is
// therefore still rebuilt. A null matrix means the mesh's own space.
int ComRec::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                 bool selectedElementsOnly)
{
    if (rebuild) Build();
    if (!mesh) return 0;
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    const Float4x4 identity;
    return mesh->BoundsUnderMatrix(box, matrix ? *matrix : identity, selectedElementsOnly) ? 1 : 0;
}

// Refreshes the stored bounds in mesh space. GetMeshBounds and CenterPivot only read them, so this
// has to run after the points have changed.
int ComRec::UpdateBounds()
{
    if (rebuild) Build();
    if (!mesh) return 0;
    float box[6];
    mesh->BoundsUnderMatrix(box, Float4x4{}, false);
    mesh->boundsMin = {box[0], box[1], box[2]};
    mesh->boundsMax = {box[3], box[4], box[5]};
    return 1;
}

bool ComRec::GetMeshBounds(float box[6])
{
    if (!mesh) return false;
    box[0] = mesh->boundsMin.x;
    box[1] = mesh->boundsMin.y;
    box[2] = mesh->boundsMin.z;
    box[3] = mesh->boundsMax.x;
    box[4] = mesh->boundsMax.y;
    box[5] = mesh->boundsMax.z;
    return true;
}

float ComRec::GetScale() { return 1.0f; }
void ComRec::SetScale(float) {}

// The caches are marked even when the flag stays the same; only the return value tells whether it
// changed.
bool ComRec::SetDisplayFlag(uint8_t flag)
{
    const bool changed = highlight != flag;
    highlight = flag;
    // The caches have no highlight mark of their own: the materials mark
    // refreshes their colours.
    if (mesh)
        for (MeshDrawArrays* cache : {mesh->smoothCache.get(), mesh->facetedCache.get()})
            if (cache) cache->changed = cache->materialsChanged = true;
    return changed;
}

bool ComRec::IsThreeD() { return false; }
bool ComRec::IsParametric() { return false; }
// A call through a member pointer to a virtual method still reaches the override of the actual
// class, so one pointer serves every kind of component.
int ComRec::CallMethod2(MemberOperation2 operation, void* a, void* b) { return (this->*operation)(a, b); }
int ComRec::CallMethod(MemberOperation operation) { return (this->*operation)(); }
int ComRec::ApplyMeshOperation(SSMeshOperation, intptr_t, intptr_t, intptr_t) { return 0; }

int ComRec::ApplyMeshOperationIfEditable(SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c)
{
    return IsEditable() ? ApplyMeshOperation(operation, a, b, c) : 0;
}

// Puts the pivot halfway between the stored bounds: 2 and 6 on an axis give (2 + 6) * 0.5 = 4. It
// does not recompute the bounds. The result is the rebuild flag, which may have been set before
// the call.
int ComRec::CenterPivot()
{
    float box[6];
    if (GetMeshBounds(box)) {
        pivot.origin = Point3{box[0] + box[3], box[1] + box[4], box[2] + box[5]} * 0.5f;
        rebuild = 1;
    }
    return rebuild;
}

void ComRec::SetProject(Project*) {}
int ComRec::CountMissingObjects(bool*) { return 0; }

void ComRec::RenameMaterial(const char* oldName, const char* newName)
{
    if (oldName && materialName == oldName) materialName = newName ? newName : "";
    if (mesh) mesh->ReplaceDiffuseTextureName(oldName, newName);
}

int ComRec::MarkTexturesUsed()
{
    int count = material ? material->MarkTexturesUsed() : 0;
    if (mesh) count += mesh->MarkTexturesUsed();
    return count;
}

// Drops the faceted cache only; the smooth one stays. bytes is added to, not set, so totals can
// run over many components.
int ComRec::FreeDisplayCache(int, int32_t* bytes)
{
    if (!mesh || !mesh->facetedCache) return 0;
    if (bytes) *bytes += static_cast<int32_t>(sizeof(MeshDrawArrays));
    mesh->facetedCache.reset();
    return 1;
}

int ComRec::FreeDisplayCache2()
{
    if (!mesh || !mesh->normalLinesCache) return 0;
    mesh->normalLinesCache.reset();
    return 1;
}

// Can still return null when Build makes no mesh, as the base version does.
SimpleSolid* ComRec::RebuildIfNeeded()
{
    if (rebuild || !mesh) Build();
    return mesh.get();
}

// Takes ownership of newMesh. The old mesh is released, not deleted, so the caller must already
// hold it or it leaks.
void ComRec::SetMeshPointer(SimpleSolid* newMesh)
{
    (void)mesh.release();
    mesh.reset(newMesh);
}

// For changed materials, in the smooth cache only. InvalidateDisplay2 is for selection changes and
// InvalidateDisplay3 for face state; both mark the smooth and the faceted cache.
void ComRec::InvalidateDisplay()
{
    if (mesh && mesh->smoothCache) mesh->smoothCache->changed = mesh->smoothCache->materialsChanged = true;
}

void ComRec::InvalidateDisplay2()
{
    if (!mesh) return;
    for (MeshDrawArrays* cache : {mesh->smoothCache.get(), mesh->facetedCache.get()})
        if (cache) cache->changed = cache->drawSelectedChanged = true;
    mesh->DropNormalLinesCache();
}

// count is the number of changes just made, so below 1 there is nothing to refresh.
void ComRec::InvalidateDisplay3(int count)
{
    if (count < 1 || !mesh) return;
    mesh->faceStateChanged = 1;
    for (MeshDrawArrays* cache : {mesh->smoothCache.get(), mesh->facetedCache.get()})
        if (cache) cache->changed = cache->faceDisplayChanged = true;
}

int ComRec::DeselectIfUneditable()
{
    if (IsEditable() || !selected) return 0;
    Deselect();
    return 1;
}

// Returns 1 only if the component was visible until now, so the results add up to the number newly
// hidden. The selection itself is left as it is.
int ComRec::HideIfSelected()
{
    if (!selected) return 0;
    const bool wasVisible = !hidden;
    hidden = 1;
    return wasVisible;
}

int ComRec::Unhide()
{
    const int was = hidden;
    hidden = 0;
    return was;
}

// Changes the name but not the material pointer; ResolveMaterials must run afterwards to bring the
// two together. Null is stored as an empty name, which ResolveMaterials skips.
void ComRec::SetMaterialName(const char* text)
{
    materialName = text ? text : "";
    if (mesh) mesh->SetMaterialNameN(0, materialName.c_str());
    rebuild = 1;
}

// The return value is 1 when the mesh has further materials, so that the name covers only part of
// it. The string still belongs to the mesh or the component and must not be kept across a change
// of name.
int ComRec::GetMaterialName(const char** out)
{
    if (mesh && mesh->materialCount > 0) {
        *out = mesh->GetMaterialNameN(0);
        return mesh->materialCount > 1;
    }
    *out = materialName.c_str();
    return 0;
}

void ComRec::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    if (undo) {
        // Recorded before the change: these records take the after state later.
        if (kind == SHAPE_MESH || kind == SHAPE_SUBDIVISION) {
            // A mesh can carry materials on single faces, so the record has to hold the state
            // before and after instead of one name. Moving the record into the list does not move
            // the object, so kept stays valid as long as the list holds it.
            auto record = std::make_unique<UndoEditMeshProperties>(this);
            UndoEditMeshProperties* kept = record.get();
            undo->Add(std::move(record));
            ApplyMaterial(newMaterial, keepMesh);
            kept->CaptureAfter(this);
            return;
        }
        const Material* target = newMaterial ? newMaterial : DefaultMaterial();
        // Other kinds need just the old and new names. The old one is read here, before
        // ApplyMaterial overwrites it.
        undo->Add(std::make_unique<UndoSetMaterial>(this, materialName.c_str(),
                                                    target ? target->name.c_str() : kDefaultMaterialName));
    }
    ApplyMaterial(newMaterial, keepMesh);
}

void ComRec::ApplyMaterial(Material* newMaterial, bool keepMesh)
{
    // No material means the default one.
    if (!newMaterial) newMaterial = DefaultMaterial();
    material = newMaterial;
    materialName = newMaterial ? newMaterial->name : std::string(kDefaultMaterialName);
    // With keepMesh the faces keep their materials and only the component's own pointer and name
    // change.
    if (!keepMesh && mesh && newMaterial) mesh->SetMaterial(newMaterial);
}

int ComRec::ProjectTextureCoordinates(const TexGen*, Object*, UndoList*, int) { return 0; }

void ComRec::GetTexGen(TexGen* out)
{
    if (out) out->Reset();
}

void ComRec::SetTexGen(const TexGen*) {}
bool ComRec::SupportsTexGen() { return false; }
bool ComRec::HasTexGen() { return false; }

// In mode 0 the component as a whole is tested. Otherwise mode is a set of element bits, one
// selected face, edge or point is enough, and neither wantedKind nor includeUnselected plays a
// part.
int ComRec::IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected)
{
    if (!IsEditable()) return 0;
    if (mode == 0) return (selected || includeUnselected) && (wantedKind == 0 || wantedKind == kind);
    if (!mesh) return 0;
    if (mode & ELEMENT_FACES)
        for (int f = 0; f < mesh->faceCount; f++)
            if (mesh->faces[f].flags & FACE_SELECTED) return 1;
    // Starts at 1 because edge slot 0 is a placeholder.
    if (mode & ELEMENT_EDGES)
        for (int e = 1; e < mesh->edgeCount; e++)
            if (mesh->edges[e].flags & EDGE_SELECTED) return 1;
    if (mode & ELEMENT_POINTS)
        for (int p = 0; p < mesh->pointCount; p++)
            if (mesh->pointFlags[p] & SP_SELECTED) return 1;
    return 0;
}

int ComRec::IsVisibleOfKind(int32_t wantedKind) { return IsEditable() && (wantedKind == 0 || wantedKind == kind); }
int ComRec::IsHiddenOfKind(int32_t wantedKind) { return wantedKind == 0 && hidden; }
// The bodies that just return 0, null or false stand for operations a plain component does not
// support; callers can invoke them on any component and read the result as nothing done.
int ComRec::ScaleSelected(const Float4x4&, UndoList*) { return 0; }
int ComRec::TransformPoints(const Float4x4&, bool, PointTransform*, UndoList*) { return 0; }
int ComRec::TransformShape(const Float4x4&, float, float, int, UndoList*) { return 0; }
bool ComRec::HasEditablePoints() { return false; }
int ComRec::TransformPivotOfMesh(const Float4x4&) { return 0; }
int ComRec::TransformBaseOfMesh(const Float4x4&) { return 0; }

ComRec* ComRec::GetIfSelectedOfKind(int32_t wantedKind)
{
    return selected && IsEditable() && (wantedKind == 0 || wantedKind == kind) ? this : nullptr;
}

// Adds this component at most once, even when many of its elements are selected. The caller
// provides the room in array and the starting count.
void ComRec::CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected)
{
    if (!IsEditable()) return;
    if (mode != 0) {
        if (IsSelectableOfKind(wantedKind, mode, includeUnselected)) array[(*count)++] = this;
        return;
    }
    if ((selected || includeUnselected) && (wantedKind == 0 || wantedKind == kind)) array[(*count)++] = this;
}

void ComRec::CollectVisible(ComRec** array, int* count, int32_t wantedKind)
{
    if (IsVisibleOfKind(wantedKind)) array[(*count)++] = this;
}

// Copies placement, name, material and layer, but not the mesh, selection or hidden state. An
// empty material name or a null material leaves the destination's own value standing.
void ComRec::CopyCommon(ComRec* destination)
{
    if (!destination) return;
    destination->base = base;
    destination->pivot = pivot;
    destination->SetName(GetName());
    if (!materialName.empty()) destination->materialName = materialName;
    if (material) destination->material = material;
    destination->layer = layer;
}

int ComRec::RecomputeNormals(bool) { return 0; }

// Binds the component to a record of the same name. keepMesh is true because only the pointer is
// renewed, and materials set on single faces must survive.
int ComRec::MatchMaterialName(Material* candidate, UndoList* undo)
{
    if (!candidate || materialName != candidate->name) return 0;
    SetMaterial(candidate, undo, true);
    return 1;
}

int ComRec::ReplaceMaterialName(const char* oldName, const char* newName)
{
    if (!oldName || materialName != oldName) return 0;
    SetMaterialName(newName);
    return 1;
}

// Each rename sees the result of the one before: A to B followed by B to C turns A into C. The
// order given by InTurn therefore matters.
void ComRec::ReplaceMaterialNames(const MaterialRenames& renames)
{
    for (const auto& [from, to] : renames.InTurn()) ReplaceMaterialName(from.c_str(), to.c_str());
}

// Clearing out even though nothing is converted keeps callers from reading a stale pointer;
// ConvertEdgesToPaths does the same.
int ComRec::ConvertToPaths(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    return 0;
}

int ComRec::ConvertEdgesToPaths(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    return 0;
}

// The rotation comes first, then the extra matrix, and the origin is added last so that the extra
// matrix does not move it. The extra matrix is left out while PivotDragActive is set. Enclosing
// groups are not applied here.
int ComRec::ComputeFacing(const Float4x4& viewMatrix, bool perspective)
{
    if (!mesh) return 0;
    Float4x4 m;
    RotationMatrixOf(base.orientation, m);
    if (extraMatrix && !PivotDragActive) m = Float4x4::Multiply(m, *extraMatrix);
    m.m[12] += base.origin.x;
    m.m[13] += base.origin.y;
    m.m[14] += base.origin.z;
    mesh->ComputeFacing(Float4x4::Multiply(m, viewMatrix), perspective);
    return 1;
}

int ComRec::CheckRenderRebuild(void*, void*) { return 0; }
void ComRec::PlacementRestored() {}
void ComRec::Write(void*) {}
int ComRec::SelectPointsInRect(ViewProjection*, const Float4x4&, bool, Object*) { return 0; }
int ComRec::DeselectAllPoints() { return mesh ? mesh->DeselectAllPoints() : 0; }
int ComRec::DeleteSelected(int, UndoList*) { return 0; }
int ComRec::SelectAll(int) { return 0; }
int ComRec::CountSelectedPoints() { return 0; }
int ComRec::SelectEdgesInRect(ViewProjection*, const Float4x4&, bool, Object*) { return 0; }
int ComRec::DeselectAllEdges() { return mesh ? mesh->DeselectAllEdges() : 0; }
int ComRec::SelectFacesInRect(ViewProjection*, const Float4x4&, bool, Object*) { return 0; }
int ComRec::DeselectAllFaces() { return mesh ? mesh->DeselectAllFaces() : 0; }
int ComRec::ClearFrontFacingFlags() { return mesh ? mesh->ClearFaceMarks() : 0; }

// Only the selected faces change; the component's own material and name stay. The undo record must
// be made before the mesh is touched and completed after it, and only SHAPE_MESH components get
// one.
int ComRec::SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo)
{
    if (!mesh || !newMaterial) return 0;
    UndoEditMeshProperties* kept = nullptr;
    if (undo && kind == SHAPE_MESH) {
        auto record = std::make_unique<UndoEditMeshProperties>(this);
        kept = record.get();
        undo->Add(std::move(record));
    }
    int changed = mesh->SetSelectedFacesMaterial(newMaterial);
    if (kept) kept->CaptureAfter(this);
    return changed;
}

int ComRec::AppendMesh(SimpleSolid*, const Placement&) { return 0; }
int ComRec::MergePoints(float, UndoList*) { return 0; }
int ComRec::MovePoints(float, float, float, UndoList*) { return 0; }
int ComRec::SetEdgeProperties(int, bool) { return 0; }
int ComRec::GetEdgeProperties(int*, bool) { return 0; }
// Works on the list it is given, not on this component.
int ComRec::SetEdgePropertiesOfList(ComRec* list, int value, bool allEdges)
{
    return SetEdgePropertiesComRecList(list, value, allEdges);
}
int ComRec::FlipNormals(UndoList*, bool) { return 0; }
int ComRec::FixNormals(UndoList*) { return 0; }

int ComRec::BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                            const LightParameters* lightRecord)
{
    // Comes before the test of mesh, because building may be what creates it.
    RebuildIfNeeded();
    if (!mesh || !list) return 0;
    // Mesh space to the caller's space: the base rotation, the base origin,
    // then the given matrix. The drag preview's extra matrix is left out.
    Float4x4 frame;
    GetBaseTransform(frame);
    // Without a light record, or with an infinite light, pointLight is false.
    const bool pointLight = lightRecord && lightRecord->kind != LIGHT_INFINITE;
    return mesh->BuildSilhouette(*list, light, Float4x4::Multiply(frame, matrix), pointLight);
}

int ComRec::CollectSelectedMesh(SimpleSolid**, ComRec**, int) { return 0; }
int ComRec::CollectMesh(SimpleSolid**, ComRec**, int) { return 0; }
// Compares addresses, not contents, and a null wanted never matches a component without a mesh.
ComRec* ComRec::FindByMesh(const SimpleSolid* wanted) { return wanted && mesh.get() == wanted ? this : nullptr; }
int ComRec::RemoveWeightsOf(Bone*) { return 0; }
int ComRec::AddMorphTarget(void*, void*) { return 0; }
int ComRec::EndEditMorphTarget(void*, void*) { return 0; }
int ComRec::RenameMorphTarget(void*, void*) { return 0; }
int ComRec::DeleteMorphTarget(void*, void*) { return 0; }
int ComRec::UsesMorphTargetName(void*, void*) { return 0; }
int ComRec::SetSharedWeights(void*, void*) { return 0; }
int ComRec::BeginEditMorphTarget() { return 0; }
int ComRec::ClearMorphTargetOffsets() { return 0; }
int ComRec::ApplyMorphTarget(void*, void*) { return 0; }
int ComRec::CopyMorphTarget(void*, void*) { return 0; }
void* ComRec::GetMorphTargetOffsets() { return nullptr; }
int ComRec::AddMorphTargetOffsets(void*) { return 0; }
int ComRec::CopyMorphTargetsFrom(ComRec*) { return 0; }
SimpleSolid* ComRec::GetSavedMesh() { return nullptr; }
int ComRec::CopySavedMeshFrom(ComRec*) { return 0; }
int ComRec::CollectMorphTargetNames(void*, void*) { return 0; }
int ComRec::IsAnimated(void*, void*) { return 0; }
int ComRec::UpdateForFrame(void*, void*) { return 0; }
void ComRec::ResolveTextures(Project*) {}
int ComRec::MarkMorphTargetChanged(void*, void*) { return 0; }

// ---- Placements as matrices ----

void ComRec::GetBaseTransform(Float4x4& out) const { base.ToMatrix(out); }

// Multiplies from the innermost group outwards. Each group's matrix goes on the right, so it acts
// after everything inside it.
void ComRec::GetGlobalTransform(Float4x4& out) const
{
    GetBaseTransform(out);
    for (const ComRec* g = parentGroup; g; g = g->parentGroup) {
        Float4x4 groupTransform;
        g->GetBaseTransform(groupTransform);
        out = Float4x4::Multiply(out, groupTransform);
    }
}

void ComRec::GetGlobalOrientation(Quaternion& out) const
{
    // Each enclosing group turns after the member, so its orientation goes on
    // the left, as in the global placement and transform.
    out = base.orientation;
    // out is both the right operand and the destination, so Multiply has to read its operands in
    // full before it writes.
    for (const ComRec* g = parentGroup; g; g = g->parentGroup) g->base.orientation.Multiply(out, out);
}

// Works out the parent's global placement first, then turns this origin by it and adds the
// parent's origin. With a parent at (10, 0, 0) turned 180 degrees about z, a member at (1, 0, 0)
// turns to (-1, 0, 0) and lands at (9, 0, 0).
void ComRec::GetGlobalPlacement(Placement& out) const
{
    if (!parentGroup) {
        out = base;
        return;
    }
    Placement parent;
    parentGroup->GetGlobalPlacement(parent);
    parent.orientation.Multiply(out.orientation, base.orientation);
    Point3 turned;
    parent.orientation.RotatedVector(turned, base.origin);
    out.origin = parent.origin + turned;
}

void ComRec::GetGlobalPosition(Point3& out) const
{
    Float4x4 m;
    GetGlobalTransform(m);
    out = {m.m[12], m.m[13], m.m[14]};
}

bool ComRec::GetViewBoundingBox(float box[6], const Float4x4& viewMatrix)
{
    Float4x4 m;
    RotationMatrixOf(base.orientation, m);
    if (extraMatrix) m = Float4x4::Multiply(m, *extraMatrix);
    Point3 position;
    GetGlobalPosition(position);
    m.m[12] += position.x;
    m.m[13] += position.y;
    m.m[14] += position.z;
    Float4x4 transposed;
    // ComputeFacing multiplies its view matrix as it comes, while this one arrives in the
    // transposed layout and has to be turned round before it goes on the right.
    viewMatrix.Transpose(transposed);
    m = Float4x4::Multiply(m, transposed);
    return GetBoundsUnderMatrix(box, &m, false, false, false) > 0;
}

// The opposite direction of SetMaterial: the component takes over what mesh slot 0 holds, or the
// default when there is no slot or the slot has no name. If the pointer is already the same, the
// name is left alone too.
void ComRec::TakeMeshMaterial()
{
    if (!mesh) return;
    Material* chosen = DefaultMaterial();
    std::string chosenName = kDefaultMaterialName;
    if (mesh->materialCount >= 1) {
        const char* slotName = mesh->GetMaterialNameN(0);
        if (slotName) {
            chosen = mesh->GetMaterialN(0);
            chosenName = slotName;
        }
    }
    if (chosen == material) return;
    material = chosen;
    materialName = chosenName;
}

// Never returns null: it copies the component's material, else the default, else makes a new
// record with the default name. The caller owns the copy and can change it freely.
std::unique_ptr<Material> ComRec::CopyMaterialRecord() const
{
    const Material* source = material ? material : DefaultMaterial();
    if (!source) return std::make_unique<Material>(kDefaultMaterialName);
    return std::make_unique<Material>(*source);
}

// ---- ThreeDCom ----

ThreeDCom::ThreeDCom() = default;
// Defined here, where TexGen.h is included, because deleting through a unique_ptr needs the
// complete type.
ThreeDCom::~ThreeDCom() = default;

bool ThreeDCom::IsThreeD() { return true; }

// Hands out a copy, so changes to it have no effect until they are passed to SetTexGen.
void ThreeDCom::GetTexGen(TexGen* out)
{
    if (!out) return;
    if (texGen)
        *out = *texGen;
    else
        out->Reset();
}

// A disabled generator is treated like null and removes the stored one, so HasTexGen is true only
// after an enabled one was set. The new copy is made before the old one is freed.
void ThreeDCom::SetTexGen(const TexGen* generator)
{
    if (generator && generator->enabled)
        texGen = std::make_unique<TexGen>(*generator);
    else
        texGen.reset();
}

bool ThreeDCom::SupportsTexGen() { return true; }
bool ThreeDCom::HasTexGen() { return texGen != nullptr; }
