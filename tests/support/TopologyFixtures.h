// Meshes and queries the tests of the topology operations share.
#pragma once

#include "support/MeshFixtures.h"

#include <vector>

// The corner points of a face in order.
std::vector<int> FaceCorners(const SimpleSolid& mesh, int face);
// Corners of a face turned to start at its lowest point, direction kept.
std::vector<int> CanonicalCorners(const SimpleSolid& mesh, int face);
// The face whose corners are exactly these points (any start, either
// direction), or -1.
int FindFaceWithCorners(const SimpleSolid& mesh, std::vector<int> corners);
int EdgeRoundLevel(const SimpleSolid& mesh, int a, int b);

// Two cubes side by side that share nothing: the first as MakeCube, the second
// moved by 5 along x (points 8..15, faces 6..11).
std::unique_ptr<SimpleSolid> MakeTwoCubes();
// A mirrored strip: the grid's quads right of the axis, x from 0 to 2, y from 0
// to 1, and their mirror images. Axis points 0 (0,0,0) and 1 (0,1,0); modelled
// points 2 (1,0,0), 4 (1,1,0), 6 (2,0,0), 8 (2,1,0), each followed by its twin.
// Faces 0 and 1 right of the axis, 2 and 3 their images.
std::unique_ptr<SimpleSolid> MakeMirroredStrip();
