// fuzz-libs: pardolin_cli_core
// The command-line companion's JSON and CSV readers; the first byte picks one.
// Whatever JSON imports must export and import again to the same record stream.

#include "base/OxTools.h"
#include "cli/CliCsv.h"
#include "cli/CliJson.h"
#include "cli/CliText.h"
#include "store/EntryTree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Stream(TEntryTree& Tree)
{
    TDirectMemoryStream s;
    Tree.SaveToStream(s);
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0 || Size > 1 << 20)
        return 0;
    const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
    TEntryTree tree;
    try {
        if (Data[0] & 1)
            ImportCsv(text, tree);
        else
            ImportJson(text, tree);
    } catch (const ECliError&) {
        return 0;
    }
    if (Data[0] & 1)
        return 0; // CSV is not lossless
    TEntryTree again;
    ImportJson(ExportJson(tree), again);
    if (Stream(again) != Stream(tree))
        std::abort();
    return 0;
}
