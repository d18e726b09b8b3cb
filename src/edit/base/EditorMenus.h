// The menus' states that read the current editor itself: what an editor's
// UpdateMenus runs when the user opens its menu bar. The states every editor
// shares are in app/MenuStates.h.
#pragma once

class EditKx;

// By the editor's kind: UpdateMenuStates, then the operations of its own menus.
void UpdateEditorMenus(EditKx* editor);
