// The dimension display of the object editor: the size and position of the
// one selected component of an object, drawn in an orthographic pane.
#pragma once

#include <cstdint>

class ComRec;
class Draw3D;
class Object;
struct OverlayPane;

// The object editor's record of what the dimension display looks at.
struct DimensionContext {
    Object* object = nullptr;
    int32_t reserved = 0;
    ComRec* selected = nullptr;  // null unless exactly one is selected
    int32_t count = 0;
    // The editor's diagnostic command counter (its value modulo 5 picks a colour).
    int32_t colourCounter = 0;

    void FindSingleSelected();
};

// The size and position of the one selected component in an orthographic pane.
void DrawViewReadouts(DimensionContext* context, Draw3D* drawer, const OverlayPane& pane);
