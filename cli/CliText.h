#pragma once
// Document text (8-bit, the code page) to and from UTF-8, with the intermediate
// buffers wiped: the texts may be passwords.

#include "platform/core/AnsiString.h"

#include <optional>
#include <string>

std::string AnsiToUtf8(const AnsiString& Text);

// Empty optional when the text is not valid UTF-8 or holds a character the code
// page cannot store.
std::optional<AnsiString> Utf8ToAnsi(const std::string& Text);

bool IsValidUtf8(const std::string& Text);

// An error in an input file or on the command line: the message is shown as it is.
class ECliError : public std::runtime_error
{
public:
    ECliError(const std::string& Message, int ExitCode) : std::runtime_error(Message), Code(ExitCode) {}
    int Code;
};
