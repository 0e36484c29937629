#pragma once
// Bitmaps kept as resources of the program, loaded by resource name: "PlusBmp" and "MinusBmp"
// are the 9x9 expand and collapse buttons of the tree view.

#include <QImage>
#include <QString>

// Throws Exception when there is no bitmap of that name.
QImage LoadGlyph(const QString& ResourceName);
