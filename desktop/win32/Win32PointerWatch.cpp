#include "desktop/win32/Win32PointerWatch.h"

namespace {

bool SystemLastInput(DWORD& time)
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetLastInputInfo(&info)) {
        return false;
    }
    time = info.dwTime;
    return true;
}

BOOL SystemCursorPos(POINT* at) { return ::GetCursorPos(at); }

DWORD SystemNow() { return ::GetTickCount(); }

}  // namespace

const TWin32PointerWatch::TSource TWin32PointerWatch::kSystem{SystemCursorPos, SystemLastInput, SystemNow};

bool TWin32PointerWatch::Read(TPoint& p)
{
    DWORD input = 0;
    const bool told = source_.LastInput(input);
    const DWORD now = source_.Now();
    // Kept, last_ holds the answer and lastInput_ the input time it was kept at.
    const bool noInputSince = keeping_ && told && input == lastInput_;
    if (noInputSince && now - keptAt_ < kTrustedMs) {
        p = *last_;
        return true;
    }
    ++asked_;
    POINT point{};
    if (!source_.CursorPos(&point)) {
        keeping_ = false;
        last_.reset();
        return false;
    }
    const TPoint at = Point(point.x, point.y);
    if (noInputSince && at != *last_) {
        trusted_ = false;
    }
    keeping_ = trusted_ && told && last_ && *last_ == at && lastInput_ == input;
    if (keeping_) {
        keptAt_ = now;
    }
    // A read in the tick of the clock of the last input cannot tell a second input in that tick from
    // none, so it does not count towards the pointer standing still.
    if (told && now != input) {
        last_ = at;
        lastInput_ = input;
    } else {
        last_.reset();
    }
    p = at;
    return true;
}
