#pragma once
// Replaces a file without ever leaving it damaged: the new content goes to a
// temporary file in the same folder, is flushed to the disk and is then renamed over
// the old file. Any failure leaves the old file as it was.

#include "platform/core/Stream.h"

#include <functional>
#include <string>

// Write fills the stream with the file's new content; its exceptions pass out after
// the temporary file is removed. Raises EWriteError naming FileName when the file
// cannot be replaced, also when another program holds the file or when its user may
// not write it.
// A new file is readable by its owner only; an existing one keeps its mode and owner.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back in the calling thread (and threads it
// starts) while the temporary file exists, and take effect when the call returns.
// A symbolic link is followed: the file it names is replaced, the link stays.
// With CreateOnly the save fails, changing nothing, when FileName exists (also when
// it appears while the new file is being written).
void SafeReplaceFile(const std::string& FileName, const std::function<void(TStream& Out)>& Write,
                     bool CreateOnly = false);
