// Face splitting: one engine, SimpleSolid::SplitFaces, puts a new point on
// every edge with EDGE_MARK and rebuilds each face that touches one, in one of
// three modes; ConnectSelectedEdges, CutEdges, CutEdge, SubdivideSelectedFaces and KnifeCut
// mark the edges and run it.
//
// What the engine leaves behind:
// - new points: one per marked edge, selected (in a mirrored mesh paired with
//   the point of the mirror edge, or on the axis for an edge that is its own
//   mirror); in subdivide mode one centre point per split face;
// - the marked edges are replaced by their two halves, which keep the edge's
//   crease, rounding level and hidden flag; the rebuilt faces (FACE_MARK) are
//   replaced by new faces with the old material and FACE_SHOW_BACK and
//   FACE_HAS_TEXCOORDS of the old flags; new texture coordinates are
//   interpolated along the edge (subdivide: averaged at the centre);
// - connect: the edges between the new points of a face are selected (with
//   their mirror edges); cut: the new points are selected; subdivide: the new
//   faces of split faces are selected and no point or edge is;
// - no face or edge marks (they were deleted); point marks are not touched;
// - normals recomputed; new faces of a mirrored mesh paired.
//
// ConnectSelectedEdges, CutEdges and SubdivideSelectedFaces deselect everything first, so only
// what they made is selected afterwards. KnifeCut leaves the cut edges
// selected and no faces; every mark is cleared.
#pragma once

enum SplitFacesMode : int {
    SPLIT_CONNECT = 1,   // the face is cut between its new points
    SPLIT_CUT = 2,       // the new points are only inserted into the outline
    SPLIT_SUBDIVIDE = 3, // selected faces become quads around a centre point
};
