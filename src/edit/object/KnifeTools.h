// The topographical knife: its state between clicks and the cut steps. A cut
// starts on a mesh point or edge (an edge is split first, so the cut always
// runs from a point), and each further click joins the current start to the
// clicked point or edge through the face they share, the clicked element
// becoming the new start. Positions named "world" are in the object's space:
// mesh points taken through the component's global transform (row vectors).
#pragma once

#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <cstdint>

class ComRec;
class Object;
class SimpleSolid;
class UndoList;
class ViewPane;

// The point of the world-space edge a-b nearest to the viewing ray through
// the pointer (x, y; graphics-window pixels, y up), and its fraction from a
// (0..1 on the edge, outside beyond its ends). Without a closest point the
// edge's middle. fraction may be null.
void ProjectCursorOntoEdge(const ViewPane* view, int x, int y, const Point3& a, const Point3& b, Point3& position,
                           float* fraction);

// The point or edge of the mesh under the pointer, points first; any mesh
// when mesh is null; kinds 1 points, 2 edges, 3 both. False, pick naming
// nothing, when there is none.
bool PickMeshPointOrEdge(Object* object, ViewPane* pane, int x, int y, SimpleSolid* mesh, PickIdentity& pick,
                         int32_t kinds = 3);

struct KnifeState {
    Float4x4 transform;                 // the cut component's global transform
    SimpleSolid* mesh = nullptr;        // borrowed: the component's mesh when the start was set
    ComRec* component = nullptr;        // borrowed: a mesh or subdivision component
    Point3 rubberEnd;                   // world
    int32_t startKind = 0;              // 0 none, 1 point, 2 edge
    float edgeFraction = 0.0f;          // on the start edge, from its first end
    int32_t startPoint = -1;
    int32_t startEdge = 0;              // signed
    int32_t startEdgeFaces[2] = {-1, -1};
    int32_t startPixelX = 0, startPixelY = 0;
    bool active = false;                // a cut is in progress
    Point3 startPosition;               // world
    Point3 startEdgeEnds[2];            // mesh space
    Point3 startEdgeEndsWorld[2];
    int32_t lastNewEdge = 0;            // the last step's edge, positive; 0 none
    bool targetValid = false;           // the cached test below holds and said yes
    PickIdentity target;
    int32_t targetFace = -1;
    int32_t targetX = 0, targetY = 0;
    Point3 targetPosition;              // world
    bool targetAnyFace = false;
    int32_t resets = 0;                 // how many times it was reset

    KnifeState() { Reset(); resets = 0; }

    void Reset();
    // Fixes the start from a point or edge pick of the component's mesh.
    void SetStart(const PickIdentity& pick, ComRec* owner, const Float4x4& placement, const ViewPane* view, int x,
                  int y);
    // Starts a cut; an edge start is split first and the pick becomes the new
    // point. A failed split ends the cut and records nothing (false).
    bool Begin(UndoList* undo, PickIdentity& pick, ComRec* owner, const Float4x4& placement, const ViewPane* view,
               int x, int y);
    // Whether the picked point or edge can be the next step; the answer is
    // cached for the same pointer position, pick and anyFace. With anyFace
    // any point or edge of the mesh but the start itself qualifies.
    bool CanCutTo(const ViewPane* view, const PickIdentity& pick, int x, int y, bool anyFace);
    // One step to the picked point or edge, which becomes the new start; one
    // "Edit Mesh" record when the mesh changed. A refused target or a failed
    // edge split changes nothing, records nothing and keeps the start. True
    // when the mesh changed.
    bool CutTo(UndoList* undo, PickIdentity& pick, ComRec* owner, const Float4x4& placement, const ViewPane* view,
               int x, int y, bool anyFace);
    // Whether the knife's mesh is still its component's current mesh in the
    // object (Undo and Redo swap meshes out). Compares pointers only, so it
    // is safe after the component is gone.
    bool StillCuts(Object* object) const;
};
