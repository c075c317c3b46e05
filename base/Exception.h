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
