#include "app/AppState.h"

FrameWindow* theFrame = nullptr;
std::string theHelpFilePath;
int32_t DefaultPaneShading = 2;
bool PopupMenuActive = false;
