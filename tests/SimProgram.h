#pragma once

#include "app/Form1.h"
#include "desktop/sim/SimDesktop.h"
#include "toolkit/sim/SimBackend.h"

// The whole program on a simulated desktop and toolkit, as program start makes it: Form1 created
// and shown; freed, and the platform taken away again, when this goes.
class TSimProgram {
public:
    TSimProgram(TSimDesktop& desktop, TSimWindowBackend& windows)
    {
        SetDesktop(&desktop);
        SetWindowBackend(&windows);
        Application->CreateForm(Form1);
        Application->Run();
    }
    ~TSimProgram()
    {
        delete Form1;
        Form1 = nullptr;
        SetWindowBackend(nullptr);
        SetDesktop(nullptr);
    }
    TSimProgram(const TSimProgram&) = delete;
    TSimProgram& operator=(const TSimProgram&) = delete;
};
