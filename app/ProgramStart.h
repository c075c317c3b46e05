#pragma once

#include <string>

#include "app/Options.h"
#include "walker/SpriteDisplay.h"

class TDesktop;
class TSingleInstance;

// How the walker is shown, and what the user is told about it once, at start; empty: nothing.
struct TSpriteModeChoice {
    TSpriteMode Mode = TSpriteMode::Screen;
    std::string Notice;
};

// The way the command line asks for, else the platform's own. Where no sprite window can be made on
// the desktop the walker is drawn on the screen, and the notice says why; where drawing on the
// screen cannot work, the walker has a window of its own if one can be had, and the notice says
// why; where drawing on the screen may not be seen, the notice says so too.
TSpriteModeChoice ChooseSpriteMode(TShowing asked, TSpriteMode platformDefault, TDesktop& desktop);

// Program start once the platform is in place and the application initialised: the way is chosen
// (ChooseSpriteMode on the current desktop); drawing on the screen, the walker asks single whether
// another already draws on this screen (null: no one to ask); Form1 is made, and the notice, if
// any, said once over it. False when another walker holds the screen, and then nothing was made.
bool CreateMainForm(TShowing asked, TSpriteMode platformDefault, TSingleInstance* single);

// The forms and their timers go while the platform they were made on is still there, however the
// program ends: made after the platform's backends, this goes before them.
struct TComponentsFirst {
    ~TComponentsFirst();
};
