#include "toolkit/sim/SimSingleInstance.h"

TSimSingleInstance::~TSimSingleInstance()
{
    if (held_) {
        screen_ = TSimScreenHolder{};
    }
}

bool TSimSingleInstance::Acquire()
{
    if (held_) {
        return true;
    }
    if (screen_.Windows) {
        if (screen_.Form) {
            screen_.Windows->BringToFront(*screen_.Form);
        }
        return false;
    }
    screen_.Windows = &windows_;
    held_ = true;
    return true;
}

void TSimSingleInstance::Announce(TForm& form)
{
    if (held_) {
        screen_.Form = &form;
    }
}
