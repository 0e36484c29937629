#pragma once
// TEntryRec: one folder or record of a document. A folder uses only SiteName.

#include "platform/core/AnsiString.h"

#include <cstdint>

struct TEntryRec
{
    TEntryRec() = default;
    TEntryRec(const TEntryRec&) = default;
    TEntryRec& operator=(const TEntryRec&) = default;
    // The texts are secrets: their buffers are wiped.
    ~TEntryRec();

    bool IsFolder = false;
    AnsiString SiteName;
    AnsiString URL;
    AnsiString UserName;
    AnsiString Account;
    AnsiString Password;
    AnsiString Info;

    // The IsFolder byte the entry was read with (0 for an entry made in memory). A file
    // may hold any non-zero value for a folder; it is written back unchanged.
    std::uint8_t FolderByte = 0;

    // The byte to store for IsFolder: 1 or 0, or the byte read from a file.
    std::uint8_t StoredFolderByte() const;
};
