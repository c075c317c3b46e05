#pragma once

#include <cstdint>
#include <optional>

#include "base/Geometry.h"
#include "desktop/win32/Win32Guards.h"

// Where the pointer is, asked of the system only when it may have moved. Under Wine, GetCursorPos
// costs four round trips to its server and a query of the X server whenever Wine itself has not
// moved the pointer lately; the time of the last input costs one. So once two reads with no input
// between them found the pointer in the same place, that answer serves until an input comes, or for
// a second at most, since a program that moves the pointer without input is not told of. A read
// that finds the pointer moved with no input told of shows that input does not tell here (the
// pointer over windows that are not Wine's): from then on every read asks.
class TWin32PointerWatch {
public:
    // What the watch reads, the system's own unless a test puts in its own.
    struct TSource {
        BOOL (*CursorPos)(POINT* at);
        // The tick count of the last input, or false when it cannot be had.
        bool (*LastInput)(DWORD& time);
        DWORD (*Now)();
    };
    static const TSource kSystem;
    // A kept answer serves this long at most, in milliseconds.
    static constexpr DWORD kTrustedMs = 1000;

    explicit TWin32PointerWatch(const TSource& source = kSystem) : source_(source) {}

    // Where the pointer is; false when it cannot be read (a locked session).
    bool Read(TPoint& p);
    // How many times the pointer has been asked of the system.
    uint64_t Asked() const { return asked_; }

private:
    TSource source_;
    uint64_t asked_ = 0;
    bool trusted_ = true;  // input has told of every motion so far
    // The last answer asked, with the input time it was asked at; while keeping_, it serves.
    std::optional<TPoint> last_;
    DWORD lastInput_ = 0;
    bool keeping_ = false;
    DWORD keptAt_ = 0;
};
