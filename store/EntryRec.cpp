/*
 * Wipes an entry's texts on destruction and picks its stored folder byte: a folder read as 5 stays
 * 5.
 */
#include "store/EntryRec.h"

#include "platform/core/Wipe.h"

TEntryRec::~TEntryRec()
{
    SecureWipe(SiteName);
    SecureWipe(URL);
    SecureWipe(UserName);
    SecureWipe(Account);
    SecureWipe(Password);
    SecureWipe(Info);
}

std::uint8_t TEntryRec::StoredFolderByte() const
{
    if (!IsFolder)
        return 0;
    return FolderByte != 0 ? FolderByte : 1;
}
