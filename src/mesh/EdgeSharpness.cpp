// Reading and writing edge sharpness, one edge or the selection at a time.
#include "mesh/EdgeSharpness.h"

#include <algorithm>

namespace {

// The slot of a signed edge number, -1 outside 0..count-1.
int EdgeSlot(int edge, int count)
{
    // Widened to 64 bits before negating, since the negative of the smallest int does not fit in
    // an int.
    const int64_t e = edge < 0 ? -int64_t(edge) : int64_t(edge);
    return e < count ? static_cast<int>(e) : -1;
}

} // namespace

// The low four bits of a code hold the kind and the bits from 4 up the rounding level, so level 3
// gives 48 combined with EDGE_CODE_ROUNDED. A level other than 0 takes precedence over the crease
// flag.
int EdgePropertyCodeOf(const SSEdge& edge)
{
    const int level = static_cast<int>((edge.flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT);
    if (level != 0) return (level << 4) | EDGE_CODE_ROUNDED;
    return (edge.flags & EDGE_CREASED) ? EDGE_CODE_CREASED : EDGE_CODE_SMOOTH;
}

void SetRoundLevel(SSEdge& edge, int level)
{
    // Clamping keeps the level inside its bits: 9 becomes 7 and -2 becomes 0.
    const uint32_t clamped = static_cast<uint32_t>(std::clamp(level, 0, 7));
    edge.flags = (edge.flags & ~EDGE_ROUND_LEVEL) | (clamped << EDGE_ROUND_LEVEL_SHIFT);
}

// Crease and rounding exclude each other: each branch sets the flag and the level together, so no
// earlier state is left behind.
void SimpleSolid::ApplyEdgePropertyCode(SSEdge& edge, int code)
{
    switch (code & 15) {
    case EDGE_CODE_CREASED:
        SetRoundLevel(edge, 0);
        edge.flags |= EDGE_CREASED;
        break;
    case EDGE_CODE_ROUNDED:
        // A rounded code with level 0 leaves neither level nor crease, so the edge reads back as
        // smooth.
        SetRoundLevel(edge, (code >> 4) & 7);
        edge.flags &= ~EDGE_CREASED;
        break;
    default:
        SetRoundLevel(edge, 0);
        edge.flags &= ~EDGE_CREASED;
        break;
    }
}

bool SimpleSolid::GetEdgePropertyCode(int edge, int& code) const
{
    const int e = EdgeSlot(edge, edgeCount);
    // code is left untouched when the number is out of range.
    if (e < 0) return false;
    code = EdgePropertyCodeOf(edges[e]);
    return true;
}

bool SimpleSolid::SetEdgePropertyCode(int edge, int code)
{
    const int e = EdgeSlot(edge, edgeCount);
    if (e < 0) return false;
    ApplyEdgePropertyCode(edges[e], code);
    return true;
}

// code comes back as 0 both when the edges differ and when none was looked at; the returned count
// tells these two apart.
int SimpleSolid::GetSelectedEdgeProperties(int& code, bool all) const
{
    int looked = 0;
    bool differ = false;
    code = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (!all && !(edges[e].flags & EDGE_SELECTED)) continue;
        const int c = EdgePropertyCodeOf(edges[e]);
        if (looked == 0)
            code = c;
        else if (c != code)
            differ = true;
        looked++;
    }
    if (differ) code = 0;
    return looked;
}

int SimpleSolid::SetSelectedEdgeProperties(int code, bool all)
{
    int count = 0;
    // Starts at 1 because slot 0 holds no edge.
    for (int e = 1; e < edgeCount; e++) {
        if (!all && !(edges[e].flags & EDGE_SELECTED)) continue;
        ApplyEdgePropertyCode(edges[e], code);
        count++;
    }
    return count;
}

bool SimpleSolid::SetEdgeRounded(int edge, int level)
{
    const int e = EdgeSlot(edge, edgeCount);
    if (e < 0) return false;
    // -1 asks for a crease. Other levels are clamped to 0..7, and 0 makes the edge smooth.
    if (level == -1) {
        SetRoundLevel(edges[e], 0);
        edges[e].flags |= EDGE_CREASED;
    } else {
        SetRoundLevel(edges[e], level);
        edges[e].flags &= ~EDGE_CREASED;
    }
    return true;
}

bool SimpleSolid::SetEdgeKind(int edge, int kind)
{
    const int e = EdgeSlot(edge, edgeCount);
    if (e < 0) return false;
    // kind is cut to four bits, not clamped as levels are: 17 is stored as 1.
    edges[e].flags = (edges[e].flags & ~EDGE_KIND) | ((static_cast<uint32_t>(kind) & 15u) << EDGE_KIND_SHIFT);
    return true;
}
