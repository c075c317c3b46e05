#pragma once

#include <stdexcept>

#include "app/Form1.h"
#include "app/Options.h"
#include "app/ProgramStart.h"
#include "desktop/sim/SimDesktop.h"
#include "toolkit/SingleInstance.h"
#include "toolkit/sim/SimBackend.h"

// The whole program on a simulated desktop and toolkit, as program start makes it: the way the
// walker is shown chosen for the command line's showing (the screen drawing unless told), asked
// whether another instance holds the screen (when single is given), then Form1 created and shown;
// freed, and the platform taken away again, when this goes.
class TSimProgram {
public:
    TSimProgram(TSimDesktop& desktop, TSimWindowBackend& windows, TSingleInstance* single = nullptr,
                TShowing showing = TShowing::Default, TSpriteMode platformDefault = TSpriteMode::Screen)
    {
        // An instance that finds another on the screen leaves that one's platform in place.
        TDesktop* otherDesktop = Current<TDesktop>(Desktop);
        TWindowBackend* otherWindows = Current<TWindowBackend>(WindowBackend);
        SetDesktop(&desktop);
        SetWindowBackend(&windows);
        started_ = CreateMainForm(showing, platformDefault, single);
        if (!started_) {
            SetWindowBackend(otherWindows);
            SetDesktop(otherDesktop);
            return;
        }
        Application->Run();
    }
    ~TSimProgram()
    {
        if (!started_) {
            return;
        }
        delete Form1;
        Form1 = nullptr;
        Reset();
    }
    TSimProgram(const TSimProgram&) = delete;
    TSimProgram& operator=(const TSimProgram&) = delete;

    // False when another instance held the screen, and nothing was made.
    bool Started() const { return started_; }

private:
    template <typename T>
    static T* Current(T& (*get)())
    {
        try {
            return &get();
        } catch (const std::logic_error&) {
            return nullptr;
        }
    }
    static void Reset()
    {
        SetWindowBackend(nullptr);
        SetDesktop(nullptr);
    }
    bool started_ = false;
};
