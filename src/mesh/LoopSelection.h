// Loop and ring selection across quads.
//
// SelectQuadLoop and SelectQuadRing extend every selected edge: a loop goes
// on straight through each point with exactly four faces around it, a ring
// crosses each quad to the opposite edge. Both stop at edges that do not have
// exactly two faces (border edges are still selected). They add to the
// selection (edges with both end points), leave EDGE_MARK on every edge they
// walked and change no topology.
#pragma once

#include "mesh/SimpleSolid.h"

#include <cstdint>
#include <vector>

// The adjacency a walk reads: the point-face lists and the edge-face table
// (first face, second face, corners using each edge slot).
struct QuadWalkTables {
    std::vector<PointFaceRecord> pointFaces;
    std::vector<int32_t> first, second, uses;

    void Build(const SimpleSolid& mesh);
    // How many entries the point's face list holds.
    int PointFaceCount(int point) const;
    // The edge slot is used by exactly two faces.
    bool HasTwoFaces(int edge) const;
};
