#pragma once

#include <stdexcept>
#include <string>

// A platform failure with the message the application's message loop shows to the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// Raised when the platform has run out of a resource (timers, device contexts, bitmaps).
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Inside a catch block: what the failure being handled says. Something thrown that is no
// std::exception says only that a failure of an unknown kind occurred.
std::string CurrentFailureText();

// Says a failure that could not be shown to the user where a developer finds it: on stderr, and on
// Windows to a debugger as well. It never throws, so a callback's last line of defence can use it.
void ReportUnshownFailure(const char* line) noexcept;

// Inside a catch block of a callback where nothing can be shown: says the failure being handled, and
// where it was caught, with ReportUnshownFailure.
void ReportCurrentFailure(const char* where) noexcept;
