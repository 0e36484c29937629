#pragma once
// Document text (8-bit, the code page) to and from UTF-8, with the intermediate
// buffers wiped: the texts may be passwords.

#include "platform/core/AnsiString.h"
#include "platform/core/Wipe.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Text that may hold passwords: exports, imports, the lines of a listing.
using SecretString = std::basic_string<char, std::char_traits<char>, TWipingAllocator<char>>;

SecretString AnsiToUtf8(const AnsiString& Text);

// Empty optional when the text is not valid UTF-8 or holds a character the code
// page cannot store.
std::optional<AnsiString> Utf8ToAnsi(std::string_view Text);

bool IsValidUtf8(std::string_view Text);

// An error in an input file or on the command line: the message is shown as it is.
class ECliError : public std::runtime_error
{
public:
    ECliError(const std::string& Message, int ExitCode) : std::runtime_error(Message), Code(ExitCode) {}
    int Code;
};
