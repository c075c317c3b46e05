#include "app/ProgramStart.h"

#include "app/Form1.h"
#include "desktop/Desktop.h"
#include "toolkit/SingleInstance.h"

TSpriteModeChoice ChooseSpriteMode(TShowing asked, TSpriteMode platformDefault, TDesktop& desktop)
{
    TSpriteModeChoice choice;
    switch (asked) {
    case TShowing::Default:
        choice.Mode = platformDefault;
        break;
    case TShowing::Screen:
        choice.Mode = TSpriteMode::Screen;
        break;
    case TShowing::Window:
        choice.Mode = TSpriteMode::Window;
        break;
    }
    if (choice.Mode == TSpriteMode::Window) {
        const std::string unavailable = desktop.WhySpriteWindowUnavailable();
        if (unavailable.empty()) {
            return choice;
        }
        choice.Mode = TSpriteMode::Screen;
        choice.Notice = unavailable + " The walker is drawn straight onto the screen instead.";
    }
    const std::string cannot = desktop.WhyDrawingCannotWork();
    // The other way round: where drawing on the screen cannot work, a window of its own if there is one.
    if (!cannot.empty() && choice.Notice.empty() && desktop.WhySpriteWindowUnavailable().empty()) {
        choice.Mode = TSpriteMode::Window;
        choice.Notice = cannot + " The walker walks in a window of its own instead.";
        return choice;
    }
    const std::string hidden = cannot.empty() ? desktop.WhyDrawingIsHidden() : cannot;
    if (hidden.empty()) {
        return choice;
    }
    choice.Notice += (choice.Notice.empty() ? "" : "\n\n") + hidden;
    // Asked for on a desktop where the window would be seen: the way back is worth a sentence.
    if (asked == TShowing::Screen && platformDefault == TSpriteMode::Window &&
        desktop.WhySpriteWindowUnavailable().empty()) {
        choice.Notice += " Started without --screen, the walker walks in a window of its own, which is seen.";
    }
    return choice;
}

bool CreateMainForm(TShowing asked, TSpriteMode platformDefault, TSingleInstance* single)
{
    const TSpriteModeChoice choice = ChooseSpriteMode(asked, platformDefault, Desktop());
    // Only one walker draws on a screen; any number can have windows of their own.
    if (choice.Mode != TSpriteMode::Screen) {
        single = nullptr;
    }
    if (single && !single->Acquire()) {
        return false;
    }
    Application->CreateForm(Form1, choice.Mode);
    if (single) {
        single->Announce(*Form1);
    }
    // Said before the walker can be started, over its window.
    if (!choice.Notice.empty()) {
        Form1->Show();
        WindowBackend().ShowMessageBox(Application->Title(), choice.Notice, TMessageKind::Notice);
    }
    return true;
}

TComponentsFirst::~TComponentsFirst() { Application->DestroyComponents(); }
