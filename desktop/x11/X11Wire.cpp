#include "desktop/x11/X11Wire.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <X11/extensions/shmproto.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A 32-bit sequence number from the wire, widened to the nearest full number at or past the last read.
uint64_t Widen(uint64_t last, uint32_t narrow)
{
    uint64_t wide = (last & ~uint64_t{0xffffffff}) | narrow;
    if (wide + (uint64_t{1} << 31) < last) {
        wide += uint64_t{1} << 32;
    }
    return wide;
}

void Received(Display* display, uint64_t sequence)
{
    if (sequence > X_DPY_GET_LAST_REQUEST_READ(display)) {
        X_DPY_SET_LAST_REQUEST_READ(display, sequence);
    }
}

// What XCB queued while it waited for a reply: events and the errors of requests nobody waits for, in
// the order they came, each with the number of the request it followed, as Xlib's own reader does.
void HandOverQueued(Display* display, xcb_connection_t* connection)
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
        Received(display, Widen(X_DPY_GET_LAST_REQUEST_READ(display), event->full_sequence));
        if (event->response_type == X_Error) {
            _XError(display, reinterpret_cast<xError*>(event));
        } else {
            // A long generic event's extra words follow the wire's 32 bytes, where XCB put its own number.
            auto* generic = reinterpret_cast<xcb_ge_event_t*>(event);
            if (event->response_type == GenericEvent && generic->length) {
                std::memmove(&generic->full_sequence, generic + 1, generic->length * 4);
            }
            _XEnq(display, reinterpret_cast<xEvent*>(event));
        }
        std::free(event);
    }
}

}  // namespace

void SendBuffered(Display* display)
{
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    // XCB reads what has come in while it waits to write.
    HandOverQueued(display, XGetXCBConnection(display));
    UnlockDisplay(display);
}

uint64_t QueuePointerQuery(Display* display, Window window)
{
    LockDisplay(display);
    auto* request = static_cast<xResourceReq*>(_XGetRequest(display, X_QueryPointer, SIZEOF(xResourceReq)));
    if (request) {
        request->id = window;
    }
    const uint64_t number = X_DPY_GET_REQUEST(display);
    UnlockDisplay(display);
    return number;
}

uint64_t QueueShmGetImage(Display* display, int majorOpcode, Drawable from, int x, int y, unsigned width,
                               unsigned height, unsigned long segment)
{
    LockDisplay(display);
    auto* request = static_cast<xShmGetImageReq*>(_XGetRequest(display, X_ShmGetImage, sz_xShmGetImageReq));
    if (request) {
        request->reqType = static_cast<CARD8>(majorOpcode);
        request->shmReqType = X_ShmGetImage;
        request->drawable = from;
        request->x = static_cast<INT16>(x);
        request->y = static_cast<INT16>(y);
        request->width = static_cast<CARD16>(width);
        request->height = static_cast<CARD16>(height);
        request->planeMask = ~CARD32{0};
        request->format = ZPixmap;
        request->shmseg = segment;
        request->offset = 0;
    }
    const uint64_t number = X_DPY_GET_REQUEST(display);
    UnlockDisplay(display);
    return number;
}

void* TakeReply(Display* display, uint64_t request)
{
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_generic_error_t* error = nullptr;
    void* reply = xcb_wait_for_reply64(connection, request, &error);
    LockDisplay(display);
    HandOverQueued(display, connection);
    if (error) {
        Received(display, Widen(X_DPY_GET_LAST_REQUEST_READ(display), error->full_sequence));
        _XError(display, reinterpret_cast<xError*>(error));
        std::free(error);
    }
    Received(display, request);
    // Xlib's handler of a lost connection expects the display locked, as Xlib's own reader has it.
    if (xcb_connection_has_error(connection)) {
        _XIOError(display);
    }
    UnlockDisplay(display);
    return reply;
}

void DiscardReply(Display* display, uint64_t request)
{
    xcb_discard_reply64(XGetXCBConnection(display), request);
}
