// Program-wide on/off switches and options that the subsystems read. The
// menus, toolbars and settings that set them own their meaning; these records
// are only where the current values live.
#pragma once

#include <cstdint>

// The diagnostic option "Check &Structures" (command 2086): off at start,
// toggled by the command; mesh consistency checks run only while it is on.
extern bool CheckStructures;

// The object editor's facing options for rubber-band selection of mesh
// elements (toolbar buttons 11044 and 11045 set the two sides).
struct FacingOptions {
    uint8_t ignoreFacing = 0;      // every element is eligible
    uint8_t selectBackFacing = 0;
    uint8_t selectFrontFacing = 0;
};
extern FacingOptions Facing;
