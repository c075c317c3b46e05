#include "desktop/x11/X11Xwayland.h"

#include <cstring>
#include <memory>

#include <X11/extensions/Xrandr.h>

namespace {

struct TFreeResources {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct TFreeOutput {
    void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};

}  // namespace

bool IsXwayland(Display* display, int screen)
{
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &firstEvent, &firstError)) {
        return true;
    }
    int major = 0;
    int minor = 0;
    // Outputs and their names came with RandR 1.2.
    if (!XRRQueryExtension(display, &firstEvent, &firstError) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
        return false;
    }
    const std::unique_ptr<XRRScreenResources, TFreeResources> resources(
        XRRGetScreenResourcesCurrent(display, RootWindow(display, screen)));
    if (!resources) {
        return false;
    }
    for (int i = 0; i < resources->noutput; ++i) {
        const std::unique_ptr<XRROutputInfo, TFreeOutput> output(
            XRRGetOutputInfo(display, resources.get(), resources->outputs[i]));
        if (output && output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0) {
            return true;
        }
    }
    return false;
}
