#pragma once
// Passwords for the command line: asked on the terminal without echo, or read as a
// line of standard input. Never taken from the arguments.

#include <string>

// Reads one line from the file descriptor, byte by byte so that what follows stays
// for the next read; the line break (LF or CR LF) is dropped. Raises ECliError
// (exit code 2) when the input ends before any byte or the line holds a zero byte.
std::string ReadPasswordLine(int Fd);

// Shows Prompt on the controlling terminal and reads a line with echo turned off.
// The terminal's settings come back also when a signal ends the program. Raises
// ECliError (exit code 2) when there is no terminal, nothing was typed or the line
// holds a zero byte.
std::string AskPassword(const std::string& Prompt);
