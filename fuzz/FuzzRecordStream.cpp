// The record stream reader: the strict document check and the record tree's own
// reader over the same bytes. Whatever the check accepts must load, and what loads
// must save and load again to the same stream.

#include "base/OxTools.h"
#include "platform/core/Exception.h"
#include "store/EntryTree.h"
#include "store/RecordStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool Load(TEntryTree& Tree, const void* Data, std::size_t Size)
{
    TDirectMemoryStream s;
    s.WriteBuffer(Data, std::int32_t(Size));
    s.SetPosition(0);
    try {
        Tree.LoadFromStream(s);
        return true;
    } catch (const EReadError&) {
        Tree.Clear();
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    const bool document = IsDocumentRecordStream(Data, Size);
    TEntryTree tree;
    const bool loaded = Load(tree, Data, Size);
    if (document && !loaded)
        std::abort();
    if (!loaded)
        return 0;
    TDirectMemoryStream saved;
    tree.SaveToStream(saved);
    TEntryTree again;
    if (!Load(again, saved.Memory(), std::size_t(saved.Size())))
        std::abort();
    TDirectMemoryStream resaved;
    again.SaveToStream(resaved);
    if (resaved.Size() != saved.Size() ||
        std::memcmp(resaved.Memory(), saved.Memory(), std::size_t(saved.Size())) != 0)
        std::abort();
    return 0;
}
