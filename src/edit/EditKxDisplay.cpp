/*
 * Defines the display state object, which lives until the program ends.
 */
#include "edit/EditKxDisplay.h"

EditKxDisplayState EditKxDisplay;
