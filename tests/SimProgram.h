#pragma once

#include "app/Form1.h"
#include "desktop/sim/SimDesktop.h"
#include "toolkit/SingleInstance.h"
#include "toolkit/sim/SimBackend.h"

// The whole program on a simulated desktop and toolkit, as program start makes it: asked first
// whether another instance holds the screen (when single is given), then Form1 created and shown;
// freed, and the platform taken away again, when this goes.
class TSimProgram {
public:
    TSimProgram(TSimDesktop& desktop, TSimWindowBackend& windows, TSingleInstance* single = nullptr)
    {
        if (single && !single->Acquire()) {
            return;
        }
        started_ = true;
        SetDesktop(&desktop);
        SetWindowBackend(&windows);
        Application->CreateForm(Form1);
        if (single) {
            single->Announce(*Form1);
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
        SetWindowBackend(nullptr);
        SetDesktop(nullptr);
    }
    TSimProgram(const TSimProgram&) = delete;
    TSimProgram& operator=(const TSimProgram&) = delete;

    // False when another instance held the screen, and nothing was made.
    bool Started() const { return started_; }

private:
    bool started_ = false;
};
