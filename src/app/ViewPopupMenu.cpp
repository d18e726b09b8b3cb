/*
 * Picks the popup menu for an edit mode, words its first entry to suit the view layout and tracks
 * it at a point of the graphics window. The menu objects come from theMenus and are changed in
 * place, so that entry is set afresh on every call.
 */
#include "app/ViewPopupMenu.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/MenuBars.h"
#include "foundation/CommandIds.h"
#include "platform/Menu.h"

namespace {

constexpr int32_t kFourViewLayout = 21;

plat::Menu* PopupOf(int editMode)
{
    switch (editMode) {
    case 1: return theMenus.object.viewPopup;
    case 3: return theMenus.browserViewPopup;
    case 4: return theMenus.figure.viewPopup;
    case 5: return theMenus.sequence.viewPopup;
    case 6: return theMenus.scene.viewPopup;
    default: return nullptr;
    }
}

} // namespace

bool ShowViewPopupMenu(int editMode, int x, int y)
{
    plat::Menu* popup = PopupOf(editMode);
    if (!popup) return false;
    // The frame's layout wins over the graphics area's; with neither present, 0 leads to the "All"
    // entry.
    const int32_t layout = theFrame ? theFrame->viewLayout : theGraphicsArea ? theGraphicsArea->viewLayout : 0;
    if (layout == kFourViewLayout)
        plat::ModifyMenu(popup, 0, plat::MF_BYPOSITION | plat::MF_STRING, CMD_VIEW_ONE, "1 View");
    else
        plat::ModifyMenu(popup, 0, plat::MF_BYPOSITION | plat::MF_STRING, CMD_VIEW_FOUR, "All");

    plat::Window* graphics = theGraphicsArea ? theGraphicsArea->GetHwnd() : nullptr;
    const int height = theGraphicsArea ? theGraphicsArea->top - theGraphicsArea->bottom : 0;
    // Turns y from counting up to counting down: at height 300, y = 0 becomes row 299.
    int sx = x, sy = height - y - 1;
    if (graphics) plat::ClientToScreen(graphics, sx, sy);

    thePopupMenuActive = true;
    plat::TrackPopupMenu(popup, 0, sx, sy, MainWindowHandle());
    thePopupMenuActive = false;
    // The popup was shown (and tracked) whenever it exists; what the user
    // chose, if anything, went to the main window.
    return true;
}
