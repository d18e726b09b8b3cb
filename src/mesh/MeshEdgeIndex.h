// A throw-away index of a mesh's edges by their lower point, for operations
// that look up many edges at once. Find gives the same edge a scan of the edge
// array in order would give (the lowest-numbered match).
#pragma once

#include <cstdint>
#include <vector>

class SimpleSolid;

class MeshEdgeIndex {
public:
    explicit MeshEdgeIndex(const SimpleSolid& mesh);
    // The unsigned number of the lowest edge joining a and b, 0 when none.
    int Find(int a, int b) const;

private:
    const SimpleSolid& mesh;
    std::vector<int32_t> start; // per point: first entry in sorted
    std::vector<int32_t> sorted; // edges grouped by lower point, ascending
};
