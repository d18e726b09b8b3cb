// Selections that find broken topology, and the status texts the object
// editor shows for them.
//
// SelectMalformedEdges selects only the edges used by more than two faces (no
// end points, no mirror edges) and leaves the selection alone when there are
// none. SelectOrphans selects only the edges and points no face uses, with
// their mirror counterparts. IntersectEdges2D splits selected loose edges where
// they cross: the crossing points are new, selected points, the halves are
// new, selected loose edges, the split edges are deleted and everything else
// is deselected. All three leave EDGE_MARK clear.
#pragma once

#include <cstdint>
#include <string>

// "%d malformed edges (used by more than 2 faces)." or "No malformed edges found."
std::string MalformedEdgesStatusText(int count);
// From SelectOrphans' result: "%d edges and %d points not used in any face."
// or "No orphans found."
std::string OrphansStatusText(int result);
// The same from the two counts kept apart, as the editor sums them over many
// meshes: no count can spill into the other.
std::string OrphansStatusText(int64_t edges, int64_t points);
