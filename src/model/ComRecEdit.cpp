// Editing a component: moves and turns of the base and the pivot, the
// placement compositions of grouping, the align commands, the texture
// generator and conversion to a mesh.
#include "model/ComRec.h"

#include "model/ComponentDialogs.h"
#include "mesh/PointTransform.h"
#include "model/UndoComRec.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Project.h"
#include "mesh/TexGen.h"
#include "model/UndoList.h"

#include <memory>

namespace {

// The turn of b acts first, then that of a: Product(q, orientation) turns in the parent's frame,
// Product(orientation, q) about the object's own axes.
Quaternion Product(const Quaternion& a, const Quaternion& b)
{
    Quaternion out;
    a.Multiply(out, b);
    return out;
}

// Finishes a recorded edit: the record takes the after state and goes to the list.
template <class Record>
void Append(UndoList* undo, std::unique_ptr<Record>& record, ComRec* component)
{
    // There is no record when the caller passed no undo list, so undo is not touched then.
    if (!record) return;
    record->CaptureAfter(component);
    undo->Add(std::move(record));
}

} // namespace

int ComRec::TransformPivot(const Float4x4& matrix)
{
    if (!IsSelectedAndEditable()) return 0;
    pivot.origin = matrix.TransformPoint(pivot.origin);
    rebuild = 1;
    return 1;
}

int ComRec::TransformBase(const Float4x4& matrix)
{
    if (!IsSelectedAndEditable()) return 0;
    base.origin = matrix.TransformPoint(base.origin);
    rebuild = 1;
    return 1;
}

// Checks neither selection nor lock and records nothing; MoveSelected() and Align() do that around
// it.
void ComRec::Translate(const Point3& vector) { base.origin += vector; }

int ComRec::MoveSelected(const Point3& vector, UndoList* undo, Point3* newOrigin, PointTransform* snapper)
{
    // A selected component may since have been hidden or locked.
    if (!IsSelectedAndEditable()) return 0;
    // Made before the change so that it can take the old state; Append() captures the new one
    // after snapping.
    std::unique_ptr<UndoSetComProperties> record;
    if (undo) record = std::make_unique<UndoSetComProperties>(this);
    Translate(vector);
    if (snapper) {
        base.origin = snapper->Transform(base.origin);
        rebuild = 1;
    }
    Append(undo, record, this);
    if (newOrigin) *newOrigin = base.origin;
    return 1;
}

int ComRec::MoveWithUndo(const Float4x4& matrix, const Point3& point, UndoList* undo)
{
    if (!IsEditable()) return 0;
    std::unique_ptr<UndoEditComRec> record;
    if (undo) record = std::make_unique<UndoEditComRec>(this);
    // The point is given in the parent's frame; the pivot lives in the base frame.
    const Point3 moved = pivot.origin + Rotated(base.orientation.Inverse(), point);
    // Only the pivot moves; the base, and with it the shape, stays. The matrix acts in the base
    // frame, after the offset has been added.
    pivot.origin = matrix.TransformPoint(moved);
    Append(undo, record, this);
    return 1;
}

// Turns the component about its pivot. c is the pivot's offset from the origin in the parent's
// frame, taken before the orientation changes; shifting the origin by c - q(c) keeps the pivot in
// place. With origin 0, no turn so far, pivot (1, 0, 0) and a q taking +x to +y, the origin
// becomes (1, -1, 0) and the pivot is again at (1, -1, 0) + (0, 1, 0) = (1, 0, 0).
void ComRec::TransformLocal(const Quaternion& q)
{
    const Point3 c = Rotated(base.orientation, pivot.origin);
    base.origin += c - Rotated(q, c);
    base.orientation = Product(q, base.orientation);
}

int ComRec::RotateIfSelected(const Quaternion& q, UndoList* undo, Quaternion* newOrientation)
{
    if (!IsSelectedAndEditable()) return 0;
    std::unique_ptr<UndoSetComProperties> record;
    if (undo) record = std::make_unique<UndoSetComProperties>(this);
    TransformLocal(q);
    Append(undo, record, this);
    if (newOrientation) *newOrientation = base.orientation;
    return 1;
}

