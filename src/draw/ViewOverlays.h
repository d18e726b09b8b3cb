// Fixed decorations of the editors' views, drawn through any drawer: the
// ground grid with its coordinate labels, lines through the world origin,
// the world axes, the origin's axis arrows and the backdrop squares. (Local
// axes, the selection box and the floor mesh of scenes have their own files.)
#pragma once

#include "draw/Draw3D.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <vector>

// What the overlays need of a view pane: its pixel rectangle, its scale and
// view type, its matrices with the viewport scale and offset (normalised
// coordinates to pixels), and the world points under the midpoints of its
// left, right, bottom and top edges on the view plane.
struct OverlayPane {
    DrawRect rect;
    float scale = 0.0f;
    int32_t viewType = 0;  // 0..5 the axis views, 6..11 the others
    bool perspective = false;
    Float4x4 modelView;
    Float4x4 projection;
    float viewportScale = 1.0f;
    Point2 viewportOffset;
    Point3 edgeMidpoints[4];  // left, right, bottom, top
    // Places in the pane that its own labels take (its name, its axis
    // cross): grid labels that would run into one are left out.
    std::vector<DrawRect> keepClear;

    // World point to pixels (x, y truncated), through model-view, projection,
    // the perspective divide, the viewport scale and offset and the pane's
    // left and bottom. False when w is not positive.
    bool Project(const Point3& p, float* x, float* y) const;
};

// A text with its lower-left corner at pane pixel (x, y), on any drawer: the
// drawer's bitmap text where it has one, else its font text at the raster
// position. Answers the width drawn, or the drawer's width of the text, 0
// when neither is known.
int DrawOverlayText(Draw3D* drawer, int x, int y, const char* text, bool vertical = false);
// The texts, in order, as DrawOverlayText draws each after
// SetColourAlt(colour): in one go where the drawer can (DrawBitmapTexts).
void DrawOverlayTexts(Draw3D* drawer, const BitmapText* texts, int count);
// The width DrawOverlayText gives a text on the drawer.
int OverlayTextWidth(Draw3D* drawer, const char* text);
// The box a text drawn by DrawOverlayText at (x, y) may cover: its width, the
// height of capitals and digits from y up, and the descent below y of a text
// with descenders.
DrawRect OverlayTextBox(Draw3D* drawer, int x, int y, const char* text);
// Whether two boxes share a pixel (each edge inclusive).
bool BoxesMeet(const DrawRect& a, const DrawRect& b);

// Program-wide grid options and settings.
struct GridOptions {
    bool automaticSpacing = true;  // the project's grid settings
    bool labels = true;            // the grid-label flag
    bool blackGrid = false;        // "&Black Grid" (command 2084)
    float floorCellSize = 50.0f;
    uint32_t labelTextColour = 0xFFFFFF;    // colour 18 of the interface scheme
    uint32_t labelShadowColour = 0x000000;  // colour 19
};
extern GridOptions theGridOptions;

struct GridSpec {
    bool enabled = false;
    bool labels = false;
    float firstSpacing = 0.0f;
    int32_t firstLow = 0, firstHigh = 0;
    float secondSpacing = 0.0f;
    int32_t secondLow = 0, secondHigh = 0;
    char letters[2] = {' ', ' '};
    Point3 firstStep, secondStep;
    Point3 start, firstEnd, secondEnd;
    int32_t firstAxis = 0, secondAxis = 0;  // letter - 'X', 0 for a blank
};

// The grid spacing for a pane scale: a power of ten near the scale divided
// by 2, 4 or 10 (scale 200 gives 10, 300 gives 25, 1000 gives 50).
double AutomaticGridSpacing(double scale);
void ComputeGridSpec(GridSpec* grid, const OverlayPane& pane, float spacing);
// First-axis range from l and r, second-axis range from b and t.
void GridRange(GridSpec* grid, float b, float t, float spacing, float l, float r);
void DrawGridLines(const GridSpec& grid, Draw3D* drawer);
void DrawGridLabels(const GridSpec& grid, Draw3D* drawer, const OverlayPane& pane);
// How many lines apart labels go for lines d pixels apart (0: none).
int GridLabelStep(double d, bool firstFamily);
void DrawOriginLines(Draw3D* drawer, const OverlayPane& pane);
void DrawWorldAxisLines(Draw3D* drawer);
void DrawAxes(Draw3D* drawer);
void DrawBackdropSquares(Draw3D* drawer, bool filled, bool highlighted);
// The coloured test box the editors without a document of their own show: a
// cube of 60 units about the origin, each face in its own colour and every
// edge in black. turned != 0 turns it 30 degrees about y and 20 about x, so
// three faces show in an axis view. Lighting is off while it draws.
void DrawColouredBox(Draw3D* drawer, int turned);
