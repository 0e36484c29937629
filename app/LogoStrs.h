#pragma once
// The main window's string table.

inline constexpr const char* SUntitled = "Untitled";                                        // 1
inline constexpr const char* SOverwrite = "OK to overwrite %s?";                            // 2
inline constexpr const char* SChanged = "File contents were changed. Save before closing?"; // 3
inline constexpr const char* SEnterFolderName = "Enter folder name, please:";               // 4
inline constexpr const char* SFailedSave = "Failed to save %s";                             // 6
inline constexpr const char* SFailedLoad = "Failed to load %s";                             // 7
inline constexpr const char* SReallyDelete = "Really delete the selected record(s)?";       // 8
inline constexpr const char* SPswNotMatch = "Passwords entered do not match. "; // 9 (ends in a blank)

// Every message box and input box of the window carries this caption.
inline constexpr const char* SAppCaption = "Pardolin";

// The string with the given id of the table; empty for an id the table does not hold.
const char* LoadStr(int Id);
