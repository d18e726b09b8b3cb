// Directions in which the interactive face operations move a point: along the
// bisector of two face normals, lengthened so that both faces move by one unit
// (a mitre), or away from several faces at once.
#pragma once

#include "foundation/Math3D.h"

// The mitre of two normals: their unit sum scaled by 1 / cos(half their angle),
// at most 6.826. Vectors too short to normalise are used as they are.
Point3 MiterDirection(Point3 a, Point3 b);

// The direction that moves a point off its count face normals: the point
// normal for one face (or more than 32), the mitre for two distinct normals,
// the point one unit out from each of three distinct normals (or their
// normalised sum when those three planes do not meet in a point, or meet
// further out than the mitre's cap of 6.826), else the normalised sum. Normals within a dot product of 0.95 of an earlier one count
// once. Falls back on the point normal when the sum has no direction.
Point3 ExtrusionDirection(Point3 pointNormal, int count, const Point3* faceNormals);
