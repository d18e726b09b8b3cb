#pragma once

#include "foundation/Math3D.h"

// The arc from q0 to q1 measured once, for many points along it: At(t) gives
// what Quaternion::Slerp(out, q0, q1, t) gives, bit for bit (Slerp is built
// on it).
class SlerpArc {
public:
    SlerpArc(const Quaternion& q0, const Quaternion& q1);
    bool At(Quaternion& out, float t) const;

private:
    Quaternion q0_, q1_;
    bool opposite_ = false, linear_ = false;
    double omega_ = 0.0, sinOmega_ = 1.0;
};
