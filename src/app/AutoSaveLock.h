// The lock that lets one running copy of the program write autosave copies.
#pragma once

class AutoSaveMutex {
public:
    bool active = false;   // autosave may run now: enabled, owned and a handle present
    bool enabled = false;  // the user's setting "AutoSave"
    bool owned = false;    // this process holds the lock
};

// Made at start-up; null before.
extern AutoSaveMutex* theAutoSaveMutex;
