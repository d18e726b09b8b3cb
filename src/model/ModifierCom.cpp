/*
 * Holds a modifier together with the one component it is bound to, and turns them into two meshes:
 * a cage that shows the modifier's volume and a deformed copy of the bound component's mesh. Build
 * makes the cage and DeformBoundMesh the copy, both in this component's own frame; the bound mesh
 * itself is not changed. Edits to size or kind set rebuild, and Draw then remakes both before
 * showing them. The modifier's length and radius repeat the component's length and half its
 * diameter, so whatever changes one has to bring the other along. Selection, material and name
 * changes are passed on to the bound component.
 */
#include "model/ModifierCom.h"

#include "model/ComponentDialogs.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "draw/SelectionBox.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/EditableScreen.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "model/UndoEditModifierCom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Marks the caches as out of date without freeing them; a null solid or a cache not yet made is
// passed over.
void DropDrawCaches(SimpleSolid* solid)
{
    if (!solid) return;
    for (MeshDrawArrays* cache : {solid->smoothCache.get(), solid->facetedCache.get()})
        if (cache) cache->changed = cache->materialsChanged = true;
}

} // namespace

// The modifier pointer is used without null checks throughout, so there is one from the start; a
// new taper of 0 leaves points unmoved.
ModifierCom::ModifierCom() : modifier(new TaperModifier) { kind = SHAPE_MODIFIER; }

ModifierCom::~ModifierCom() { deformedMesh.reset(); }

const char* ModifierCom::GetClassName() { return "ModifierCom"; }
const char* ModifierCom::GetKindName() { return "modifier"; }

// The modifier and the bound component are copied too, so the two can be edited apart. The
// deformed mesh is not copied but made again when needed.
ModifierCom* ModifierCom::Clone()
{
    auto* copy = new ModifierCom;
    CopyCommon(copy);
    copy->modifier.reset(modifier->Clone());
    if (boundComponent) copy->boundComponent = boundComponent->Clone();
    copy->diameter = diameter;
    copy->length = length;
    copy->segments = segments;
    copy->rebuild = 1;
    return copy;
}

// A null component just unbinds. A previously bound component is let go without being deleted or
// put back into the object, so a caller that still wants it has to take it from Unbind first.
bool ModifierCom::Bind(Object* object, ComRec* component)
{
    if (component && component == boundComponent) return true;
    Unbind();
    if (!component) return true;
    if (object) {
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent()) {
            if (c == this || c->kind != SHAPE_MODIFIER) continue;
            auto* other = static_cast<ModifierCom*>(c);
            // A component may be bound to one modifier at a time, so any other modifier in the
            // object gives it up first.
            if (other->boundComponent == component) other->Unbind();
        }
        // Out of the object's list, the component is reached through this modifier alone and is
        // not drawn a second time undeformed.
        component->RemoveFromList(&object->container.components.first);
    }
    boundComponent = component;
    return true;
}

// Hands the component back to the caller, who decides where it goes next.
ComRec* ModifierCom::Unbind()
{
    ComRec* was = boundComponent;
    boundComponent = nullptr;
    deformedMesh.reset();
    rebuild = 1;
    return was;
}

void ModifierCom::SizeModifier()
{
    modifier->length = length;
    modifier->UpdateDimensions();
    modifier->radius = diameter / 2.0f;
    modifier->UpdateDimensions();
}

// Takes ownership. The new modifier comes with its own dimensions, so it is fitted to this
// component's before use.
void ModifierCom::SetModifier(Modifier* newModifier)
{
    modifier.reset(newModifier ? newModifier : new TaperModifier);
    SizeModifier();
    rebuild = 1;
}

void ModifierCom::SetLength(float value)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths.
    if (!(value > 0.0f) || value == length) return;
    length = value;
    modifier->length = value;
    modifier->UpdateDimensions();
    rebuild = 1;
}

void ModifierCom::SetDiameter(float value)
{
    if (!(value > 0.0f) || value == diameter) return;
    diameter = value;
    modifier->radius = value / 2.0f;
    modifier->UpdateDimensions();
    rebuild = 1;
}

