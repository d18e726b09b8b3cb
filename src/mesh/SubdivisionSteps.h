// Repeated subdivision of a cage whose points move while its faces and edges
// stay (a morph, a drag of control points): the steps are made once, and
// each later update recomputes only the new points, with the exact values
// SimpleSolid::Subdivide gives for the moved cage.
#pragma once

#include "mesh/SimpleSolid.h"

#include <memory>
#include <vector>

// What the new points of one subdivision step are made from. Indices name
// old points (of the mesh subdivided) or new points (of the mesh made), as
// said; new points come in the order Subdivide adds them: face points, edge
// points, vertex points.
struct SubdivisionStep {
    struct EdgeRule {
        int32_t p, q;   // old ends
        int32_t f1, f2; // new face points of its two faces; -1 for the midpoint
    };
    enum VertexKind : int32_t { KEEP, CREASE, SMOOTH };
    struct VertexRule {
        int32_t point; // old
        VertexKind kind;
        int32_t a, b; // CREASE: the new edge points of its two sharp edges
    };

    float tension = 0.0f;
    int32_t oldPointCount = 0;
    // Face points: the average of the old points faceCorners[faceStart[i]..faceStart[i+1]).
    std::vector<int32_t> faceStart{0}, faceCorners;
    std::vector<EdgeRule> edgeRules;
    std::vector<VertexRule> vertexRules;
    // For each SMOOTH rule in order: the old ends of its edges that have
    // faces, ringEnds[2 * ringStart[i] ..], and the new face points met
    // along them, ringFaces[ringFaceStart[i] ..].
    std::vector<int32_t> ringStart{0}, ringEnds, ringFaceStart{0}, ringFaces;

    int32_t NewPointCount() const
    {
        return static_cast<int32_t>(faceStart.size() - 1 + edgeRules.size() + vertexRules.size());
    }
    // The new points from the old ones (oldPointCount of them).
    void MakePoints(const Point3* oldPoints, Point3* newPoints) const;
};

class SubdivisionSteps {
public:
    // The cage after levels steps of SimpleSolid::Subdivide with this
    // tension, as a new mesh owned by the caller; each step is kept.
    std::unique_ptr<SimpleSolid> Build(const SimpleSolid& cage, int levels, float tension = 0.0f);
    // Recomputes the points of subdivided, the mesh Build made, from the
    // cage's points; the cage keeps the faces and edges it had then. Bounds
    // are updated and cached geometry invalidated; normals are left to the
    // caller. False, and nothing changed, when the point counts are not
    // those of the steps.
    bool UpdatePoints(const SimpleSolid& cage, SimpleSolid& subdivided);

    int Levels() const { return static_cast<int>(steps.size()); }

private:
    std::vector<SubdivisionStep> steps;
    std::vector<Point3> between[2]; // the points of the levels in between
};
