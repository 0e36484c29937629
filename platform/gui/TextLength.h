#pragma once
// How long a text a one-line edit takes.

#include <QLineEdit>

#include <algorithm>
#include <limits>

// Qt's edits take 32767 characters unless told otherwise. Longer texts are taken, but not
// without bound: an edit lays its whole text out at every repaint, and a pasted text of two
// million characters kept the window busy for minutes.
inline constexpr int MaxTypedLength = 65536;

// Edit takes the Stored characters of the text it is to be given and MaxTypedLength more: a
// longer text (a document's, made by the command-line companion) is never cut, and can still be
// added to. Call it before the text is set.
inline void AllowTextLength(QLineEdit* Edit, qsizetype Stored = 0)
{
    Edit->setMaxLength(int(std::min<qsizetype>(Stored + MaxTypedLength, std::numeric_limits<int>::max())));
}
