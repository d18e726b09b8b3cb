// TexGen: a texture-coordinate generator of a component: a projection kind, a
// frame given by forward and up directions and a centre, and two scales. The
// three matrices are derived from those values by UpdateMatrices, which must
// follow every change before the matrices are used. A plain value record.
//
// Matrices use row vectors with the translation in the fourth row.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

enum TexGenMode : int32_t {
    TEXGEN_PLANAR = 0,
    TEXGEN_SPHERICAL = 1,
    TEXGEN_CYLINDRICAL = 2,
    TEXGEN_SPHERICAL_NORMALS = 3,   // spherical, from the corner normals
    TEXGEN_CYLINDRICAL_NORMALS = 4, // cylindrical, from the corner normals
};

struct TexGen {
    Float4x4 placement; // generator space to world space, scales applied
    Float4x4 frame;     // the same without the scales
    Float4x4 inverse;   // inverse of the placement
    Point3 forward{0.0f, 0.0f, -1.0f}; // projection direction
    Point3 up{0.0f, 1.0f, 0.0f};
    float scaleU = 1.0f; // size of the texture along the first axis
    float scaleV = 1.0f; // and along the second
    Point3 centre;
    int32_t mode = TEXGEN_PLANAR;
    bool enabled = false; // only enabled generators are stored

    // The defaults, then the matrices; mode 0, disabled. False when the
    // placement cannot be inverted.
    bool Reset();
    void CopyFrom(const TexGen& other) { *this = other; }
    // The three matrices from forward, up, scales and centre; false when the
    // placement cannot be inverted (the inverse is then the identity).
    bool UpdateMatrices();
};
