#include "model/UserViewpoint.h"

#include <algorithm>
#include <cmath>

void ViewParams::SetFov(float degrees)
{
    fov = std::clamp(degrees, 1.0f, 170.0f);
    fovCotangent = static_cast<float>(1.0 / std::tan(fov * 0.5 * 0.017453292519943278));
}
