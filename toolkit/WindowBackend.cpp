#include "toolkit/WindowBackend.h"

#include <stdexcept>

namespace {
TWindowBackend* backend = nullptr;
}

TWindowBackend& WindowBackend()
{
    if (!backend) {
        throw std::logic_error("no window backend has been put in place");
    }
    return *backend;
}

void SetWindowBackend(TWindowBackend* b) { backend = b; }
