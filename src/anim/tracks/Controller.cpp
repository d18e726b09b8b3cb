#include "anim/tracks/Controller.h"

float Controller::EvalFloatExpression(int32_t) { return 0.0f; }
Point3 Controller::EvalPointExpression(int32_t) { return Point3(); }
Quaternion Controller::EvalRotationExpression(int32_t) { return Quaternion(); }
int32_t Controller::EvalBoolExpression(int32_t) { return 0; }
