// fuzz-libs: pardolin_oxtree
// The tree view items' "Data" reader, on a collection of its own and on a tree view (with its
// update lock, refresh and rows). Whatever loads must write and load again to the same items:
// the second writing equals the first; the tree must hold what the collection holds and must
// never stay locked.

#include "controls/OxTree.h"
#include "platform/core/Exception.h"
#include "platform/core/MemoryStream.h"

#include <QApplication>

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

TOxTree* Tree = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    Tree = new TOxTree;
    Tree->resize(300, 200);
    Tree->show();
    // With columns the tree measures no text: the font system's lasting caches (fontconfig
    // keeps what each new character needed) would read as leaks of the reader.
    Tree->HeaderSections().AddSection();
    Tree->SetShowColumns(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size > 1 << 20)
        return 0;
    TOxTreeItems items(nullptr);
    const bool loaded = Read(items, Data, Size);
    if (Read(*Tree->Items(), Data, Size) != loaded || Tree->Items()->Count() != items.Count() ||
        Tree->IsUpdating())
        std::abort();
    Tree->ExpandAll();
    Tree->SetTopIndex(Tree->TotalVisCount());
    Tree->Items()->Clear();
    if (Tree->IsUpdating() || Tree->VisibleRows().Count() != 0)
        std::abort();
    if (!loaded)
        return 0;
    const std::string first = Write(items);
    TOxTreeItems again(nullptr);
    if (!Read(again, first.data(), first.size()) || again.Count() != items.Count())
        std::abort();
    if (Write(again) != first)
        std::abort();
    return 0;
}
