#pragma once
// The program's pictures, cursor, icon and help pages live in a static library; this makes them
// available (idempotent).

void InitAppResources();

// The window icon, in every size the program carries.
class QIcon;
QIcon ProgramIcon();
