/*
 * Lets one session at a time hold the named autosave lock and turns the user's switch into taking
 * or giving it up. CreateAutoSaveLock makes the single object and installs a switch that forwards
 * to SetEnabled, which works out active anew; AutoSaveActive reports the result.
 */
#include "app/AutoSaveLock.h"

#include "foundation/Messages.h"
#include "model/Project.h"

#include <cerrno>

AutoSaveMutex* theAutoSaveLock = nullptr;

namespace {
const char* const kLockName = "Kestrix.AutoSave";
}

AutoSaveMutex::AutoSaveMutex()
{
    if (lock.Open(kLockName)) return;
    if (lock.error() == EACCES || lock.error() == EPERM)
        ShowMessagef("AutoSave mutex failure:\n\nerror = ERROR_ACCESS_DENIED");
    else
        ShowMessagef("AutoSave mutex failure:\n\nerror = 0x%08x", static_cast<unsigned>(lock.error()));
}

void AutoSaveMutex::SetEnabled(bool enable)
{
    // Enabling twice does not try the lock again; after a busy result the setting must go off and
    // on to retry.
    if (enable == enabled) return;
    if (enable) {
        if (!lock.IsOpen()) {
            ShowMessagef("Unable to access AutoSave mutex.\n\nAutoSave unavailable.");
        } else {
            switch (lock.TryLock()) {
            case plat::NamedLock::LOCK_GRANTED: owned = true; break;
            case plat::NamedLock::LOCK_BUSY:
                ShowMessagef("AutoSave in use by another Kestrix session:\n\nCurrently unavailable for this session.");
                break;
            case plat::NamedLock::LOCK_FAILED:
                ShowMessagef("AutoSave mutex wait failed: Error code 0x%08x.\n\nCurrently unavailable for this session.",
                             static_cast<unsigned>(lock.error()));
                break;
            }
        }
        // Records the setting even when the lock was not granted; active tells whether autosave
        // may run.
        enabled = true;
    } else {
        // Only a holder has anything to give up.
        if (owned) {
            if (lock.Unlock()) owned = false;
            else ShowMessagef("ReleaseMutex failed: 0x%08x", static_cast<unsigned>(lock.error()));
        }
        enabled = false;
    }
    active = enabled && owned && lock.IsOpen();
}

AutoSaveMutex* CreateAutoSaveLock()
{
    if (!theAutoSaveLock) theAutoSaveLock = new AutoSaveMutex();
    // Static because the installed pointer is used after this function returns.
    static class : public AutosaveSwitch {
        void SetAutosaveEnabled(bool on) override
        {
            if (theAutoSaveLock) theAutoSaveLock->SetEnabled(on);
        }
    } lockSwitch;
    theAutosaveSwitch.Install(&lockSwitch);
    return theAutoSaveLock;
}

void DestroyAutoSaveLock()
{
    delete theAutoSaveLock;
    theAutoSaveLock = nullptr;
    theAutosaveSwitch.Install(nullptr);
}

bool AutoSaveActive() { return theAutoSaveLock && theAutoSaveLock->active; }
