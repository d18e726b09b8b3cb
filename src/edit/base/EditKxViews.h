// Drawing shared by the editors' views: the frame of a pane and its grid.
#pragma once

#include <cstdint>

class Draw3D;
class ViewPane;

// The colour the editing views are cleared to (0x00BBGGRR).
constexpr uint32_t kViewBackground = 0x00B4B4B4;
// The views' colour of the interface scheme; without a scheme (no window
// yet) kViewBackground.
uint32_t ViewBackgroundColour();

// Begins the drawer's frame over the pane's rectangle with the pane's view
// and clears it to the colour; EndFrame ends it.
void BeginPaneFrame(Draw3D* drawer, ViewPane* pane, uint32_t background);
// The ground grid of the pane with that spacing (automatic when the grid
// options say so), when the grid is visible in the pane's view.
void DrawViewGrid(Draw3D* drawer, ViewPane* pane, float spacing);
