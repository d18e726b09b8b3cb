/*
 * Defines the shared editing settings as plain globals and converts the component-select switches
 * to a bit mask and back. SnapScaledValue reads the grid globals at each call, so a changed step
 * applies from the next scaling.
 */
#include "model/EditingSettings.h"

#include "foundation/ProgramSwitches.h"

#include <cmath>

bool GridSnap = false;
float GridSpacing = 1.0f;
bool RightAngles = false;
int32_t CoordinateSystem = COORDINATES_WORLD;
bool AxisEnabledX = true, AxisEnabledY = true, AxisEnabledZ = true;
bool FastSelect = false;
bool CadAnnotations = false;
bool UseOriginalArcRotate = false;
bool ShowCamera = true;
bool ShowAxes = true;
bool SavedShowBones = true;
bool SavedShowIKControls = false;
float WeightBrushStrength = 0.1f;
float WeightBrushRadius = 25.0f;
GhostSettings theGhostSettings;

int32_t ComponentSelectMask()
{
    const ElementKindSwitches& k = ElementKinds;
    return (k.ComponentSelectPoints ? 1 : 0) | (k.ComponentSelectEdges ? 2 : 0) | (k.ComponentSelectFaces ? 4 : 0);
}

void SetComponentSelectMask(int32_t mask)
{
    ElementKindSwitches& k = ElementKinds;
    // A mask of 5 turns points and faces on and edges off.
    k.ComponentSelectPoints = k.effectivePoints = mask & 1;
    k.ComponentSelectEdges = k.effectiveEdges = mask & 2;
    k.ComponentSelectFaces = mask & 4;
}

bool FaceSideFilter() { return (Facing.selectFrontFacing != 0) != (Facing.selectBackFacing != 0); }

float SnapScaledValue(float value)
{
    const float g = GridSpacing;
    if (!GridSnap || g < 1e-6f) return value;
    // With a step of 2, 5 gives trunc(6 / 2) * 2 = 6, while 1.2, 0 and negative values fall
    // through to the step itself, 2.
    if (value > g) return std::trunc((value + g / 2) / g) * g;
    return g;
}
