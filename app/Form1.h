#pragma once

#include "toolkit/Forms.h"
#include "toolkit/ImageList.h"
#include "walker/SpriteDisplay.h"
#include "walker/Walker.h"

// The control window: a preview of the walker and one Start/Stop button. It holds the walker's
// state and how the walker is shown, and drives both from its handlers.
class TForm1 : public TForm, public TWalker {
public:
    TPanel* Panel1 = nullptr;
    TImage* Image1 = nullptr;
    TImageList* ImageList1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TTimer* Timer1 = nullptr;
    // How the walker is shown, in the mode the window was made with.
    std::unique_ptr<TSpriteDisplay> Sprite;

    // Makes the components from the window's layout and hooks up the handlers; the walker is shown
    // in spriteMode, drawn on the screen unless told otherwise.
    explicit TForm1(TComponent* owner, TSpriteMode spriteMode = TSpriteMode::Screen);

    void ShowStatus();
    void FormCreate(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void FormClose(TObject* Sender);
};

extern TForm1* Form1;

// The button's captions: Start while stopped, Stop while the walker walks.
inline constexpr char kStartCaption[] = "开始";
inline constexpr char kStopCaption[] = "停止";
