#pragma once

class TForm;

// One walker drawing on a screen. Program start asks before it makes any window; a program that
// finds another already drawing on its screen brings that one's control window to the front and
// ends. A mode in which each walker has a window of its own, where any number may run, does not ask.
class TSingleInstance {
public:
    virtual ~TSingleInstance() = default;

    // True when no other instance holds the screen, which then is this program's until it ends;
    // false when another holds it, whose control window has been brought to the front.
    virtual bool Acquire() = 0;
    // Lets later instances find form, this program's control window.
    virtual void Announce(TForm& form) = 0;

protected:
    TSingleInstance() = default;
    TSingleInstance(const TSingleInstance&) = default;
    TSingleInstance& operator=(const TSingleInstance&) = default;
};
