/*
 * Calls ProtectProcessMemory before RunCli, whose result becomes the exit code.
 */
#include "cli/CliMain.h"
#include "platform/core/ProcessMemory.h"

int main(int argc, char** argv)
{
    ProtectProcessMemory();
    return RunCli(argc, argv);
}
