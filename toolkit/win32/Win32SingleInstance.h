#pragma once

#include <cstdint>

#include "toolkit/SingleInstance.h"
#include "toolkit/win32/Win32Backend.h"

// One walker per desktop of a session: the screen is held by a named mutex in the session's
// namespace, named after the desktop, which lives until the program ends. The control window
// carries a window property by which a later instance finds it to bring it to the front.
class TWin32SingleInstance : public TSingleInstance {
public:
    explicit TWin32SingleInstance(TWin32WindowBackend& windows) : windows_(windows) {}
    ~TWin32SingleInstance() override;
    TWin32SingleInstance(const TWin32SingleInstance&) = delete;
    TWin32SingleInstance& operator=(const TWin32SingleInstance&) = delete;

    bool Acquire() override;
    void Announce(TForm& form) override;

private:
    TWin32WindowBackend& windows_;
    void* mutex_ = nullptr;
    uint16_t property_ = 0;  // the atom of the property's name, held while the window carries it
};
