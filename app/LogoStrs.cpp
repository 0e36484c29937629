/*
 * Maps an id to a string literal of static lifetime, which callers never free; 5, a gap in the
 * numbering, gives "".
 */
#include "app/LogoStrs.h"

const char* LoadStr(int Id)
{
    switch (Id) {
    case 1:
        return SUntitled;
    case 2:
        return SOverwrite;
    case 3:
        return SChanged;
    case 4:
        return SEnterFolderName;
    case 6:
        return SFailedSave;
    case 7:
        return SFailedLoad;
    case 8:
        return SReallyDelete;
    case 9:
        return SPswNotMatch;
    default:
        break;
    }
    return "";
}
