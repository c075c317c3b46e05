#pragma once

#include <string>

// printf-style formatting into a std::string, the toolkit's counterpart of the class library's Format.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The text as a sentence for a message: a full stop added unless it ends with one.
std::string Sentence(std::string text);
