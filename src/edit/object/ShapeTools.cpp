// Add Sphere, Add Cube, Add Cylinder and Warp Modifier of the object editor.
#include "edit/object/ShapeTools.h"

#include "app/AppState.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/PickListDialogs.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/UndoComList.h"
#include "edit/base/ViewPane.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "foundation/LayerTable.h"
#include "model/Modifier.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/SphereCom.h"

#include <cmath>
#include <memory>

namespace {

// The world point under the pixel at the depth of the world origin.
Point3 WorldAtOriginDepth(const ViewPane* view, float x, float y)
{
    // Without a view the default point is returned for any pixel, so the distances measured from
    // it do not depend on the pointer.
    Point3 p;
    if (view) view->ScreenToWorld(p, x, y);
    return p;
}

} // namespace

float SnapSizeToGrid(float size, float step)
{
    // Written as a negation so that a step that is not a number also leaves the size unsnapped.
    if (!(step >= 0.000001f)) return size;
    if (size <= step) return step;
    // Rounds to the nearest step, halves upward: with a step of 5, 7.4 gives 5 and 7.5 gives 10.
    // Sizes up to one step have already returned as a full step, so a snapped shape cannot
    // collapse to zero.
    return step * std::floor((size + step / 2.0f) / step);
}

bool AddSphere3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* document, int32_t kind)
{
    // No component exists yet, so none is attached; StartDrag creates it and makes it the target.
    Attach(owner, pane, nullptr);
    object = document;
    shapeKind = kind;
    target = nullptr;
    return true;
}

void AddSphere3DCB::StartDrag(int, int)
{
    radialSize = horizontalSize = verticalSize = 1.0f;
    // A factor of 2 turns a distance from the centre into a full width or diameter. It stays 1
    // where the shape grows one way from the press point, as the length of a cylinder or modifier
    // does.
    horizontalFactor = verticalFactor = radialFactor = 1.0f;
    centre = WorldAtOriginDepth(view, static_cast<float>(x0), static_cast<float>(y0));
    if (GridSnap) centre.SnapToGrid(GridSpacing);
    // Kept apart from the component's own origin, which Drag moves, so the way back to the press
    // point is not lost.
    startOrigin = centre;

    switch (shapeKind) {
    case SHAPE_CUBE:
        cube = new CubeCom;
        newComponent = cube;
        horizontalFactor = verticalFactor = 2.0f;
        break;
    case SHAPE_CYLINDER:
        cylinder = new CylinderCom;
        cylinder->SetLength(10.0f);
        newComponent = cylinder;
        horizontalFactor = 2.0f;
        break;
    case SHAPE_MODIFIER:
        modifier = new ModifierCom;
        // Hands the length to the deformation too.
        modifier->SetLength(10.0f);
        newComponent = modifier;
        horizontalFactor = 2.0f;
        break;
    default:
        sphere = new SphereCom;
        newComponent = sphere;
        radialFactor = 2.0f;
        break;
    }
    newComponent->base.origin = centre;
    newComponent->rebuild = 1;
    target = newComponent;
    // From here the object holds the component, so dropping it later goes through DeleteComponent
    // instead of a plain delete.
    if (object) object->AddComponent(newComponent);
    newComponent->Select();
}

