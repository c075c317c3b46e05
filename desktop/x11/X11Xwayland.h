#pragma once

#include <X11/Xlib.h>

// Whether the X server is Xwayland, an X server inside a Wayland session. There each top-level X
// window reaches the screen through the Wayland compositor, which shows the window's whole buffer
// with its alpha and knows nothing of X shapes, and the root window is drawn on by no one.
// Newer Xwayland offers an extension of its own name; older ones name their RandR outputs after
// themselves. A WAYLAND_DISPLAY in the environment is not asked: an X server started inside a
// Wayland session, such as a nested or virtual one, is no Xwayland for it.
bool IsXwayland(Display* display, int screen);
