#pragma once

#include <X11/Xlib.h>

#include "base/Geometry.h"

// Whether the X server lists its monitors (RandR 1.5 or later). A round trip; asked once.
bool ListsMonitors(Display* display);

// The primary monitor of the screen whose root is given, within rootBounds: the monitor RandR marks
// primary, else the one at the root's origin, as Windows has its primary monitor, else the first it
// lists. The whole root where the server lists no monitors (listed false, or none active). A round trip.
TRect PrimaryMonitorOf(Display* display, Window root, const TRect& rootBounds, bool listed);
