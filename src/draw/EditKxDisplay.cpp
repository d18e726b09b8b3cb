/*
 * Defines the program-wide record of display options, with its header's defaults.
 */
#include "draw/EditKxDisplay.h"

EditKxDisplayState EditKxDisplay;
