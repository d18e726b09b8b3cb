// The dialogs the model opens through its seams (ComponentDialogs,
// DocumentRenaming): the program installs them once at start-up, and so does
// every test program, so a component's edit command shows its real dialog.
#pragma once

// Installs the real component dialogs and document renaming; idempotent.
void InstallModelDialogs();
