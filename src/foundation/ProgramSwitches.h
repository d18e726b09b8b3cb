// Program-wide on/off switches and options that the subsystems read. The
// menus, toolbars and settings that set them own their meaning; these records
// are only where the current values live.
#pragma once

#include <cstdint>

// The developer counters of the Debug menu's "Debug A" to "Debug D" commands
// ("DebugA = %d" ...): 0 at start, raised by one per command, never saved. The
// status line shows the ones that are not 0; the ray tracer reads a (its
// developer test scenes) and c (bit 0: the area-lighting tracer).
struct DebugCounters {
    int32_t a = 0, b = 0, c = 0, d = 0;
};
extern DebugCounters theDebugCounters;

// The "-traceinit" command-line switch: start-up traces its steps and the
// first frames, and the ray tracer's adaptive anti-aliasing writes its
// statistics line to the console as well. Off unless the switch was given.
extern bool theTraceInit;

// The diagnostic option "Check &Structures" (command 2086): off at start,
// toggled by the command; mesh consistency checks run only while it is on.
extern bool CheckStructures;

// The object editor's facing options for rubber-band selection of mesh
// elements (toolbar buttons 11044 and 11045 set the two sides).
struct FacingOptions {
    uint8_t ignoreFacing = 0;      // every element is eligible
    uint8_t selectBackFacing = 0;
    // One side is always on (the buttons turn the other on when both would
    // be off); a new session picks what faces the user.
    uint8_t selectFrontFacing = 1;
};
extern FacingOptions Facing;

// ---- Display options and switches that mesh drawing reads ----

// User options of the interface: bits of "GUI.Settings" and the two options
// of the "Configure User Interface" dialog.
struct GUISettings {
    bool showCreases = false;       // bit 3 "Show Creases"
    bool flatOutline = false;       // bit 7 "Flat Outline"
    bool smoothOutline = false;     // bit 8 "Smooth Outline"
    bool flatPoints = false;        // bit 11 "Flat Points"
    bool smoothPoints = false;      // bit 12 "Smooth Points"
    bool transparentFaces = false;  // "Transparent Faces"
    bool thickLines = false;        // "Thick Lines"
    bool ShowGrid = true;           // bit 0 "Show Grid"
    bool showLabels = true;         // bit 1 "Show Labels"
    bool fastFocus = true;          // bit 2 "Fast Focus": a press on another pane also acts there
    bool stereoCrossed = true;      // "GUI.StereoCrossed": the stereo pair swapped

    // The options held in the registry value.
    void SetFromBits(uint32_t bits);
    float WireWidth() const { return thickLines ? 2.0f : 1.0f; }
    float MarkerSize() const { return thickLines ? 7.0f : 5.0f; }
};
extern GUISettings theGuiOptions;

// "GUI.OutlineSubdivisionMeshes": subdivision surfaces are also outlined in
// the overlay pass.
extern bool OutlineSubdivisionMeshes;
// The workspace's shadow option (bit 12 of "OpenGL.Settings"), off at start.
extern bool ShowShadows;
// The OpenGL workspace's view option that draws the back sides of all faces.
extern bool DrawBackSides;
// Options > "&Use Default Lighting" (command 724): scenes are lit in the views
// by the default lights instead of their own. Off at start.
extern bool DefaultLightingOption;

// The diagnostics menu's switches.
struct DiagnosticSwitches {
    bool drawCaches = true;            // "New O&GL Renderer": shaded and wire drawing through the caches
    bool showNormals = false;          // "Show &Normals"
    bool showBinormals = false;        // "Show &Binormals"
    bool useManualBackground = false;  // "&Use Manual Bkgnd."
    bool silhouetteColours = false;    // edges coloured by their silhouette working bits
    bool shadowVolumeReplay = false;   // the first pane replays its shadow volumes
};
extern DiagnosticSwitches Diagnostics;

// The object editor's element-kind switches (toolbar buttons 11041..11043),
// the component-select flags. Points and edges have the user's switch and the
// effective one that drawing and picking read.
struct ElementKindSwitches {
    bool ComponentSelectPoints = true, ComponentSelectEdges = true, ComponentSelectFaces = true;
    bool effectivePoints = true, effectiveEdges = true;
    bool convertSelection = false;  // pressing a kind converts the selection
};
extern ElementKindSwitches ElementKinds;

// What an element pick in the object editor asks of subdivision cages: the
// effective point and edge switches before a solid view restricted them to
// its display options (true in wireframe views). Set for the length of
// Edit3D::PickMeshElement, so a cage stays pickable in a view that hides
// plain meshes' points; true otherwise.
extern bool PickSavedSelectPoints;
extern bool PickSavedSelectEdges;

// The object editor's mesh-editing mode: points shown, edges coloured by
// their selection. Subdivision surfaces draw their cage only in it.
struct MeshEditingMode {
    bool on = false;
    bool pointEditing = false;
};
extern MeshEditingMode MeshEditing;

// While one of the object editor's tools is active, selected faces show
// their own material instead of the selection colours.
extern bool PreviewSelectedFaceMaterial;

// ---- Foreign file formats: the Debug menu's import and export options ----

// "Log File &Import" (command 2088): the 3D Studio reader writes a trace of
// every chunk to "logfile.dat" in the current folder. Off at start.
extern bool LogFileImport;
// "&3DS Offsets" (command 2087): a 3D Studio mesh keeps its points where the
// file has them and takes its matrix origin as its pivot; off, the points are
// moved by the origin. On at start.
extern bool Keep3DSOffsets;
// "S&plit Textured 3DS Points" (command 2081): the 3D Studio writer gives each
// point one texture coordinate by copying points whose corners differ. On at
// start.
extern bool SplitTextured3DSPoints;
// "&Dummy 3DS KData" (command 2078): the 3D Studio writer adds a keyframer
// with one neutral node per mesh. Off at start.
extern bool Dummy3DSKData;
// "Scale .MTL &Colors" (command 2059): the material-library reader and writer
// scale their colours. Off at start.
extern bool ScaleMTLColors;
