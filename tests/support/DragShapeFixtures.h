// Helpers for the tests of bevel, bump faces, shell and extrude edges: one
// drag over one mesh through the drag frame, the comparison of a mesh with its
// earlier self after a cancelled drag, counts over a mesh and a few small
// meshes those operations need.
#pragma once

#include "mesh/DragOperation.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"
#include "support/DragFixtures.h"

#include <memory>
#include <string>

// One drag over one component, as the editor runs it: the operation runs when
// the drag starts, each Apply is a pointer step, then commit or cancel hands
// back the mesh the component is left with.
struct DragShapeRun {
    FakeDragComponent component;
    MeshDrag drag;
    bool started = false;

    DragShapeRun(std::unique_ptr<SimpleSolid> mesh, MeshDragOperation operation);
    MeshEditMap& Record() { return *drag.GetRecord(0); }
    SimpleSolid& Working() { return *component.Shown(); }
    void Apply(float amount) { drag.Step(amount); }
    std::unique_ptr<SimpleSolid> Commit();
    std::unique_ptr<SimpleSolid> Cancel();
};

// The first difference between a mesh before a cancelled drag and after it,
// "" when there is none. The scratch marks, which an operation may leave in
// the current mesh, and the edge flags in ignoredEdgeFlags are left aside.
std::string DescribeCancelDifference(const SimpleSolid& before, SimpleSolid& after, uint32_t ignoredEdgeFlags = 0);

// Counts over a whole mesh.
int CountSelectedFaces(const SimpleSolid& mesh);
int CountSelectedEdges(const SimpleSolid& mesh);
int CountSelectedPoints(const SimpleSolid& mesh);
// Edges two of whose faces run along them the same way (faces that disagree).
int CountDisagreeingEdges(const SimpleSolid& mesh);
// Edges used by exactly n face corners.
int CountEdgesWithUses(const SimpleSolid& mesh, int n);
// Points of a mirrored mesh out of place: a twin not at the exact mirror image
// of its modelled point, an axis point off x = 0.
int CountAsymmetricPoints(const SimpleSolid& mesh);
// The point within 1e-4 of p, -1 for none.
int FindPointAt(const SimpleSolid& mesh, const Point3& p);

// The cube of MakeCube without its top face (+y): an open box.
std::unique_ptr<SimpleSolid> MakeOpenBox();
// n quads facing out around the y axis, radius 1, height 1, no caps.
std::unique_ptr<SimpleSolid> MakeOpenCylinder(int n);
