#include "app/AppState.h"

FrameWindow* theFrame = nullptr;
std::string theHelpFilePath;
