#include "app/AppState.h"

#include "app/BaseWindow.h"

FrameWindow* theFrame = nullptr;
BaseWindow* theMainWindow = nullptr;
KeyStateFlags KeyState;
std::string theHelpFilePath;

plat::Window* MainWindowHandle() { return theMainWindow ? theMainWindow->GetHwnd() : nullptr; }
