// Add Primitive Mesh and Add N-gon of the object editor.
#include "edit/object/PrimitiveTools.h"

#include "anim/curves/Bezier.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/UndoComList.h"
#include "edit/base/ViewPane.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/SimpleSolid.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "mesh/TexGen.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace {

// The object's default layer for new items, 0..7.
int32_t DefaultLayerOf(Object* document)
{
    // A null document or a missing table gives layer 0, and a stored value outside the range is
    // clamped: -1 becomes 0, 9 becomes 7.
    const LayerTable* layers = document ? document->GetLayerTable() : nullptr;
    const int32_t layer = layers ? layers->defaultLayer : 0;
    return layer < 0 ? 0 : layer > 7 ? 7 : layer;
}

// The world point under the press at the depth of the world origin, on the
// grid when GridSnap is on.
Point3 PressPoint(const ViewPane* view, int32_t x, int32_t y)
{
    Point3 p;
    // Without a view the point stays as constructed and is only snapped.
    if (view) view->ScreenToWorld(p, static_cast<float>(x), static_cast<float>(y));
    if (GridSnap) p.SnapToGrid(GridSpacing);
    return p;
}

// Button 1 makes the new component the whole selection, button 3 adds it.
void SelectNew(Object* document, ComRec* component, int32_t button)
{
    if (button == 1) document->DeselectAll();
    component->Select();
}

} // namespace

AddPrimitive3DCB::~AddPrimitive3DCB() { AddPrimitive3DCB::ReleaseBuffers(); }

void AddPrimitive3DCB::ReleaseBuffers()
{
    basePositions.clear();
    // Clearing alone keeps the capacity; this asks the vector to give the memory back too.
    basePositions.shrink_to_fit();
    Edit3DCB::ReleaseBuffers();
}

// Attaches the callback and copies the shape at its unscaled size, which Drag later multiplies. A
// null component or a kind other than mesh or path returns false with a base count of 0 and no
// target to scale. ReleaseBuffers comes before the copying because it empties the base positions.
bool AddPrimitive3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* document, ComRec* component,
                             const Point3& at, SimpleSolid* shape)
{
    Attach(owner, pane, component);
    object = document;
    ReleaseBuffers();
    centre = at;
    basePositionCount = 0;
    meshComponent = nullptr;
    mesh = nullptr;
    pathComponent = nullptr;
    if (!component) return false;
    if (component->kind == SHAPE_MESH) {
        meshComponent = static_cast<MeshCom*>(component);
        mesh = shape;
        basePositionCount = shape ? shape->pointCount : 0;
        // Without a shape both ends of the range are null, which gives an empty copy.
        basePositions.assign(shape ? shape->points.get() : nullptr,
                             shape ? shape->points.get() + basePositionCount : nullptr);
        return true;
    }
    if (component->kind == SHAPE_PATH) {
        pathComponent = static_cast<PathCom*>(component);
        Bezier* spline = pathComponent->GetSpline(0);
        basePositionCount = spline ? spline->knotCount : 0;
        // Each knot takes three places: its position and then its two tangent vectors. Knot 2 is
        // at 6, 7 and 8; Drag relies on the same layout, feeding the second place to SetOutTangent
        // and the third to SetInTangent.
        basePositions.assign(static_cast<size_t>(basePositionCount) * 3, Point3{});
        for (int32_t k = 0; k < basePositionCount; k++) {
            spline->GetKnotValue(basePositions[3 * k], k);
            spline->GetKnotVector(basePositions[3 * k + 1], k, 1);
            spline->GetKnotVector(basePositions[3 * k + 2], k, 2);
        }
        return true;
    }
    return false;
}

void ShowAddedShapeStatus(Edit3D* editor, ComRec* target)
{
    if (!editor) return;
    if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
    else editor->SetStatusLeft("%s", "");
    // The flag is raised just for the immediate redraw below and lowered again afterwards, so no
    // later redraw is requested.
    editor->redrawStatus = true;
    editor->ShowSelectedPosition(target);
    RedrawStatusNow();
    editor->redrawStatus = false;
}

