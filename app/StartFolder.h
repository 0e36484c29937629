#pragma once
// Where the Open and Save dialogs start when the settings name no folder.

#include <QString>

// ProgramFolder (ending in '/') when it is the user's own: a copy of the program kept
// with its documents. An installed program's folder (/usr/bin) is no place for them,
// and a save there fails: the user's documents folder then, or the home folder.
QString DialogStartFolder(const QString& ProgramFolder);
