// A user viewpoint: a named view the user stored in the project, with the
// camera it shows.
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>

// View types; 16..21 exist in the projects' view sets but no editor shows them.
enum ViewType : int32_t {
    VIEW_FRONT = 0,
    VIEW_LEFT = 1,
    VIEW_RIGHT = 2,
    VIEW_BACK = 3,
    VIEW_TOP = 4,
    VIEW_BOTTOM = 5,
    VIEW_ORTHO = 6,
    VIEW_USER1 = 7,
    VIEW_USER2 = 8,
    VIEW_USER3 = 9,
    VIEW_USER4 = 10,
    VIEW_SPECIAL = 11,
    VIEW_PERSPECTIVE = 12,
    VIEW_LEFT_EYE = 13,
    VIEW_RIGHT_EYE = 14,
    VIEW_CAMERA = 15,
};

struct ViewParams {
    int32_t viewType = VIEW_FRONT;
    float size = 200.0f;                // orthographic scale; 1 in perspective views
    Point3 center{0.0f, 0.0f, 0.0f};    // point of interest
    Point3 eyepoint{150.0f, 50.0f, 200.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
    float fov = 60.0f;                  // degrees
    float fovCotangent = 1.7320508f;    // 1 / tan(fov / 2)
    float znear = -1.0f;                // eye-space depth limits the drawer gets
    float zfar = -1000.0f;
    bool perspective = false;
    bool camera = false;                // looks through a scene camera
    bool thirdFlag = false;
    bool fourthFlag = true;
    bool displayFlag = false;           // set by Reset except for a few types

    // Clamped to 1..170 degrees, with its cached cotangent.
    void SetFov(float degrees);
    void Assign(const ViewParams& other) { *this = other; }
    // The preset placement of a view type; mode 6 (the scene editor) gives
    // orthographic views the scale 800 instead of 200.
    void Reset(int32_t mode, int32_t type);
};

class UserViewpoint : public NamedItem {
public:
    UserViewpoint(const char* name, const ViewParams& params) : NamedItem(name), view(params) {}
    ViewParams view;
    int32_t index = 0;  // position in name order among the project's viewpoints
};
