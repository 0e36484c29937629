#pragma once
// The shell's "open": hands an address, a mail link or a path to the desktop's handler for it.

#include <QString>
#include <QUrl>

#include <functional>

using TShellOpenHook = std::function<void(const QString& Target)>;

// While a hook is set, ShellOpen gives it the target instead of opening anything (tests record
// with it). Returns the hook that was set before.
TShellOpenHook SetShellOpenHook(TShellOpenHook Hook);

// Opens Target as the user typed it. Addresses come from documents, so only web and mail links
// are handed on: a local file or another scheme could make the desktop run a program, and is not
// opened. False when nothing was opened: not such a link, or the desktop has no program for it.
bool ShellOpen(const QString& Target);

// Whether ShellOpen hands Url on (http, https, ftp, mailto).
bool IsShellOpenAllowed(const QUrl& Url);

// What ShellOpen opens for Target: a URL with a scheme as it is, a path as a local file, a bare
// mail address as a mail link, and anything else as a web address ("example.org" ->
// "http://example.org"). Empty for blank text.
QUrl ShellOpenUrl(const QString& Target);
