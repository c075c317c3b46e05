#pragma once

#include <cstdint>

// The control window's layout as data, the counterpart of a form resource: what each component
// is, where it sits and how it is set. TForm1 is built from this table alone.
enum class TComponentKind { Form, Panel, Image, BitBtn, ImageList, Timer };

struct TComponentLayout {
    const char* Name;
    TComponentKind Kind;
    const char* Parent;  // null: on the form
    int32_t Left, Top, Width, Height;
    const char* Caption;
    int32_t TabOrder;
    bool Flag;         // Form: -; Panel: AutoSize; Image: Transparent; Timer: Enabled
    int32_t Interval;  // Timer only
};

inline constexpr TComponentLayout kForm1Layout[] = {
    {"Form1", TComponentKind::Form, nullptr, 197, 117, 146, 79, "Form1", 0, false, 0},
    {"Panel1", TComponentKind::Panel, nullptr, 3, 6, 58, 69, nullptr, 0, true, 0},
    {"Image1", TComponentKind::Image, "Panel1", 2, 2, 54, 65, nullptr, 0, true, 0},
    {"ImageList1", TComponentKind::ImageList, nullptr, 0, 0, 54, 65, nullptr, 0, false, 0},
    {"BitBtn1", TComponentKind::BitBtn, nullptr, 66, 6, 75, 67, "BitBtn1", 1, false, 0},
    {"Timer1", TComponentKind::Timer, nullptr, 0, 0, 0, 0, nullptr, 0, false, 100},
};
