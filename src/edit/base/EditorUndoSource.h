// The dialogs' open undo list (app/BaseDialog.h): the current editor's
// document's history while a step is open on it.
#pragma once

// Installs it; the program does it once at start-up.
void InstallEditorUndoSource();