void ModifierCom::SetSegments(int32_t count)
{
    if (count < 1 || count == segments) return;
    segments = count;
    rebuild = 1;
}

void ModifierCom::DeformLocal(Point3& p, bool inside, float u, float v, float t)
{
    // The component's length runs along y and the modifier's along z, so y and z trade places on
    // the way in and again on the way out: (1, 5, 2) goes in as (1, 2, 5).
    Point3 m{p.x, p.z, p.y};
    if (inside)
        modifier->Deform(m, u, v, t);
    else
        modifier->DeformOutside(m, u, v, t);
    p = {m.x, m.z, m.y};
}

// Makes the cage from rings of four corners, each ring deformed at its own t, with walls between
// them and no end caps. Four segments give five rings, 20 points and 16 faces. More segments
// follow a curved deformation more closely.
void ModifierCom::Build()
{
    auto cage = std::make_unique<SimpleSolid>();
    if (theMeshMaterialDefaults.defaultMaterial) cage->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
    const float r = diameter / 2.0f;
    static const float corners[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    const int n = std::max(segments, 1);
    for (int i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        for (const auto& c : corners) {
            Point3 m{r * c[0], r * c[1], length * t};
            modifier->Deform(m, c[0], c[1], t);
            // Swaps y and z back from the modifier's frame, as DeformLocal does.
            cage->AddPoint({m.x, m.z, m.y});
        }
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) {
            cage->OpenFace(0, 0);
            cage->VertexN(i * 4 + k);
            cage->VertexN((i + 1) * 4 + k);
            // The remainder joins the fourth corner of a ring to the first; point numbers are the
            // ring times 4 plus the corner.
            cage->VertexN((i + 1) * 4 + (k + 1) % 4);
            cage->VertexN(i * 4 + (k + 1) % 4);
            cage->CloseFace();
        }
    cage->ShrinkToFit();
    mesh = std::move(cage);
    rebuild = 0;
}

void ModifierCom::DeformBoundMesh()
{
    // Dropped first, so that each early return leaves no outdated shape behind.
    deformedMesh.reset();
    if (!boundComponent) return;
    boundComponent->Build();
    if (!boundComponent->mesh) return;
    // The deformation works on a clone, so repeated calls start from the undeformed mesh and do
    // not add up.
    std::unique_ptr<SimpleSolid> copy = boundComponent->mesh->Clone();

    // q and offset together take a point from the bound component's frame to this one. With no
    // rotation, a bound origin at (5, 0, 0) and an own origin at (3, 0, 0) the offset is (2, 0,
    // 0).
    const Quaternion inverseOwn = base.orientation.Inverse();
    Quaternion q;
    inverseOwn.Multiply(q, boundComponent->base.orientation);
    Point3 offset = boundComponent->base.origin - base.origin;
    inverseOwn.RotateVector(offset);

    const float r = diameter / 2.0f;
    for (int i = 0; i < copy->pointCount; ++i) {
        Point3 p;
        copy->GetPoint(i, p);
        q.RotateVector(p);
        p = p + offset;
        // With diameter 2 and length 4 the point (1, 2, 0) gets u = 1, v = 0 and t = 0.5.
        const float u = p.x / r, v = p.z / r, t = p.y / length;
        // t down to -1 counts as inside, which moves nothing with the five kinds in Modifier.cpp,
        // as they ignore t at or below 0.
        const bool inside = u >= -1 && u <= 1 && v >= -1 && v <= 1 && t >= -1 && t <= 1;
        DeformLocal(p, inside, u, v, t);
        copy->SetPoint(i, p);
    }
    copy->ComputeNormals();
    deformedMesh = std::move(copy);
    // Comes after deformedMesh is set because UpdateBounds measures that mesh; it also builds the
    // cage if that is still due.
    UpdateBounds();
}

// Returns a new mesh component for the caller to own, or null when there is no deformed mesh to be
// had. It works on a copy, so the modifier keeps its own.
MeshCom* ModifierCom::BuildDeformedShape()
{
    if (!deformedMesh) DeformBoundMesh();
    if (!deformedMesh) return nullptr;
    auto* made = new MeshCom;
    std::unique_ptr<SimpleSolid> copy = deformedMesh->Clone();
    made->SetBase(base);
    if (boundComponent) {
        // Sit where the bound component sits while keeping the deformed shape.
        const Placement& target = boundComponent->base;
        const Quaternion back = target.orientation.Inverse();
        for (int i = 0; i < copy->pointCount; ++i) {
            Point3 p;
            copy->GetPoint(i, p);
            // Own frame to object space, then into the bound component's frame: the reverse of the
            // mapping in DeformBoundMesh. The shape therefore stays where it is although the
            // placement changes.
            base.orientation.RotateVector(p);
            p = p + base.origin - target.origin;
            back.RotateVector(p);
            copy->SetPoint(i, p);
        }
        copy->ComputeNormals();
        made->SetBase(target);
        made->SetLayer(boundComponent->layer);
    }
    made->SetMesh(copy.release());
    made->UpdateBounds();
    return made;
}

bool ModifierCom::Deselect()
{
    const bool was = selected;
    selected = false;
    // A sum rather than a logical or, so the bound component is deselected even when this one was
    // selected. The result is true if either was.
    return (was ? 1 : 0) + (boundComponent ? boundComponent->Deselect() : 0);
}

// Fills box with the least x, y, z followed by the greatest, in this component's frame. Without a
// deformed mesh box is left untouched.
bool ModifierCom::GetMeshBounds(float box[6])
{
    if (!deformedMesh) return false;
    deformedMesh->ComputeBounds();
    const Point3& lo = deformedMesh->boundsMin;
    const Point3& hi = deformedMesh->boundsMax;
    const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    std::memcpy(box, values, sizeof values);
    return true;
}

int ModifierCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditModifierCom>(this) : nullptr;
    TransformAboutPivot(matrix);
    // The first matrix element is taken as the factor for both sizes, so the matrix should be an
    // even scale without rotation.
    const float f = matrix.m[0];
    diameter *= f;
    length *= f;
    SizeModifier();
    rebuild = 1;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

// Changes the diameter or the length, not both. Factors 2 and 1 double the diameter; with 2 and 3
// the length triples and the diameter factor is ignored.
int ModifierCom::TransformShape(const Float4x4& matrix, float diameterFactor, float lengthFactor, int,
                                UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    auto record = undo ? std::make_unique<UndoEditModifierCom>(this) : nullptr;
    if (lengthFactor == 1.0f) {
        diameter *= diameterFactor;
        modifier->radius = diameter / 2.0f;
    } else {
        length *= lengthFactor;
        modifier->length = length;
    }
    modifier->UpdateDimensions();
    TransformAboutPivot(matrix);
    rebuild = 1;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

// Without a bound component the base class does the conversion. Otherwise the deformed mesh
// becomes a new component with this one's placement and the bound component's material and layer.
int ModifierCom::ConvertToMesh(Object* object, ComRec** out, bool force)
{
    if (!boundComponent) return ComRec::ConvertToMesh(object, out, force);
    if (out) *out = nullptr;
    if (!force && !IsSelectedAndEditable()) return 0;
    DeformBoundMesh();
    if (!deformedMesh) return 0;
    deformedMesh->ComputeNormals();
    auto* made = new MeshCom;
    // The mesh is handed over, not copied, which leaves deformedMesh empty until the next draw
    // makes it again.
    made->SetMesh(deformedMesh.release());
    made->SetBase(base);
    made->Select();
    made->UpdateBounds();
    if (boundComponent->material) made->SetMaterial(boundComponent->material, nullptr, false);
    made->materialName = boundComponent->materialName;
    made->SetProject(CurrentProject);
    made->SetLayer(std::clamp(boundComponent->layer, 0, 7));
    if (out) *out = made;
    return 1;
}

void ModifierCom::Draw(Draw3D* drawer, int passKind, int pass)
{
    if (!drawer) return;
    // Layers count while an object is being edited.
    const PassLayers layers(drawer);

    // The cage and the bound component are hidden separately, so hiding the modifier does not hide
    // the shape it deforms.
    const bool cageVisible = !hidden && layers.Shows(GetLayer());
    const bool boundVisible = boundComponent && !boundComponent->hidden && layers.Shows(boundComponent->GetLayer());
    if (!cageVisible && !boundVisible) return;

    // The bound component's own rebuild flag is checked as well, so editing it while bound
    // refreshes the deformed copy.
    if (!mesh || rebuild || (boundComponent && (!deformedMesh || boundComponent->rebuild))) {
        Build();
        if (boundComponent) DeformBoundMesh();
    }

    ComponentDrawOptions& options = theComponentDrawOptions;
    // The options are shared by all components, so whatever is changed below has to be put back
    // before returning.
    const bool savedShowSelectedFaces = options.showSelectedFaces;
    const bool savedDrawAsSelected = options.drawAsSelected;
    const bool boundDrawnSelected = boundComponent && (options.drawAsSelected || boundComponent->selected);

    if (!DrawSetup(drawer, passKind)) return;
    const int mode = theDrawers.pickMode;
    bool pickSet = false;
    bool stop = false;
    if (mode == kPickComponents) {
        if (BeginComponentPick(drawer, this, SHAPE_MODIFIER)) {
            pickSet = true;
        }
        // A locked layer stops drawing only while components are picked. A flag is used instead of
        // a return because the pick and the matrix still have to be closed at the end.
        stop = layers.Locked(GetLayer());
    }
    if (!stop) {
        const bool render = DrawingRender(drawer);
        // The cage is an editing aid: it appears in the last pass only, and neither in a render
        // nor in a picking drawer without a pick mode.
        if (pass == kLastDrawPass && cageVisible && mesh && !render && !(mode == 0 && theDrawers.role == ROLE_PICKING)) {
            options.showSelectedFaces = false;
            mesh->SetDrawSelected(selected || savedDrawAsSelected);
            // The cage is a wire frame in every shading: drawn shaded in this
            // pass it would show nothing, as it has no material pass here.
            mesh->Draw(drawer, 0, pass, highlight != 0);
            options.showSelectedFaces = savedShowSelectedFaces;
        }
        if (boundVisible && deformedMesh) {
            if (boundComponent->kind != SHAPE_MESH) options.showSelectedFaces = false;
            options.drawAsSelected = boundDrawnSelected;
            // Hits on the deformed shape are credited to the bound component; afterwards the pick
            // goes back to this one if it had been started.
            if (mode == kPickComponents) drawer->CurrentPick().object = boundComponent;
            if (pass == kLastDrawPass) {
                if (passKind != 0 && boundComponent->selected && options.boundingBoxes && !render) {
                    deformedMesh->ComputeBounds();
                    DrawSelectionBox(drawer, deformedMesh->boundsMin, deformedMesh->boundsMax, kWhite);
                }
            } else {
                // Draws the deformed mesh in place of the bound component's own, under this
                // component's matrix, because that is the frame its points are in.
                boundComponent->DrawPass(drawer, passKind, pass, deformedMesh.get(), nullptr);
            }
            if (mode == kPickComponents) drawer->CurrentPick().object = pickSet ? this : nullptr;
            options.drawAsSelected = savedDrawAsSelected;
            options.showSelectedFaces = savedShowSelectedFaces;
        }
    }
    if (mode == kPickComponents) EndComponentPick(drawer);
    // Matches the matrix left by a successful DrawSetup, so no path after that call may return
    // early.
    drawer->PopMatrix();
}

int ModifierCom::EditProperties(UndoList* undo)
{
    auto record = undo ? std::make_unique<UndoEditModifierCom>(this) : nullptr;
    // If the dialog reports no change the record is simply dropped and no undo step appears.
    if (!theComponentDialogs->EditModifier(this)) return 0;
    rebuild = 1;
    if (record) {
        record->CaptureAfter(this);
        AppendIfChanged(undo, std::move(record));
    }
    return 1;
}

// Joins the bounds of the deformed mesh and the cage. If x runs from -1 to 1 in one and from -2 to
// 0.5 in the other, the result is -2 to 1.
int ModifierCom::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                      bool exclude)
{
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    if (exclude) return 0;
    const Float4x4 m = matrix ? *matrix : Float4x4{};
    bool found = false;
    if (deformedMesh) found = deformedMesh->BoundsUnderMatrix(box, m, false);
    if (mesh) {
        float cage[6];
        if (mesh->BoundsUnderMatrix(cage, m, false)) {
            for (int a = 0; a < 3; ++a) {
                // Until something has been found box holds no usable values, so the cage's are
                // then taken as they are.
                box[a] = found ? std::min(box[a], cage[a]) : cage[a];
                box[a + 3] = found ? std::max(box[a + 3], cage[a + 3]) : cage[a + 3];
            }
            found = true;
        }
    }
    return found ? 1 : 0;
}

// Returns 0 when nothing is deformed, even though the cage may just have been built.
int ModifierCom::UpdateBounds()
{
    if (rebuild) Build();
    if (!deformedMesh) return 0;
    deformedMesh->ComputeBounds();
    return 1;
}

// Both meshes' draw caches are marked even if the flag stays the same; the result tells whether it
// changed.
bool ModifierCom::SetDisplayFlag(uint8_t flag)
{
    DropDrawCaches(deformedMesh.get());
    DropDrawCaches(mesh.get());
    const bool changed = highlight != flag;
    highlight = flag;
    return changed;
}

int ModifierCom::CountMaterialReferences(Material* wanted, bool* ask)
{
    return ComRec::CountMaterialReferences(wanted, ask) +
           (boundComponent ? boundComponent->CountMaterialReferences(wanted, ask) : 0);
}

// The bound component goes first: the cage's own change passes the name or
// material on to it, which would hide the bound component's own match.
int ModifierCom::MatchMaterialName(Material* candidate, UndoList* undo)
{
    int count = boundComponent ? boundComponent->MatchMaterialName(candidate, undo) : 0;
    if (candidate && materialName == candidate->name) {
        ComRec::SetMaterial(candidate, undo, true);
        ++count;
    }
    return count;
}

int ModifierCom::ReplaceMaterialName(const char* oldName, const char* newName)
{
    // Done in a statement of its own because C++ does not fix the order in which the two sides of
    // a sum are evaluated, and the bound component has to go first.
    const int bound = boundComponent ? boundComponent->ReplaceMaterialName(oldName, newName) : 0;
    return bound + ComRec::ReplaceMaterialName(oldName, newName);
}

void ModifierCom::ReplaceMaterialNames(const MaterialRenames& renames)
{
    // Renaming the modifier's own name may pass it to the bound component
    // between its renames: then it goes one rename at a time.
    if (renames.Touches(materialName)) ComRec::ReplaceMaterialNames(renames);
    else if (boundComponent) boundComponent->ReplaceMaterialNames(renames);
}

void ModifierCom::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    ComRec::SetMaterial(newMaterial, undo, false);
    if (boundComponent) boundComponent->SetMaterial(newMaterial, undo, keepMesh);
    // The deformed copy is updated directly, which saves deforming again. For a null material it
    // takes the one this component holds after the base call.
    if (deformedMesh && !keepMesh) deformedMesh->SetMaterial(newMaterial ? newMaterial : material);
}

void ModifierCom::SetMaterialName(const char* text)
{
    ComRec::SetMaterialName(text);
    if (boundComponent) boundComponent->SetMaterialName(text);
    if (deformedMesh) {
        // A mesh without material slots gets one first, so that slot 0 exists to take the name.
        if (deformedMesh->materialCount < 1)
            deformedMesh->SetMaterialCount(1, material ? material : theMeshMaterialDefaults.defaultMaterial);
        deformedMesh->SetMaterialNameN(0, text ? text : "");
    }
}
