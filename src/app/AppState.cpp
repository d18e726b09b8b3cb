#include "app/AppState.h"

#include "app/BaseWindow.h"

FrameWindow* theFrame = nullptr;
BaseWindow* theMainWindow = nullptr;
KeyStateFlags KeyState;
std::string theHelpFilePath;
int32_t DefaultPaneShading = 2;
bool PopupMenuActive = false;

plat::Window* MainWindowHandle() { return theMainWindow ? theMainWindow->GetHwnd() : nullptr; }
