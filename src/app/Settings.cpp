#include "app/Settings.h"

#include <algorithm>

AppSettings theSettings;

int32_t AppSettings::GetUndoBufferSize() const { return std::clamp<int32_t>(undoBufferSize, 1, 100); }
