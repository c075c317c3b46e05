#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// Requests written into Xlib's buffer, so that they leave in one write with whatever else waits
// there, and their replies taken through the XCB connection beneath, which reads no further than
// the reply. What XCB reads on the way is handed to Xlib's queue before these return, where the loop
// finds it without reading again.

// Writes what waits in Xlib's buffer. It reads only what XCB finds come in while it waits to write.
void SendBuffered(Display* display);

// Each returns the request's number, for TakeReply; they are written with the next send.
uint64_t QueuePointerQuery(Display* display, Window window);
uint64_t QueueShmGetImage(Display* display, int majorOpcode, Drawable from, int x, int y, unsigned width,
                               unsigned height, unsigned long segment);

// Waits for the reply to the request, sent already; null when it came back as an error (which goes to
// Xlib's error handler as Xlib's own would) or not at all. The caller frees it with free().
void* TakeReply(Display* display, uint64_t request);
// Lets XCB drop the reply to a sent request when it comes.
void DiscardReply(Display* display, uint64_t request);
