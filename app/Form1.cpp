#include "app/Form1.h"

#include <cstring>

#include "app/Form1Layout.h"
#include "desktop/Desktop.h"
#include "toolkit/Screen.h"
#include "walker/FrameArt.h"
#include "walker/FrameSet.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* owner, TSpriteMode spriteMode) : TForm(owner), Sprite(MakeSpriteDisplay(spriteMode, *this))
{
    for (const TComponentLayout& c : kForm1Layout) {
        TWinControl* parent = this;
        if (c.Parent && std::strcmp(c.Parent, "Panel1") == 0) {
            parent = Panel1;
        }
        switch (c.Kind) {
        case TComponentKind::Form:
            SetName(c.Name);
            SetCaption(c.Caption);
            SetPosition(Point(c.Left, c.Top));
            SetBounds(0, 0, c.Width, c.Height);
            SetBorderStyle(bsSingle);
            SetBorderIcons(biSystemMenu | biMinimize);
            SetColor(clBtnFace);
            SetFont("MS Sans Serif", -11);
            break;
        case TComponentKind::Panel:
            Panel1 = new TPanel(this);
            Panel1->SetName(c.Name);
            Panel1->SetBounds(c.Left, c.Top, c.Width, c.Height);
            Panel1->SetParent(parent);
            Panel1->SetBevelInner(bvLowered);
            Panel1->SetBevelOuter(bvLowered);
            Panel1->TabOrder = c.TabOrder;
            break;
        case TComponentKind::Image:
            Image1 = new TImage(this);
            Image1->SetName(c.Name);
            Image1->SetBounds(c.Left, c.Top, c.Width, c.Height);
            Image1->SetParent(parent);
            Image1->SetTransparent(c.Flag);
            // Scaled by a fraction the box grows and the frame does not: it stays in the middle.
            Image1->SetCenter(true);
            Panel1->SetAutoSize(true);
            break;
        case TComponentKind::ImageList:
            ImageList1 = new TImageList(this, c.Width, c.Height);
            ImageList1->SetName(c.Name);
            AddWalkerFrames(*ImageList1);
            break;
        case TComponentKind::BitBtn:
            BitBtn1 = new TBitBtn(this);
            BitBtn1->SetName(c.Name);
            BitBtn1->SetBounds(c.Left, c.Top, c.Width, c.Height);
            BitBtn1->SetParent(parent);
            BitBtn1->SetCaption(c.Caption);
            BitBtn1->TabOrder = c.TabOrder;
            BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
            break;
        case TComponentKind::Timer:
            Timer1 = new TTimer(this);
            Timer1->SetName(c.Name);
            Timer1->SetEnabled(c.Flag);
            Timer1->SetInterval(static_cast<uint32_t>(c.Interval));
            Timer1->SetOnTimer([this](TObject* sender) { Timer1Timer(sender); });
            break;
        }
    }
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnClose = [this](TObject* sender) { FormClose(sender); };
}

void TForm1::ShowStatus()
{
    if (Timer1->Enabled()) {
        BitBtn1->SetKind(bkCancel);
        BitBtn1->SetCaption(kStopCaption);
    } else {
        BitBtn1->SetKind(bkOK);
        BitBtn1->SetCaption(kStartCaption);
    }
}

void TForm1::FormCreate(TObject* /*Sender*/)
{
    ShowStatus();
    Scale = WholeScale(Screen->PixelsPerInch());
    BuildFrames(*ImageList1, *Image1, Scale);
    SpriteWidth = ImageList1->Width() * Scale;
    SpriteHeight = ImageList1->Height() * Scale;
    Sprite->CreateBuffers();
    PlaceSprite(Screen->PrimaryMonitorRect());
}

void TForm1::BitBtn1Click(TObject* /*Sender*/)
{
    Timer1->SetEnabled(!Timer1->Enabled());
    ShowStatus();
    Sprite->SaveBackground();
}

void TForm1::Timer1Timer(TObject* /*Sender*/)
{
    if (const auto i = NextFrameIndex(*ImageList1, *Timer1)) {
        ShowFrame(*i, *Image1);
    }
    Sprite->DrawSprite(Image1->Picture()->Graphic());
    MoveSprite(Desktop().PointerPosition(), Screen->PrimaryMonitorRect());
    SetCaption(PositionText());
}

void TForm1::FormClose(TObject* /*Sender*/)
{
    ReleaseFrames(*ImageList1);
    Sprite->WipeScreen();
    Sprite->FreeBuffers();
}
