// A user viewpoint: a named view the user stored in the project, with the
// camera it shows.
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>

struct ViewParams {
    Point3 center{0.0f, 0.0f, 0.0f};    // point of interest
    Point3 eyepoint{0.0f, 0.0f, 100.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
    float size = 100.0f;                // orthographic scale
    bool perspective = false;
    float fov = 45.0f;                  // degrees
    float fovCotangent = 2.4142135f;    // 1 / tan(fov / 2)
    float znear = 1.0f;
    float zfar = 10000.0f;
    int32_t viewType = 0;

    // Clamped to 1..170 degrees, with its cached cotangent.
    void SetFov(float degrees);
};

class UserViewpoint : public NamedItem {
public:
    UserViewpoint(const char* name, const ViewParams& params) : NamedItem(name), view(params) {}
    ViewParams view;
};
