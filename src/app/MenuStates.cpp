#include "app/MenuStates.h"

#include "app/CommandIds.h"
#include "app/MenuBars.h"
#include "platform/Menu.h"

void CheckModeMenu(int32_t command)
{
    plat::Menu* menu = theMenus.mode;
    if (!menu) return;
    for (int32_t id = static_cast<int32_t>(CMD_MODE_OBJECT); id <= static_cast<int32_t>(CMD_MODE_BROWSER); id++)
        plat::CheckMenuItem(menu, static_cast<uint32_t>(id),
                            plat::MF_BYCOMMAND | (id == command ? plat::MF_CHECKED : plat::MF_UNCHECKED));
}

void DisableTitleMenuItems(plat::Menu* bar)
{
    if (!bar) return;
    for (uint32_t id : {104u, 105u, 106u, 109u, 110u, 1002u})
        plat::EnableMenuItem(bar, id, plat::MF_BYCOMMAND | plat::MF_GRAYED);
}
