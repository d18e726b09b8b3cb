// Program-wide switches that component drawing reads. The user-interface
// settings, the editors and the pivot tools own their meaning and set them;
// these records are only where the current values live.
#pragma once

#include <cstdint>

class Draw3D;

struct ComponentDrawOptions {
    bool showAxis = true;        // "Show Axis": pivot axes of selected components
    bool boundingBoxes = true;   // "Bounding Boxes": selection boxes
    // Components draw as selected while it is on (a selected group raises it
    // while its members draw).
    bool drawAsSelected = false;
    // Selected faces shown in their own colours; only mesh components keep it
    // while they draw.
    bool showSelectedFaces = false;
    bool showTexGen = false;     // texture-coordinate generators of flagged components
    // The kind filter of component picking: 0 any kind, else one ShapeKind.
    int32_t pickKind = 0;
};
extern ComponentDrawOptions theComponentDrawOptions;

// Set by the object editor's pivot tools while they drag: a component's extra
// matrix then applies to its pivot axes instead of its shape.
extern bool PivotDragActive;

// A component that draws as the pick item of a component pick names itself
// in the drawer's pick record and switches recording on; what it draws until
// the end call becomes its hits. Nothing else records in that mode, so a
// component the kind filter passes over leaves no hits. False, with nothing
// begun, when the filter (pickKind, 0 for any) passes over the kind.
bool BeginComponentPick(Draw3D* drawer, void* item, int32_t kind);
// Whether the drawer draws a render now, which shows no editing aids
// whatever the selection and the display options.
bool DrawingRender(Draw3D* drawer);
void EndComponentPick(Draw3D* drawer);
