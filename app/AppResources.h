#pragma once
// The program's pictures, cursor, icon and help pages live in a static library; this makes them
// available (idempotent).

void InitAppResources();

// The window icon, in every size the program carries.
class QIcon;
QIcon ProgramIcon();

class QString;
// The help that came with the program: the installed pages (share/pardolin/help beside the
// program's bin folder) when they are there, else the copy built into the program.
QString DefaultHelpFile();
// The image list's stored "Bitmap" value.
class QByteArray;
QByteArray ImageListBitmapValue();
// The tree view's header sections' stored "Data" value.
QByteArray HeaderSectionsDataValue();
