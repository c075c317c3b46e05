#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/SingleInstance.h"
#include "toolkit/x11/X11Backend.h"

// One walker per screen of an X display: the screen is held by owning a selection named after it,
// as managers of a screen do, on a connection kept for as long as this lives. The owner's window
// names the control window, which a later instance activates through the window manager.
class TX11SingleInstance : public TSingleInstance {
public:
    // Null name: on the backend's connection, and the screen is the one its windows go to. Else on
    // a connection of its own to that display's default screen, opened by the first Acquire, which
    // throws an Exception when it cannot be.
    TX11SingleInstance(TX11WindowBackend& windows, const char* displayName = nullptr);
    ~TX11SingleInstance() override;
    TX11SingleInstance(const TX11SingleInstance&) = delete;
    TX11SingleInstance& operator=(const TX11SingleInstance&) = delete;

    bool Acquire() override;
    void Announce(TForm& form) override;

private:
    struct TImpl;
    TX11WindowBackend& windows_;
    std::optional<std::string> displayName_;
    std::unique_ptr<TImpl> impl_;
};
