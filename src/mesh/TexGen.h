// TexGen: how texture coordinates are projected onto a component's mesh: a
// projection kind, a frame given by a forward and an up direction, a centre
// and two scale factors, with the matrices derived from them. A plain record,
// copied freely (components and undo records keep copies).
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class ComRec;
class Draw3D;

enum TexGenMode : int32_t {
    TEXGEN_PLANAR = 0,
    TEXGEN_SPHERICAL = 1,
    TEXGEN_CYLINDRICAL = 2,
    TEXGEN_NORMAL_SPHERICAL = 3,
    TEXGEN_NORMAL_CYLINDRICAL = 4,
};

struct TexGen {
    Float4x4 placement;  // generator space to world space, scale applied
    Float4x4 frame;      // the same without the scale
    Float4x4 inverse;    // world space to generator space
    Point3 forward{0.0f, 0.0f, -1.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
    float scaleU = 1.0f;
    float scaleV = 1.0f;
    Point3 centre;
    int32_t mode = TEXGEN_PLANAR;
    bool enabled = false;

    // The defaults with fresh matrices, mode 0, disabled. False when the
    // placement matrix cannot be inverted.
    bool Reset();
    void CopyFrom(const TexGen& other) { *this = other; }
    // The three matrices from forward, up, scale and centre; false when the
    // placement matrix cannot be inverted.
    bool UpdateMatrices();
    // Turns forward and up about a unit axis through the origin (radians).
    // The matrices are left alone: call UpdateMatrices when done.
    void Rotate(const Point3& axis, float angle);
    // The yellow wire gizmo of the projection, in the view line width; the
    // line width is 1 afterwards.
    void DrawGizmo(Draw3D* drawer) const;

    // A generator reset and then fitted to the component's box so that it
    // faces the view (viewMatrix: world to view space); 50 by 50 facing the
    // view when the component has no mesh or takes no generator.
    static void FitToComponent(ComRec* component, const Float4x4& viewMatrix, TexGen* out);
};
