// The ray tracer's camera: an eye, the point it looks at and the frame
// (u, v, w) made from them, w pointing back from the view towards the eye.
// The pinhole camera sends primary rays from the eye through the view plane
// at distance d. The world owns its camera and deletes it with the frame.
#pragma once

#include "qel/QelCore.h"

class QelCamera {
public:
    virtual ~QelCamera();
    // u, v, w from eye, lookAt and up; looking straight along up takes the
    // frame of the z axis.
    void ComputeUVW();

    Point3 eye{0.0f, 0.0f, 500.0f};
    Point3 lookAt;
    Point3 up{0.0f, 1.0f, 0.0f};
    Point3 u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, w{0.0f, 0.0f, 1.0f};
};

class QelPinholeCamera : public QelCamera {
public:
    // The unit direction through view-plane point p (pixel size units
    // already applied), scaled by zoom.
    Point3 GetDirection(const Point2& p) const;

    float d = 500.0f;     // view-plane distance
    float zoom = 1.0f;
};
