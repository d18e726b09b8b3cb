// Compiled on its own: the X headers' macros (None, Status) would reach the
// program's headers.
#include <X11/Xlib.h>

void ResetDisplayFocus()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}
