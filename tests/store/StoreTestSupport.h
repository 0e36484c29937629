/*
 * Builds the inputs and expected results of store tests. One group of helpers composes byte
 * strings by hand, so that a stream's contents can be compared with or loaded from exact bytes.
 * Another makes entries whose ownership passes through unique_ptr into a tree, which can then be
 * walked by index or saved to bytes. The file helpers move raw bytes to and from disk.
 */
#pragma once
// Small builders shared by the store tests: byte strings, entries and trees.

#include "base/OxTools.h"
#include "store/EntryTree.h"
#include "store/RecordStream.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace storetest {

// Low byte first whatever the host's byte order: 258 gives 02 01 00 00. The unsigned cast keeps
// the shifts well defined for negatives, so -1 gives four FF bytes.
inline std::string Int32(std::int32_t v)
{
    const auto u = std::uint32_t(v);
    return {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
}

// The prefix counts bytes, without a terminator: "abc" gives 03 00 00 00 61 62 63.
inline std::string Str(const std::string& text)
{
    return Int32(std::int32_t(text.size())) + text;
}

inline std::string Bytes(TMemoryStream& s)
{
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

inline void Fill(TMemoryStream& s, const std::string& bytes)
{
    s.Clear();
    s.WriteBuffer(bytes.data(), std::int32_t(bytes.size()));
    // Rewound so that the next read starts at the first byte.
    s.SetPosition(0);
}

inline std::unique_ptr<TEntryRec> Folder(const std::string& name)
{
    auto e = std::make_unique<TEntryRec>();
    e->IsFolder = true;
    e->SiteName = name;
    return e;
}

inline std::unique_ptr<TEntryRec> Record(const std::string& site, const std::string& url = "",
                                         const std::string& user = "", const std::string& account = "",
                                         const std::string& password = "", const std::string& info = "")
{
    auto e = std::make_unique<TEntryRec>();
    e->SiteName = site;
    e->URL = url;
    e->UserName = user;
    e->Account = account;
    e->Password = password;
    e->Info = info;
    return e;
}

inline std::string SaveTree(TOxMTree& tree)
{
    TDirectMemoryStream s;
    tree.SaveToStream(s);
    return Bytes(s);
}

// The cast is unchecked: parent must be non-null and the item at index a TOxMTreeItem.
inline TOxMTreeItem* Child(TOxMTreeItem* parent, int index)
{
    return static_cast<TOxMTreeItem*>(parent->List.Get(index));
}

inline const TEntryRec& At(TOxMTreeItem* parent, int index)
{
    return *TEntryTree::Entry(Child(parent, index));
}

// Folders "F0".."F(n-1)", each holding one record with every field filled.
inline void FillSample(TEntryTree& tree, int folders)
{
    for (int i = 0; i < folders; ++i) {
        const std::string n = std::to_string(i);
        TOxMTreeItem* f = tree.AddEntry(nullptr, Folder("F" + n));
        tree.AddEntry(f, Record("Site" + n, "https://example.org/" + n, "user" + n, "acct" + n, "pw" + n,
                                "line one\r\nline two " + n));
    }
}

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace storetest
