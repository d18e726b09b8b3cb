// The view popup an editor shows over a view pane's name label.
#pragma once

#include <cstdint>

// Shows the view popup of the edit mode (1 object, 3 browser, 4 figure, 5
// sequence, 6 scene) at a point of the graphics window, x from the left and y
// from the bottom, and tracks it; a chosen entry reaches the main window as a
// command. Its first entry is "1 View" (621) in the four-view layout and
// "All" (624) otherwise. False, showing nothing, for another edit mode.
// thePopupMenuActive is set while the popup is tracked.
bool ShowViewPopupMenu(int editMode, int x, int y);
