/*
 * Sets a view's field of view and its preset placement. SetFov keeps the angle and its cotangent
 * in step; Reset goes back to the member defaults, chooses eye and up by view type, and then sets
 * size and perspective flags by whether the type lies in the perspective range.
 */
#include "model/UserViewpoint.h"

#include <algorithm>
#include <cmath>

void ViewParams::SetFov(float degrees)
{
    fov = std::clamp(degrees, 1.0f, 170.0f);
    fovCotangent = static_cast<float>(1.0 / std::tan(fov * 0.5 * 0.017453292519943278));
}

namespace {

// (0, 0, 1) scaled, and (0, 1, 0), turned by -30 degrees about x and then
// about y: the three-quarter view from the front, right and above.
void OrthoPlacement(float distance, Point3* eye, Point3* up)
{
    // For a distance of 200 the first turn gives (0, 100, 173.2) and the second (86.6, 100, 150),
    // still 200 from the origin.
    const float s = 0.5f, c = static_cast<float>(std::sqrt(3.0) / 2.0);
    auto turn = [&](Point3 p) {
        Point3 q{p.x, p.y * c + p.z * s, -p.y * s + p.z * c};  // about x
        return Point3{q.x * c + q.z * s, q.y, -q.x * s + q.z * c};  // about y
    };
    *eye = turn({0.0f, 0.0f, distance});
    *up = turn({0.0f, 1.0f, 0.0f});
}

}  // namespace

void ViewParams::Reset(int32_t mode, int32_t type)
{
    const float d = 200.0f;
    *this = ViewParams{};
    viewType = type;
    displayFlag = true;
    switch (type) {
    case VIEW_LEFT:
    case VIEW_USER3: eyepoint = {d, 0, 0}; break;
    case VIEW_RIGHT: eyepoint = {-d, 0, 0}; break;
    case VIEW_BACK:
        eyepoint = {0, 0, -d};
        displayFlag = false;
        break;
    case VIEW_TOP:
    case VIEW_USER2:
        eyepoint = {0, d, 0};
        // Looking straight down, the default up (0, 1, 0) would be parallel to the view direction
        // and fix no orientation.
        up = {0, 0, -1};
        break;
    case VIEW_BOTTOM:
        eyepoint = {0, -d, 0};
        up = {0, 0, 1};
        break;
    case VIEW_ORTHO:
    case VIEW_USER4: OrthoPlacement(d, &eyepoint, &up); break;
    case VIEW_FRONT: eyepoint = {0, 0, d}; break;
    case VIEW_PERSPECTIVE:
    case VIEW_LEFT_EYE:
    case VIEW_RIGHT_EYE:
    case VIEW_CAMERA: break;
    default:  // User1, Special and the unused types
        eyepoint = {0, 0, d};
        displayFlag = false;
        break;
    }
    if (type >= VIEW_PERSPECTIVE && type <= VIEW_CAMERA) {
        size = 1.0f;
        perspective = true;
        camera = type == VIEW_CAMERA;
    } else {
        size = mode == 6 ? 800.0f : 200.0f;
    }
}
