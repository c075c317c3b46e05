#pragma once

#include <string>

// Whether every character of utf8 is in some installed font; where none has one, text drawn with
// it shows an empty box there.
bool InstalledFontsHave(const std::string& utf8);