void AddPrimitive3DCB::StartDrag(int, int) { ShowAddedShapeStatus(editor, target); }

void AddPrimitive3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    Point3 q = centre;
    if (view) view->ScreenToWorld(q, static_cast<float>(x), static_cast<float>(y));
    // The factor is the pointer's world distance from the centre: 2.5 units away, a base point at
    // (0.5,0,0) goes to (1.25,0,0). With GridSnap the centre is the snapped point, so the distance
    // is not counted from the pressed pixel itself.
    scale = (q - centre).Length();

    if (meshComponent && mesh) {
        const int32_t count = std::min(basePositionCount, mesh->pointCount);
        // Scaling from the stored base rather than the current points keeps steps from
        // compounding, and lets the shape recover after the pointer has passed through the centre,
        // where the scale is 0.
        for (int32_t i = 0; i < count; i++) mesh->points[i] = basePositions[i] * scale;
        // The points were written in place, so the mesh and then the component must be told before
        // the bounds and the redraw use them.
        mesh->InvalidateGeometry();
        meshComponent->rebuild = 1;
        meshComponent->UpdateBounds();
    } else if (pathComponent) {
        if (Bezier* spline = pathComponent->GetSpline(0)) {
            const int32_t count = std::min(basePositionCount, spline->knotCount);
            for (int32_t i = 0; i < count; i++) {
                // The tangents grow by the same factor as the positions, which keeps the curve's
                // proportions.
                spline->SetKnotValue(i, basePositions[3 * i] * scale);
                spline->SetOutTangent(i, basePositions[3 * i + 1] * scale, true);
                spline->SetInTangent(i, basePositions[3 * i + 2] * scale, true);
            }
        }
    }
    RedrawViewsNow();
}

int32_t Edit3D::StartAddPrimitive(ViewPane* pane, int32_t x, int32_t y, int32_t button, int32_t kind)
{
    Object* document = state.object;
    // Returning 0 before anything is created leaves the object untouched for other buttons or
    // without a document.
    if ((button != 1 && button != 3) || !document) return 0;
    std::unique_ptr<SimpleSolid> shape = MakeMarkerMesh(kind);
    if (!shape) return 0;

    auto* component = new MeshCom;
    const float smoothing = shape->smoothingAngle;
    // The smoothing angle was read first because the pointer gives up the shape here. From SetMesh
    // on, the local is just a second pointer to the component's mesh.
    SimpleSolid* mesh = shape.release();
    component->SetMesh(mesh);
    component->SetSmoothAngle(smoothing);
    component->SetLayer(DefaultLayerOf(document));
    // Materials the object lacks come with the shape, last slot first.
    for (int32_t slot = mesh->materialCount - 1; slot >= 0; slot--) {
        const char* name = mesh->GetMaterialNameN(slot);
        Material* material = mesh->GetMaterialN(slot);
        // A copy is added, so the object and the shape do not share a material. The name check
        // runs for each slot, so if two slots have the same name, the higher one is added and the
        // lower one skipped.
        if (name && *name && material && !document->FindMaterial(name)) document->AddMaterial(material->Clone());
    }
    // The shape is added to the base shape, not to the morph target being
    // edited.
    MorphTarget* morphTarget = document->GetCurrentMorphTarget();
    // The target is remembered in the local and made current again after the undo step is closed,
    // whether or not the drag was completed.
    if (morphTarget) document->SetCurrentMorphTarget(nullptr);
    state.editingMorphTarget = false;
    TexGen generator;
    generator.Reset();
    component->ProjectTextureCoordinates(&generator, document, nullptr, 1);
    document->AddComponent(component);
    const Point3 at = PressPoint(pane, x, y);
    // The points are relative to this origin, so scaling them makes the shape grow around the
    // pressed point.
    component->base.origin = at;
    component->rebuild = 1;
    SelectNew(document, component, button);

    AddPrimitive3DCB cb;
    cb.Setup(this, pane, document, component, at, mesh);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    cb.ReleaseBuffers();
    if (!inside) {
        // The component was put into the object before the drag so that it could be seen growing.
        // A failed drag takes it out again, and since no undo record exists yet, none refers to
        // it.
        document->DeleteComponent(component);
        SetStatusLeft("%s", "");
    } else {
        SetScreenFlag(true);
        BeginUndo("add primitive");
        AddUndoRecord(std::make_unique<UndoAddCom>(document, component));
        // EndUndo, not the list's own End: it also stops the document
        // recording, so the next tool's edits do not land in this step.
        EndUndo();
        UpdateToolbarButtons();
        SetStatusLeft("%s", component->GetName());
    }
    SetStatusRight("%s", "");
    if (morphTarget) {
        document->SetCurrentMorphTarget(morphTarget);
        state.editingMorphTarget = true;
    }
    state.RebuildDynamicMenu(true);
    redrawViews = true;
    return 1;
}

