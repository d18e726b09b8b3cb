// Check marks and enables of the shared menus that follow the program's state
// rather than an editor's.
#pragma once

#include <cstdint>

// Puts the Mode menu's check mark on the item of the command (301..306) and
// takes it off every other item; 0 (the title screen, the preview) leaves no
// item checked. Nothing before the menus are built.
void CheckModeMenu(int32_t command);

namespace plat { struct Menu; }
// Greys what makes no sense without a document on the title screen: Save,
// Save As, Save All, Print Preview, Print and Project Info.
void DisableTitleMenuItems(plat::Menu* bar);
