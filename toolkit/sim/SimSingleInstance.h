#pragma once

#include "toolkit/SingleInstance.h"
#include "toolkit/sim/SimBackend.h"

// Who holds a simulated screen, as the platform keeps it for a real one.
struct TSimScreenHolder {
    TSimWindowBackend* Windows = nullptr;
    TForm* Form = nullptr;
};

// The single-instance check on the simulated toolkit: the programs share a holder as programs on
// one real screen share it, and the screen is held until this goes, as a real one until its program ends.
class TSimSingleInstance : public TSingleInstance {
public:
    TSimSingleInstance(TSimScreenHolder& screen, TSimWindowBackend& windows) : screen_(screen), windows_(windows) {}
    ~TSimSingleInstance() override;
    TSimSingleInstance(const TSimSingleInstance&) = delete;
    TSimSingleInstance& operator=(const TSimSingleInstance&) = delete;

    bool Acquire() override;
    void Announce(TForm& form) override;

private:
    TSimScreenHolder& screen_;
    TSimWindowBackend& windows_;
    bool held_ = false;
};
