#include "app/AutoSaveLock.h"

AutoSaveMutex* theAutoSaveMutex = nullptr;
