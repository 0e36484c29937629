#pragma once
// 8-bit text as the stored formats count it, and the one conversion to and from
// QString through the document code page (a setting, windows-1252 by default).
//
// Every byte 1..255 survives decode then encode; text the code page cannot hold is
// reported, never silently replaced.

#include <QString>

#include <optional>
#include <string>

using AnsiString = std::string;

inline constexpr const char* DefaultAnsiCodePage = "windows-1252";

// Selects the code page by name ("windows-1252", "ISO-8859-1", ... and any name
// the Qt build can convert). Returns false, keeping the current one, for a name
// that is unknown or whose bytes 1..255 do not all survive a round trip.
bool SetAnsiCodePage(const QString& Name);
QString AnsiCodePage();

QString AnsiToQString(const AnsiString& Text);

// Empty optional when the text holds a character the code page cannot encode.
std::optional<AnsiString> TryQStringToAnsi(const QString& Text);

// As TryQStringToAnsi, raising EConvertError for text the code page cannot hold.
AnsiString QStringToAnsi(const QString& Text);

// The characters of Text the code page cannot hold, each once, in order of appearance.
QString UnencodableCharacters(const QString& Text);
