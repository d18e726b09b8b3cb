// The held modifier keys, kept by the main message loop and by the message
// pumps of long operations. ctrlAndShift is ctrl && shift.
#pragma once

struct KeyStateFlags {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool space = false;
    bool ctrlAndShift = false;
};
extern KeyStateFlags theKeyState;
