/*
 * Defines the storage for the global switches, all off at start.
 */
#include "app/ProgramSwitches.h"

bool CheckStructures = false;
FacingOptions Facing;
