#include "walker/SpriteDisplay.h"

#include "walker/ScreenDisplay.h"
#include "walker/WindowDisplay.h"

std::unique_ptr<TSpriteDisplay> MakeSpriteDisplay(TSpriteMode mode, const TWalker& walker)
{
    switch (mode) {
    case TSpriteMode::Window:
        return std::make_unique<TWindowDisplay>(walker);
    case TSpriteMode::Screen:
        break;
    }
    return std::make_unique<TScreenDisplay>(walker);
}
