#include "desktop/x11/X11Monitors.h"

#include <memory>

#include <X11/extensions/Xrandr.h>

namespace {

struct TFreeMonitors {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

}  // namespace

bool ListsMonitors(Display* display)
{
    int firstEvent = 0;
    int firstError = 0;
    int major = 0;
    int minor = 0;
    return XRRQueryExtension(display, &firstEvent, &firstError) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}

TRect PrimaryMonitorOf(Display* display, Window root, const TRect& rootBounds, bool listed)
{
    if (!listed) {
        return rootBounds;
    }
    int count = 0;
    const std::unique_ptr<XRRMonitorInfo, TFreeMonitors> monitors(XRRGetMonitors(display, root, True, &count));
    const XRRMonitorInfo* primary = nullptr;
    const XRRMonitorInfo* atOrigin = nullptr;
    for (int i = 0; monitors && i < count; ++i) {
        const XRRMonitorInfo& m = monitors.get()[i];
        if (m.primary && !primary) {
            primary = &m;
        }
        if (m.x == 0 && m.y == 0 && !atOrigin) {
            atOrigin = &m;
        }
    }
    const XRRMonitorInfo* chosen = primary ? primary : atOrigin;
    if (!chosen && monitors && count > 0) {
        chosen = monitors.get();
    }
    if (!chosen) {
        return rootBounds;
    }
    // A monitor set by hand may reach past the root, where nothing can be drawn.
    const TRect inside = Intersection(Bounds(chosen->x, chosen->y, chosen->width, chosen->height), rootBounds);
    return inside.IsEmpty() ? rootBounds : inside;
}
