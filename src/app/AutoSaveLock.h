// Which of the user's copies of the program autosaves: the one holding the
// lock "Kestrix.AutoSave". The others tell the user that autosave is
// unavailable to them. A copy that ends, killed or crashed included, frees
// the lock, so the next copy that asks takes it.
#pragma once

#include "platform/NamedLock.h"

class AutoSaveMutex {
public:
    // Opens the lock without taking it; tells the user when it cannot.
    AutoSaveMutex();
    // The user's autosave setting: enabling takes the lock (or tells the user
    // why autosave stays off for this copy), disabling gives it up. Setting
    // the value it already has does nothing.
    void SetEnabled(bool enable);

    bool active = false;   // autosave runs: enabled, owned and the lock open
    bool enabled = false;  // the setting "AutoSave" as last applied
    bool owned = false;    // this copy holds the lock

private:
    plat::NamedLock lock;
};

// The program-wide lock, made at start-up; null before (the settings then
// neither read nor write "AutoSave").
extern AutoSaveMutex* theAutoSaveLock;

// Makes the program-wide lock (once) and lets projects switch autosave off
// through it.
AutoSaveMutex* CreateAutoSaveLock();
void DestroyAutoSaveLock();

// Whether autosave runs in this copy now.
bool AutoSaveActive();
