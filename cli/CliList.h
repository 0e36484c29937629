#pragma once
// The tree as text for a terminal: one entry per line, two spaces of indent per
// level (levels below the hundredth keep its indent, so a deep tree cannot make the
// text grow with the square of its depth). A folder is its name followed by "/"; a record is its six fields
// joined by " | ", with the account number and the password shown as "******" and line breaks of the
// information shown as spaces. Control characters are shown as "?", so a document cannot send commands to the
// terminal.

#include "cli/CliText.h"
#include "store/EntryTree.h"

SecretString ListTree(const TEntryTree& Tree);
