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
// opened. False when nothing was opened: not such a link, a malformed one, or the desktop has no
// program for it.
bool ShellOpen(const QString& Target);

// Whether ShellOpen hands Url on: a valid mailto link, or an http, https or ftp address with a
// host and nothing mended in front of it.
bool IsShellOpenAllowed(const QUrl& Url);

// What ShellOpen opens for Target: a URL with a scheme as it is, a path as a local file, a bare
// mail address as a mail link, and anything else as a web address ("example.org" ->
// "http://example.org"). Invalid for blank text and for an address that cannot be taken as typed
// (a host Qt cannot parse, a web address without a host, a space in front of the host).
QUrl ShellOpenUrl(const QString& Target);
