#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of a file the build put into the program (cmake/EmbedFile.cmake).
struct TEmbeddedFile {
    const uint8_t* Data;
    size_t Size;
};

// resources/walker-frames.bmp: the four walk frames, 54 x 65 cells left to right, magenta transparent.
TEmbeddedFile WalkerFramesBmp();

// resources/walker.ico: the program's icon, 32 x 32 in 16 colours (in the X11 build; Windows reads
// it from the program's resources).
TEmbeddedFile WalkerIco();
