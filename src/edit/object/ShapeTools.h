// The drag-to-size shape tools of the object editor's Edit mode: Add Sphere,
// Add Cube, Add Cylinder and Warp Modifier. The press point (at the depth of
// the world origin) becomes the new component's base origin; the pointer's
// travel sets its sizes while the button is held. The component is made by
// the first drag event past the threshold and added to the object at once,
// so that the views show it; the starter records its add as one undo step
// after a release inside the view, or deletes it after a release outside.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

#include <cstdint>

class CubeCom;
class CylinderCom;
class ModifierCom;
class SphereCom;

class AddSphere3DCB : public Edit3DCB {
public:
    AddSphere3DCB() = default;
    ~AddSphere3DCB() override = default;

    // Always true. shapeKind is the ShapeKind to add (1 sphere, 2 cube, 4
    // cylinder, 7 modifier; anything else adds a sphere).
    bool Setup(Edit3D* owner, ViewPane* pane, Object* document, int32_t kind);
    // Makes the component at the press point and selects it.
    void StartDrag(int x, int y) override;
    // Sizes the component from the pointer's travel, in world units.
    void Drag(int x, int y) override;
    void Finish() override {}
    // The undo name of the kind; the component made, or null when the drag
    // never started.
    ComRec* GetUndoName(const char** name) const;

    SphereCom* sphere = nullptr;
    CubeCom* cube = nullptr;
    CylinderCom* cylinder = nullptr;
    ModifierCom* modifier = nullptr;
    ComRec* newComponent = nullptr;
    Point3 startOrigin;  // centre as made; the cylinder and modifier grow down from it
    Point3 centre;       // the press point in the world, grid-snapped when GridSnap is on
    float radialSize = 1.0f;
    float horizontalSize = 1.0f;
    float verticalSize = 1.0f;
    float horizontalFactor = 1.0f, verticalFactor = 1.0f, radialFactor = 1.0f;
    int32_t shapeKind = 0;
};

// A size on the grid of step s: unchanged below s = 1e-6, at least one step,
// else the nearest multiple with halves going up.
float SnapSizeToGrid(float size, float step);
