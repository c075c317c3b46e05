#include "base/Exception.h"

#include <exception>

std::string CurrentFailureText()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "An unknown failure occurred";
    }
}

void ReportCurrentFailure(const char* where) noexcept
{
    try {
        const std::string line = std::string("walker: ") + where + ": " + CurrentFailureText();
        ReportUnshownFailure(line.c_str());
    } catch (...) {
        ReportUnshownFailure("walker: A failure could not be shown.");
    }
}
