// Helpers for the tests of bevel, bump faces, shell and extrude edges: drags
// run as the object editor runs them, exact comparison of a mesh with its
// earlier self, and a few small meshes those operations need.
#pragma once

#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"

#include <memory>
#include <string>

using MeshDragOperation = bool (SimpleSolid::*)(MeshEditMap&);

// One drag over one mesh: the operation runs on the current mesh when the
// drag starts; commit hands back the cleaned new mesh, cancel the old one.
struct DragRun {
    std::unique_ptr<SimpleSolid> current;
    MeshEditMap record;
    bool started = false;

    DragRun(std::unique_ptr<SimpleSolid> mesh, MeshDragOperation operation);
    SimpleSolid& Working() { return *record.mesh; }
    void Apply(float amount) { record.Apply(amount); }
    // Deletes the marked faces, edges and points, recomputes normals.
    std::unique_ptr<SimpleSolid> Commit();
    std::unique_ptr<SimpleSolid> Cancel();
};

// The first difference between two meshes over every array and field, "" when
// there is none; the scratch marks and the edge flags in ignoredEdgeFlags are
// not compared.
std::string MeshDifference(const SimpleSolid& a, const SimpleSolid& b, uint32_t ignoredEdgeFlags = 0);

// Counts over a whole mesh.
int CountSelectedFaces(const SimpleSolid& mesh);
int CountSelectedEdges(const SimpleSolid& mesh);
int CountSelectedPoints(const SimpleSolid& mesh);
// Edges whose faces run along them the same way (faces that disagree).
int CountDisagreeingEdges(const SimpleSolid& mesh);
// Edges used by exactly n face corners.
int CountEdgesWithUses(const SimpleSolid& mesh, int n);
// The point nearest to p, -1 for none within 1e-4.
int FindPointAt(const SimpleSolid& mesh, const Point3& p);

// The cube without its top face (+y): an open box.
std::unique_ptr<SimpleSolid> MakeOpenBox();
// n quads around the y axis, radius 1, height 1, no caps.
std::unique_ptr<SimpleSolid> MakeOpenCylinder(int n);
