#pragma once
// The lossless plain-text form of a document:
//   {"format":"pardolin","version":1,"entries":[...]}
// with {"type":"folder","name":...,"children":[...]} for a folder ("flag":N when its
// folder byte is not 1) and {"type":"record","name","url","username","account",
// "password","info"} for a record ("children" too when it has any), in document order.
// Texts are converted between the code page and UTF-8.

#include "cli/CliText.h"
#include "store/EntryTree.h"

#include <string_view>

SecretString ExportJson(const TEntryTree& Tree);

// Appends the entries of Text below Tree's root. Raises ECliError (exit code 1) with
// "line N: reason" for text that is not such a document; the reason never quotes a
// value.
void ImportJson(std::string_view Text, TEntryTree& Tree);
