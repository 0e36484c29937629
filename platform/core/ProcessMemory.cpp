#include "platform/core/ProcessMemory.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool ProtectProcessMemory()
{
    // The soft limit only: programs started from here (the browser the window opens) inherit
    // it, as most systems set it anyway, and may raise it again.
    rlimit core{};
    bool noCore = ::getrlimit(RLIMIT_CORE, &core) == 0;
    core.rlim_cur = 0;
    noCore = noCore && ::setrlimit(RLIMIT_CORE, &core) == 0;
    // Not dumpable: no core where the limit is not asked (a core_pattern pipe may ignore it),
    // and no ptrace attach or /proc/<pid>/mem read by another process of the user. A program
    // it starts is dumpable again.
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}
