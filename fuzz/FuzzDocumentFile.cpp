// The document reader: decipher, then the strict read. The first byte picks the
// password: empty (plain, then enciphered), an ordinary one, or one whose digest
// holds a zero byte (a short key).

#include "base/OxTools.h"
#include "platform/core/Exception.h"
#include "store/DocumentFile.h"
#include "store/EntryTree.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0 || Size > 1 << 20)
        return 0;
    static const char* const passwords[] = {"", "pw", "p17"};
    const AnsiString password = passwords[Data[0] % 3];
    TDirectMemoryStream file;
    file.WriteBuffer(Data + 1, std::int32_t(Size - 1));
    TEntryTree tree;
    try {
        ReadDocument(file, tree, password);
    } catch (const Exception&) {
        if (tree.Count() != 0)
            std::abort(); // a failed read leaves nothing behind
        return 0;
    }
    // What opens saves and opens again to the same tree.
    TDirectMemoryStream plain, saved;
    tree.SaveToStream(plain);
    WriteDocument(tree, saved, password);
    TEntryTree again;
    ReadDocument(saved, again, password);
    TDirectMemoryStream replain;
    again.SaveToStream(replain);
    if (replain.Size() != plain.Size() ||
        std::memcmp(replain.Memory(), plain.Memory(), std::size_t(plain.Size())) != 0)
        std::abort();
    return 0;
}