int32_t Edit3D::StartAddNGon(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t sides)
{
    Object* document = state.object;
    if (!down || (button != 1 && button != 3) || !document) return 0;
    // No polygon has fewer than one corner; none is made.
    if (sides < 1) return 0;

    // The view's right, up and depth directions in the world.
    Float4x4 frame;
    // With no pane the frame stays as constructed.
    if (pane) pane->GetInverseRotation(frame);
    // Even counts are turned by half the angle between corners, so that a flat side rather than a
    // corner faces up: a square turns by 45 degrees, while a triangle keeps its corner on top.
    if (sides % 2 == 0) frame.RotateAboutAxis('Z', static_cast<float>(std::numbers::pi / sides));

    auto* path = new PathCom;
    Bezier* spline = path->GetSpline(0);
    if (spline) spline->SetClosed(true);
    // Knot i lies at 2 pi i / sides from the view's up direction towards its
    // left; the last one appended is the one straight up.
    for (int32_t i = sides - 1; i >= 0 && spline; i--) {
        const double a = (i * 2.0) * std::numbers::pi / sides;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
        const float* f = frame.m;
        // Takes -sin of the frame's first axis plus cos of its second. For a square's i = 1 the
        // angle is 90 degrees, giving exactly minus the first axis. As the squares of sine and
        // cosine sum to 1, corners lie one unit from the origin and the drag's scale becomes the
        // distance from centre to corner.
        const Point3 knot{f[0] * -s + f[4] * c + f[12], f[1] * -s + f[5] * c + f[13], f[2] * -s + f[6] * c + f[14]};
        const int32_t index = spline->AddKnot(knot);
        // The index comes from AddKnot because i counts downwards and is not the knot's place in
        // the spline.
        path->SetKnotCorner(0, index);
    }
    // Needs all knots in place, and must precede Setup, which copies the knots' tangents as the
    // base for scaling.
    path->RecomputeSplines(0);
    // The polygon is closed: the path tools must not continue it.
    path->Extendable = 0;
    path->SetLayer(DefaultLayerOf(document));
    document->AddComponent(path);
    const Point3 at = PressPoint(pane, x, y);
    path->base.origin = at;
    path->rebuild = 1;
    SelectNew(document, path, button);

    AddPrimitive3DCB cb;
    // The shape argument applies to meshes only; for a path Setup reads the knots from the spline.
    cb.Setup(this, pane, document, path, at, nullptr);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    cb.ReleaseBuffers();
    if (!inside) {
        document->DeleteComponent(path);
        SetStatusLeft("%s", "");
    } else {
        SetScreenFlag(true);
        // The record is made only once the drag has ended inside, so the undo step refers to a
        // polygon that stays in the object at its final size.
        BeginUndo("add n-gon");
        AddUndoRecord(std::make_unique<UndoAddCom>(document, path));
        EndUndo();
        UpdateToolbarButtons();
        SetStatusLeft("%s", path->GetName());
    }
    SetStatusRight("%s", "");
    redrawViews = true;
    return 1;
}
