/*
 * Defines the shell's shared globals with their values before start-up.
 */
#include "app/AppState.h"

FrameWindow* theFrame = nullptr;
std::string theHelpFilePath;
int32_t theDefaultPaneShading = 2;
bool thePopupMenuActive = false;
bool ScenePlaybackRunning = false;
