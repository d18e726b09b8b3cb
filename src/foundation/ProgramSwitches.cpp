/*
 * Defines the program-wide switches with their start values, and unpacks a word of bits into the
 * interface options. The switches are plain globals without locking.
 */
#include "foundation/ProgramSwitches.h"

DebugCounters theDebugCounters;
bool theTraceInit = false;

bool CheckStructures = false;
FacingOptions Facing;

// ---- Display options and switches that mesh drawing reads ----

GUISettings theGuiOptions;
bool OutlineSubdivisionMeshes = false;
bool ShowShadows = false;
bool DrawBackSides = false;
bool DefaultLightingOption = false;
DiagnosticSwitches Diagnostics;
ElementKindSwitches ElementKinds;
bool PickSavedSelectPoints = true;
bool PickSavedSelectEdges = true;
MeshEditingMode MeshEditing;
bool PreviewSelectedFaceMaterial = false;

bool LogFileImport = false;
bool Keep3DSOffsets = true;
bool SplitTextured3DSPoints = true;
bool Dummy3DSKData = false;
bool ScaleMTLColors = false;

// Clear bits are written as well as set ones, so 0 turns off the grid, labels and fast focus,
// which start on. Options without a bit here keep their values.
void GUISettings::SetFromBits(uint32_t bits)
{
    ShowGrid = bits & (1u << 0);
    showLabels = bits & (1u << 1);
    fastFocus = bits & (1u << 2);
    showCreases = bits & (1u << 3);
    flatOutline = bits & (1u << 7);
    smoothOutline = bits & (1u << 8);
    flatPoints = bits & (1u << 11);
    smoothPoints = bits & (1u << 12);
}
