#include <cstdio>

#include "base/Exception.h"

void ReportUnshownFailure(const char* line) noexcept
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}