int ComRec::RotatePivot(const Quaternion& q, UndoList* undo)
{
    if (!IsEditable()) return 0;
    std::unique_ptr<UndoEditComRec> record;
    if (undo) record = std::make_unique<UndoEditComRec>(this);
    // With q on the right the pivot turns about its own axes, while TransformLocal() turns the
    // base in the parent's frame.
    pivot.orientation = Product(pivot.orientation, q);
    Append(undo, record, this);
    return 1;
}

// Moves the pivot within the base frame and shifts the origin the opposite way, so the pivot keeps
// its place in the parent. Under a doubling matrix pivot (2, 0, 0) becomes (4, 0, 0) and an
// unturned base moves by (-2, 0, 0). Resizing the shape is left to the caller, as in
// CubeCom::ScaleSelected().
void ComRec::TransformAboutPivot(const Float4x4& matrix)
{
    const Point3 p = pivot.origin;
    const Point3 q = matrix.TransformPoint(p);
    base.origin += Rotated(base.orientation, p - q);
    pivot.origin = q;
    rebuild = 1;
}

// ---- Placement compositions ----

void ComRec::ApplyPlacement(const Placement& p)
{
    base.orientation = Product(p.orientation, base.orientation);
    base.origin = p.origin + Rotated(p.orientation, base.origin);
}

// Undoes ApplyPlacement(), so the origin of p comes off before the inverse turn.
void ComRec::RemovePlacement(const Placement& p)
{
    const Quaternion inverse = p.orientation.Inverse();
    base.orientation = Product(inverse, base.orientation);
    base.origin = Rotated(inverse, base.origin - p.origin);
}

void ComRec::EnterGroupPlacement(const Placement& p)
{
    const Quaternion inverse = p.orientation.Inverse();
    base.orientation = Product(inverse, base.orientation);
    base.origin = Rotated(inverse, base.origin) - p.origin;
}

// Inverse of EnterGroupPlacement(): in its example (2, 0, 0) + (1, 0, 0) turns back to (0, 3, 0).
// Pairing it with RemovePlacement() would displace the component.
void ComRec::LeaveGroupPlacement(const Placement& p)
{
    base.orientation = Product(p.orientation, base.orientation);
    base.origin = Rotated(p.orientation, base.origin + p.origin);
}

// ---- Align commands ----

int ComRec::Align(int mode, UndoList* undo)
{
    if (!IsSelectedAndEditable()) return 0;
    Float4x4 baseTransform;
    GetBaseTransform(baseTransform);
    float box[6];
    // The box is measured under the base transform, in the frame where Translate() moves the
    // origin. Without bounds there is nothing to align.
    if (GetBoundsUnderMatrix(box, &baseTransform, false, false, false) <= 0) return 0;
    const Point3 min{box[0], box[1], box[2]}, max{box[3], box[4], box[5]};

    std::unique_ptr<UndoSetComProperties> record;
    if (undo) record = std::make_unique<UndoSetComProperties>(this);
    bool changed = false;
    switch (mode) {
    case 0:  // "stand on ground"
        // The square is compared, so an offset of up to 0.001 counts as already aligned.
        if (min.y * min.y > 1e-6f) {
            Translate({0.0f, -min.y, 0.0f});
            changed = true;
        }
        break;
    case 1: {  // "stand on origin"
        // A box from (2, 1, 2) to (6, 5, 4) gives (-4, -1, -3): centred in x and z, its bottom at
        // y = 0.
        const Point3 v{-0.5f * (min.x + max.x), -min.y, -0.5f * (min.z + max.z)};
        if (v.LengthSquared() > 1e-6f) {
            Translate(v);
            changed = true;
        }
        break;
    }
    case 2: {  // "center about origin"
        const Point3 v = (min + max) * -0.5f;
        if (v.LengthSquared() > 1e-6f) {
            Translate(v);
            changed = true;
        }
        break;
    }
    case 3: {  // "center pivot"
        const Point3 old = pivot.origin;
        CenterPivot();
        changed = !(pivot.origin == old);
        break;
    }
    case 4:  // "align pivot with shape"
        changed = !(pivot.orientation == Quaternion{});
        pivot.orientation = Quaternion{};
        break;
    case 5: {  // "align pivot with world"
        // The pivot turns inside the base, so the inverse of the base orientation cancels it.
        const Quaternion world = base.orientation.Inverse();
        changed = !(pivot.orientation == world);
        pivot.orientation = world;
        break;
    }
    default:
        break;
    }
    // When nothing changed, the record is dropped and the undo list gets no empty step.
    if (changed) Append(undo, record, this);
    return changed ? 1 : 0;
}

