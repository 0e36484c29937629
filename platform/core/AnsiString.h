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

// Selects the code page by name ("windows-1252", "ISO-8859-1", ... and any single-byte
// page the Qt build can convert). Bytes the page leaves undefined decode to stand-in
// characters that encode back to them. Returns false, keeping the current one, for a
// name that is unknown, not a single-byte page, or a page whose bytes do not map one to
// one onto characters; Why, when given, then says what is wrong.
bool SetAnsiCodePage(const QString& Name, QString* Why = nullptr);
QString AnsiCodePage();

QString AnsiToQString(const AnsiString& Text);

// Empty optional when the text holds a character the code page cannot encode.
std::optional<AnsiString> TryQStringToAnsi(const QString& Text);

// As TryQStringToAnsi, raising EConvertError for text the code page cannot hold.
AnsiString QStringToAnsi(const QString& Text);

// The characters of Text the code page cannot hold, each once, in order of appearance.
QString UnencodableCharacters(const QString& Text);
