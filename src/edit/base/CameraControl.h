// The camera control: six arrows around a camera, two along each of its
// axes, forming three parts (7 X, 8 Y, 9 Z) that the scene editor drags. The
// arrows are drawn in the camera's own space.
#pragma once

#include "draw/Widget.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

class CameraControl : public Widget {
public:
    CameraControl();
    ~CameraControl() override;

    void DrawAndDrag(Draw3D* drawer, ViewProjection* view) override;
    // The highlight of part 7, 8 or 9; false for any other part.
    bool GetPartFlag(int part) override;
    // Answers whether the value differs from the one before; other parts
    // store nothing.
    bool SetPartFlag(int part, bool value) override;
    void SetPickOwner(int pass, void* newOwner) override { pickPass = pass, owner = newOwner; }
    // The arrow length; the arrows are built again when it changes.
    void Resize(float length) override;
    void BuildGeometry();

    int32_t pickPass = 0;  // 15 while its camera draws it in its own pass
    void* owner = nullptr;
    float size = 20.0f;           // arrow length
    uint32_t colour = 0x0084FF;   // (255, 132, 0)
    bool axisEmphasis[3] = {false, false, false};
    bool axisHighlight[3] = {false, false, false};
    std::vector<Point3> points;   // 18 segments as end-point pairs
    bool geometryDirty = true;
};
