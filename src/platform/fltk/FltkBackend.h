// The toolkit back end: FLTK windows under an X display. Only the platform
// layer sees the toolkit; this header shows its own types alone.
#pragma once

#include "platform/Backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// The toolkit back end, made once, when the display opens; null otherwise.
Backend* FltkBackendIfDisplay();

// What the screen shows, for checks against what was drawn (a screenshot of
// the X server's root window): 0x00RRGGBB per pixel, rows top to bottom; empty
// when the toolkit back end is not running.
std::vector<uint32_t> CaptureScreen(int x, int y, int width, int height);
// Sends a top level the close request a window manager sends (the close box).
bool SendCloseRequest(Window* window);
// Draws what is pending and waits until the X server has done it.
void SyncScreen();

class PrintDevice;
// A page device drawing through the toolkit's PostScript printer driver into
// a file, as its printer sends a job to the print system; the locale's paper.
// Null when the file cannot be made.
std::unique_ptr<PrintDevice> NewToolkitPostScriptDevice(const std::string& path);

} // namespace plat
