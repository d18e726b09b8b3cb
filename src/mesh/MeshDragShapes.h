// Four mesh drag operations that reshape a mesh around its selection or its
// border: bevel, bump faces, shell and extrude edges. Each runs once when the
// drag starts (SimpleSolid::Bevel, ::BumpFaces, ::Shell, ::ExtrudeEdges) and
// leaves in the record a new mesh with its final topology; the drag only moves
// the listed points. What each leaves behind in the new mesh:
//
// Bevel - bevels the border edges of the selected faces, else the selected
//   edges with two faces, and cuts off the selected points that belong to
//   neither. New: one point near each bevelled end on every other edge at it
//   (moving along that edge, a tenth of it per unit amount, starting at 1),
//   one inner point per face corner between two bevel edges (moving into the
//   face), the replacement faces of every face that lost a corner, one quad per
//   bevel edge and a patch at each point with three or more new points around
//   it. Already deleted: the bevel edges, the faces they replaced and the
//   bevelled points; a bevelled point on an edge without faces stays with its
//   loose edges, the face edges at it go. The replacement faces carry no
//   texture coordinates. Selected: the quads and patches only. Nothing is
//   marked; normals are computed and every connected piece is oriented after
//   its lowest-numbered face. The current mesh keeps its edge selection
//   rewritten to the border edges of its selected faces.
//
// Bump faces - splits every edge that leads away from the selected faces at
//   its midpoint and cuts the faces around the region through the midpoints.
//   Moved: every corner point of the selected faces, along the mean of its
//   corner normals in those faces (no new point moves). Selected: the same
//   faces as before, no point or edge. Nothing is marked.
//
// Shell - gives an open surface thickness. New: one point per point on a face
//   (starting 1 unit outside, moving against the normals; the amount never
//   drops below 0), a reversed copy of every face on them and a rim quad on
//   every border edge. Selection unchanged; nothing is marked. Refused when an
//   edge has more than two faces, when there is no border edge, and on a
//   mirrored mesh.
//
// Extrude edges - grows the surface at its selected border edges. New: one
//   point per end of an eligible edge (shared by neighbouring edges), one quad
//   per eligible edge in its face's plane, and, where the face has texture
//   coordinates, new coordinates that follow the points. The amount is doubled
//   and never drops below 0. Selected: the new outer edges and their points
//   only. Nothing is marked.
//
// In a mirrored mesh a selected face, edge or point takes its counterpart
// along, new points off the axis get twins that move as their mirror images,
// new points on the axis are axis points, and new faces are paired.
#pragma once

#include <cstdint>
#include <vector>

class MeshEdgeIndex;
class SimpleSolid;

// Where the new points of extrude edges and shell sit before the first step,
// in units of their directions: one unit out from the border, one unit outside
// the surface.
constexpr float kExtrudeEdgesStartOffset = 1.0f;
constexpr float kShellStartOffset = -1.0f;

// The edge selection the operations work on, per edge slot: an edge counts as
// selected when it is, or, in a mirrored mesh, when its mirror edge is, so that
// both sides of the mesh always change together. index finds mirror edges.
std::vector<uint8_t> MirrorClosedEdgeSelection(const SimpleSolid& mesh, const MeshEdgeIndex& index);
// The edge joining the counterparts of edge e's points (e itself for an edge
// that is its own mirror), 0 when there is none or the mesh is not mirrored.
int FindMirrorEdge(const SimpleSolid& mesh, const MeshEdgeIndex& index, int e);
