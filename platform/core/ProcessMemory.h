#pragma once
// The memory of a program that holds passwords stays in the process: no core file is
// written when it crashes, and other programs of the same user may not read it through the
// debugging interfaces (ptrace, /proc/<pid>/mem).

// Called first thing in main. Returns false when the system refused (the program then runs
// as before).
bool ProtectProcessMemory();