void AddSphere3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float px = static_cast<float>(x0), py = static_cast<float>(y0);
    // Moving one pixel coordinate at a time separates the two directions. If the pointer is 3
    // units right and 4 up from the centre in an upright view, a sphere gets diameter 10, a cube 6
    // by 8 by 6, and a cylinder diameter 6 and length 4.
    const Point3 h = WorldAtOriginDepth(view, fx, py);
    const Point3 v = WorldAtOriginDepth(view, px, fy);
    const Point3 r = WorldAtOriginDepth(view, fx, fy);
    horizontalSize = horizontalFactor * (h - centre).Length();
    verticalSize = verticalFactor * (v - centre).Length();
    radialSize = radialFactor * (r - centre).Length();
    if (GridSnap) {
        horizontalSize = SnapSizeToGrid(horizontalSize, GridSpacing);
        verticalSize = SnapSizeToGrid(verticalSize, GridSpacing);
        radialSize = SnapSizeToGrid(radialSize, GridSpacing);
    }
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->redrawStatus = true;
    }
    // A repeated position changes no shape and redraws nothing.
    if (x == previousX && y == previousY) return;

    // The cylinder and the modifier grow down from the press point while the
    // pointer is below it. Above it they stand on the press point again,
    // however the pointer's way back up was sampled.
    if (cylinder || modifier) {
        // The size is already snapped here, so the lowered origin matches the length set below.
        // Pressed at height 10 with a length of 4, the origin goes to 6 and the top stays at 10.
        const Point3 origin = y < y0 ? startOrigin - Point3{0.0f, verticalSize, 0.0f} : startOrigin;
        if (origin.NotEqual(newComponent->base.origin)) {
            newComponent->base.origin = origin;
            newComponent->rebuild = 1;
        }
    }
    if (sphere) {
        sphere->diameter = radialSize;
        sphere->rebuild = 1;
        if (editor) editor->SetStatusRight("diameter: (%6.2f)", radialSize);
    } else if (cube) {
        // The depth takes the horizontal size because a drag in the view gives just two measures.
        cube->SetSize(horizontalSize, verticalSize, horizontalSize);
        if (editor)
            editor->SetStatusRight("size: (%6.2f, %6.2f, %6.2f)", horizontalSize, verticalSize, horizontalSize);
    } else if (cylinder) {
        cylinder->diameter = cylinder->topDiameter = horizontalSize < 0.0f ? 0.0f : horizontalSize;
        cylinder->rebuild = 1;
        // With the pointer level with the press point and no snapping, the length is zero; it is
        // not passed on, and the cylinder keeps its last length.
        if (verticalSize > 0.0f && verticalSize != cylinder->length) cylinder->SetLength(verticalSize);
        if (editor) editor->SetStatusRight("length: (%6.2f), diameter: (%6.2f)", verticalSize, horizontalSize);
    } else if (modifier) {
        modifier->SetDiameter(horizontalSize);
        modifier->SetLength(verticalSize);
        if (editor) editor->SetStatusRight("length: (%6.2f), diameter: (%6.2f)", verticalSize, horizontalSize);
    }

    RedrawViewsNow();
    if (editor && editor->redrawStatus) {
        RedrawStatusNow();
        // The status line has just been drawn, so the request is cleared to save a second redraw.
        editor->redrawStatus = false;
    }
}

ComRec* AddSphere3DCB::GetUndoName(const char** name) const
{
    if (name) {
        switch (shapeKind) {
        case SHAPE_CUBE: *name = "add solid"; break;
        case SHAPE_CYLINDER: *name = "add cylinder"; break;
        case SHAPE_MODIFIER: *name = "add modifier"; break;
        default: *name = "add sphere"; break;
        }
    }
    return newComponent;
}

int32_t Edit3D::StartAddShape(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, int32_t kind)
{
    if (!down) return 0;
    // Ctrl without Shift turns the press into a selection click, and no shape is made.
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectComponents(pane, x, y, button, down);
    Object* document = state.object;
    if ((button != 1 && button != 3) || !document) return 0;
    // The left button leaves the new shape as the sole selection, while the right button adds it
    // to what is already selected.
    if (button == 1) document->DeselectAll();

    AddSphere3DCB cb;
    cb.Setup(this, pane, document, kind);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    // Outside the view nothing is kept; no step is open, so the object
    // destroys the component.
    if (!inside && cb.newComponent) {
        document->DeleteComponent(cb.newComponent);
        cb.newComponent = nullptr;
        cb.target = nullptr;
    }
    cb.ReleaseBuffers();

    const char* undoName = nullptr;
    // After a release outside the view this stays null, which skips the layer, the dialog and the
    // undo step.
    ComRec* made = inside ? cb.GetUndoName(&undoName) : nullptr;
    if (made) {
        LayerTable* layers = document->GetLayerTable();
        made->SetLayer(layers ? layers->defaultLayer : 0);
        // It was added on layer 0: the layer's state and the used layers follow.
        made->UpdateLayerState(layers);
        document->UpdateUsedLayers();
        document->SetModified(true);
        UpdateCaption();
        if (kind == SHAPE_MODIFIER) {
            int32_t modifierKind = 1;
            // A dialog that is not confirmed may have changed the value, so it is set back to 1
            // and the modifier is still created with that kind.
            if (RunGetModifierDialog(modifierKind) != DIALOG_OK) modifierKind = 1;
            if (Modifier* deformation = CreateModifier(modifierKind)) cb.modifier->SetModifier(deformation);
        }
        BeginUndo(undoName);
        // The component is already in the object, so the record notes an addition that has taken
        // place. It comes after the layer and deformation are set, when the component is complete.
        AddUndoRecord(std::make_unique<UndoAddCom>(document, made));
        EndUndo();
        SetStatusLeft("%s", made->GetName());
        SetStatusRight("%s", "");
        redrawViews = true;
    }
    // The press counts as handled even when the shape was dropped again.
    return 1;
}
