// The floor of start-up: the least a program does to put one GL frame on the
// screen. It opens the display, picks a double-buffered RGBA visual with a
// depth buffer (as the program's views ask for), makes a window of the size
// the program's main window takes on a first start, a GLX context on it,
// clears, draws one lit-looking triangle, swaps and waits for the driver to
// finish; then it prints "first frame drawn" on standard error and waits to
// be stopped. scripts/measure-startup.py times it beside the program.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (!visual) {
        std::fprintf(stderr, "no GL visual\n");
        return 1;
    }
    // Four fifths of the screen, as the program's first window.
    const int width = DisplayWidth(display, screen) * 4 / 5, height = DisplayHeight(display, screen) * 4 / 5;
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, RootWindow(display, screen), visual->visual, AllocNone);
    set.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, visual->depth,
                                        InputOutput, visual->visual, CWColormap | CWEventMask, &set);
    XStoreName(display, window, "first GL frame");
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == Expose) break;
    }
    glXMakeCurrent(display, window, context);
    glViewport(0, 0, width, height);
    glClearColor(0.25f, 0.25f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_TRIANGLES);
    glColor3f(0.9f, 0.5f, 0.2f);
    glVertex3f(-0.5f, -0.5f, 0.0f);
    glColor3f(0.2f, 0.9f, 0.5f);
    glVertex3f(0.5f, -0.5f, 0.0f);
    glColor3f(0.5f, 0.2f, 0.9f);
    glVertex3f(0.0f, 0.5f, 0.0f);
    glEnd();
    glXSwapBuffers(display, window);
    glFinish();
    std::fprintf(stderr, "first frame drawn\n");
    std::fflush(stderr);
    // Held on the screen until the measuring script stops it.
    pause();
    return 0;
}
