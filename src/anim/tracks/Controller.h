// Controller: binds the track of one animated channel to a named property of
// a scene element. Expression channels read their value through it.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>

class Controller {
public:
    virtual ~Controller() = default;

    // The value of the controller's expression at a frame: 0, (0, 0, 0), the
    // identity or 0 while it has no compiled expression.
    float EvalFloatExpression(int32_t frame);
    Point3 EvalPointExpression(int32_t frame);
    Quaternion EvalRotationExpression(int32_t frame);
    int32_t EvalBoolExpression(int32_t frame);
};
