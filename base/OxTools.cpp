/*
 * Holds the one out-of-line helper, a constant answer without any platform check.
 */
#include "base/OxTools.h"

bool IsWinNT()
{
    return true;
}