int ComRec::SetBaseOrientationOfSelected(ComRec* list, const Quaternion& q, UndoList* undo)
{
    int count = 0;
    for (ComRec* c = list; c; c = c->NextComponent()) {
        if (!c->IsSelectedAndEditable() || c->base.orientation == q) continue;
        std::unique_ptr<UndoSetComProperties> record;
        if (undo) record = std::make_unique<UndoSetComProperties>(c);
        // The origin stays, so the component turns about its base origin and not about its pivot,
        // unlike in TransformLocal().
        c->base.orientation = q;
        Append(undo, record, c);
        count++;
    }
    return count;
}

// ---- Texture generator ----

int ComRec::EditTexGen(ViewProjection* view, UndoList* undo, Object* object)
{
    if (!SupportsTexGen() || !IsEditable()) return 0;
    // The dialog edits a copy, so cancelling leaves the component's own generator alone.
    TexGen working;
    GetTexGen(&working);
    const TexGen before = working;
    if (!theComponentDialogs->EditTexGen(view, this, &working)) return 0;
    if (undo) undo->Add(std::make_unique<UndoEditTexGen>(this, &before, &working));
    SetTexGen(&working);
    ProjectTextureCoordinates(&working, object, undo, 1);
    return 1;
}

void TexGen::FitToComponent(ComRec* component, const Float4x4& viewMatrix, TexGen* out)
{
    if (!out) return;
    out->Reset();
    Float4x4 toWorld;
    viewMatrix.Inverse(toWorld);  // the identity when singular
    // The view looks along its -z axis with +y up.
    out->forward = toWorld.TransformVector({0.0f, 0.0f, -1.0f});
    out->up = toWorld.TransformVector({0.0f, 1.0f, 0.0f});
    // These scales stay when there is no component or it has no bounds.
    out->scaleU = out->scaleV = 50.0f;
    if (component && component->SupportsTexGen() && component->RebuildIfNeeded()) {
        // The component's box as the view sees it: its extents give the
        // scale, its centre goes back to world space.
        Placement global;
        component->GetGlobalPlacement(global);
        Float4x4 placement;
        global.ToMatrix(placement);
        const Float4x4 toView = Float4x4::Multiply(placement, viewMatrix);
        float box[6];
        if (component->GetBoundsUnderMatrix(box, &toView, false, false, false) > 0) {
            const Point3 centre{0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5])};
            out->centre = toWorld.TransformPoint(centre);
            // A box from x = -3 to 5 in the view gives scaleU 8 and a centre at x = 1.
            out->scaleU = box[3] - box[0];
            out->scaleV = box[4] - box[1];
        }
    }
    out->UpdateMatrices();
}

// ---- Conversion ----

int ComRec::ConvertToMesh(Object*, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    if (!force && !IsSelectedAndEditable()) return 0;
    if (!RebuildIfNeeded()) return 0;
    mesh->ComputeNormals();

    auto* made = new MeshCom;
    // Ownership of the mesh passes on and this component is left without one, so the normals have
    // to be computed before this.
    made->SetMesh(mesh.release());
    made->SetBase(base);
    made->Select();
    made->UpdateBounds();
    if (material) made->SetMaterial(material, nullptr, false);
    if (!materialName.empty()) made->materialName = materialName;
    made->SetProject(CurrentProject);
    made->SetLayer(layer);
    if (out) *out = made;
    return 1;
}
