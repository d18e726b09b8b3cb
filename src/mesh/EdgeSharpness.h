// Edge sharpness: smooth, creased (always shaded hard) or rounded with a level
// 0..7 for subdivision. At most one of crease and level is in effect.
//
// The edge dialog and the mesh component exchange it as an EdgePropertyCode:
// 0 smooth, 1 creased, 2 + 16 * level rounded (level 1..7). Writing looks at
// code & 15 only; a rounded code with level 0 reads back as 0.
#pragma once

#include "mesh/SimpleSolid.h"

constexpr int EDGE_CODE_SMOOTH = 0;
constexpr int EDGE_CODE_CREASED = 1;
constexpr int EDGE_CODE_ROUNDED = 2; // | level << 4

// (level << 4) | 2 for a rounded edge, else 1 when creased, else 0.
int EdgePropertyCodeOf(const SSEdge& edge);

// Stores the rounding level in EDGE_ROUND_LEVEL, clamped to 0..7; no other
// bit changes.
void SetRoundLevel(SSEdge& edge, int level);
