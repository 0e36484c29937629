#pragma once
// The text that an import reads: a file, a pipe or a device, read whole.

#include "cli/CliText.h"

#include <cstdint>
#include <string>

// A document holds at most 2^31-1 bytes and its export takes more: a byte of its texts
// becomes up to three bytes of UTF-8, or six in JSON (a control character's \u00XX), and a
// record's keys take up to about 185 bytes for the 29 it takes in the document. Eight times
// the largest document holds all that; only exports made mostly of empty folders nested deep,
// or CSV rows repeating long group paths, can be larger. A larger input is taken for an
// endless one (yes's, say), which would otherwise be read until memory runs out.
constexpr std::uint64_t MaxImportBytes = std::uint64_t(8) << 31;

// Raises ECliError (exit code 1) naming the file when it cannot be read, holds a zero byte
// (with its line) or is larger than MaxBytes; a regular file that large is refused unread.
SecretString ReadImportText(const std::string& FileName, std::uint64_t MaxBytes = MaxImportBytes);
