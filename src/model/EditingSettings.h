// Program-wide editing settings shared by the editors and read by the drag
// tools, the views and the components' scale operations. The editors'
// commands, the toolbars and the grid settings dialog set them.
#pragma once

#include "foundation/CommandIds.h"

#include <cstdint>

extern bool GridSnap;     // grid snapping on or off; off at start
extern float GridSpacing; // the grid step in world units; 1.0 at start

// The coordinate system of the move, rotate and scale tools; the command ids
// are the values.
enum CoordinateSystemId : int32_t {
    COORDINATES_WORLD = CMD_COORDINATES_WORLD,
    COORDINATES_OBJECT = CMD_COORDINATES_OBJECT,
    COORDINATES_SCREEN = CMD_COORDINATES_SCREEN,
};
extern int32_t CoordinateSystem;  // world at start
// The axis toggles (commands 11034-11036): with the screen system they gate
// the pointer's horizontal and vertical motion and the second button.
extern bool AxisEnabledX, AxisEnabledY, AxisEnabledZ;
// The component-select flags of Point Edit mode (commands 11041-11043) are
// the element-kind switches the drawing and picking read (ElementKinds); as
// a mask: 1 points, 2 edges, 4 faces. Setting the mask sets the effective
// switches too.
int32_t ComponentSelectMask();
void SetComponentSelectMask(int32_t mask);
// SelectFrontFacesOnly and SelectBackFacesOnly (commands 11044 and 11045)
// are the rectangle selections' Facing options.
// FaceSideFilter: exactly one of the two is on, so the meshes' facing
// decides what is picked, selected and cut, and the tools bring it up to
// date for the view first. With both on facing is ignored.
bool FaceSideFilter();
// Angle snapping lives with the math types (AngleSnapping).
extern bool FastSelect;      // "GUI.FastSelect"
// The grid settings' "Right Angles": drawn edges and straight paths keep to
// one view axis at a time; off at start.
extern bool RightAngles;
extern bool CadAnnotations;  // the align widget is shown and takes clicks first
// The arc rotation of a view through the pane's overlay track ball instead of
// the rotate guide.
extern bool UseOriginalArcRotate;
// The scene editor's "Show Camera" toggle (11013): the markers of cameras,
// lights and targets, which are drawn and picked only while it is on, so it
// is on at start (a target has nothing else to show or to be pointed at by).
// The views also outline the output image in camera views while it is on.
extern bool ShowCamera;
// The world axes in the editors' views; on at start.
extern bool ShowAxes;
// The user's own choice of Show Bones and Show IK Controls, which tools may
// switch for their duration (the switches themselves are FigureDisplay's).
extern bool SavedShowBones;         // on at start
extern bool SavedShowIKControls;    // off at start
// The weight brush of the animation editors: the paint added at each step
// (0.1 at start) and the circle's radius in pixels (25 at start).
extern float WeightBrushStrength;
extern float WeightBrushRadius;

// The ghost poses the sequence editor draws around the current frame. Not
// saved: every run starts with these values.
struct GhostSettings {
    bool keyFrames = false;  // else a fixed step
    int32_t step = 4;
    int32_t count = 3;
};
extern GhostSettings theGhostSettings;

// A size or diameter just scaled, put on the grid while snapping is on and the
// step is at least 1e-6: the nearest multiple of the step (halves up) above
// one step, else the step itself, so a snapped size never collapses to 0.
float SnapScaledValue(float value);
