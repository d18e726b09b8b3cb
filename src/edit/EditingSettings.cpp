/*
 * Holds the editing settings as plain globals, with helpers that pack the component selection
 * switches into a mask and snap scaled sizes.
 */
#include "edit/EditingSettings.h"

#include <cmath>

bool GridSnap = false;
float GridSpacing = 1.0f;
int32_t CoordinateSystem = COORDINATES_WORLD;
bool AxisEnabledX = true, AxisEnabledY = true, AxisEnabledZ = true;
bool ComponentSelectPoints = true, ComponentSelectEdges = true, ComponentSelectFaces = true;
bool SelectFrontFacesOnly = false, SelectBackFacesOnly = false;
bool FastSelect = false;
bool CadAnnotations = false;
bool UseOriginalArcRotate = false;

int32_t ComponentSelectMask()
{
    return (ComponentSelectPoints ? 1 : 0) | (ComponentSelectEdges ? 2 : 0) | (ComponentSelectFaces ? 4 : 0);
}

void SetComponentSelectMask(int32_t mask)
{
    // Bits above the lowest three are ignored; 5 selects points and faces.
    ComponentSelectPoints = mask & 1;
    ComponentSelectEdges = mask & 2;
    ComponentSelectFaces = mask & 4;
}

float SnapScaledValue(float value)
{
    const float g = GridSpacing;
    if (!GridSnap || g < 1e-6f) return value;
    // With a step of 0.5, 1.3 becomes trunc(3.1) * 0.5 = 1.5.
    if (value > g) return std::trunc((value + g / 2) / g) * g;
    return g;
}
