// Search records of the two fills of SimpleSolid: the open loop at one edge
// (FillAtEdge) and the shortest hole loops through selected open edges
// (FillHoles).
#pragma once

#include "mesh/SimpleSolid.h"

#include <cstdint>
#include <vector>

// A loop of at most six points: point k joins point k + 1 by edges[k], whose
// first face (-1 for none) is faces[k].
struct SimpleSolid::OpenLoop {
    static constexpr int kMaxPoints = 6;
    int32_t points[kMaxPoints + 1];
    int32_t edges[kMaxPoints + 1];
    int32_t faces[kMaxPoints + 1];
    int32_t previous[kMaxPoints + 1]; // the points of the loop found on the other side
    // The edges that were open when the fill began, per point in ascending
    // edge number: those of point i at openEdges[openStart[i] .. openStart[i + 1]).
    std::vector<int32_t> openStart, openEdges;

    OpenLoop();
};

// The shortest loop through one point over the selected open edges.
struct SimpleSolid::HoleSearch {
    static constexpr int kLongest = 12; // corners of the largest hole filled
    struct Entry {
        int32_t next = -1; // next entry of the same point's list
        int32_t edge = 0;
    };
    std::vector<int32_t> heads;   // per point: first entry, -1 for none
    std::vector<Entry> entries;
    std::vector<int32_t> marks;   // per point: face of the edge the path leaves by
    std::vector<int32_t> firstFaces; // per edge: first face, -1 for none
    int bestLength = kLongest + 1;
    int32_t best[kLongest + 1] = {};
    int32_t loop[kLongest + 1] = {};

    static constexpr int32_t kOffPath = INT32_MIN;
};
