#pragma once
// CSV for moving to and from other password managers (RFC 4180, UTF-8, every field
// quoted) with the columns "Group","Title","Username","Password","URL","Notes" that
// KeePassXC imports and exports. One row per record; Group is the path of folders
// below "Root"; Notes is the additional information, followed by a line
// "Account number: <account>" when the record has one. Empty folders and the folder
// byte are not kept: JSON is the lossless form.

#include "cli/CliText.h"
#include "store/EntryTree.h"

#include <string_view>

SecretString ExportCsv(const TEntryTree& Tree);

// How many records have an account number with a line break (CR or LF): the Notes line
// cannot carry it back to an import.
std::size_t AccountsWithLineBreaks(const TEntryTree& Tree);

// Appends the records of Text below Tree's root, creating the folders of their
// groups (a group's first element is the root group and makes no folder). Columns
// are found by their header names; columns other than the six are ignored. Raises
// ECliError (exit code 1) with "line N: reason", never quoting a value.
void ImportCsv(std::string_view Text, TEntryTree& Tree);
