/*
 * Defines the one shared access point through which components open dialogs.
 */
#include "model/ComponentDialogs.h"

Installed<ComponentDialogs> theComponentDialogs;
