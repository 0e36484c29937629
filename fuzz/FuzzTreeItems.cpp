// fuzz-libs: pardolin_oxtree
// The tree view items' "Data" reader, on a collection of its own (no widget). Whatever loads
// must write and load again to the same items: the second writing equals the first.

#include "controls/OxTree.h"
#include "platform/core/Exception.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Write(TOxTreeItems& Items)
{
    TMemoryStream s;
    Items.WriteData(s);
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

bool Read(TOxTreeItems& Items, const void* Data, std::size_t Size)
{
    TMemoryStream s;
    s.WriteBuffer(Data, std::int32_t(Size));
    s.SetPosition(0);
    try {
        Items.ReadData(s);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    TOxTreeItems items(nullptr);
    if (!Read(items, Data, Size))
        return 0;
    const std::string first = Write(items);
    TOxTreeItems again(nullptr);
    if (!Read(again, first.data(), first.size()) || again.Count() != items.Count())
        std::abort();
    if (Write(again) != first)
        std::abort();
    return 0;
}
