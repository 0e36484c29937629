/*
 * Checks the converters between an entry tree and JSON or CSV text, and the plain listing. Helpers
 * build entries whose texts are bytes in the current code page, while the converted texts are
 * UTF-8; where exactness matters, trees are compared through their saved byte stream. Import
 * failures arrive as ECliError, whose message starts with the line number and must not repeat a
 * value from the file. The code page is global state shared by the conversions, so the fixture
 * sets it before each test and again after.
 */
#include "cli/CliCsv.h"
#include "cli/CliJson.h"
#include "cli/CliList.h"
#include "cli/CliText.h"
#include "store/EntryTree.h"
#include "support/TestAllocator.h"

#include "base/OxTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

// The byte goes to FolderByte, which JSON carries as "flag" and leaves out in the export below
// when it is 0.
std::unique_ptr<TEntryRec> Folder(const std::string& name, std::uint8_t byte = 0)
{
    auto e = std::make_unique<TEntryRec>();
    e->IsFolder = true;
    e->SiteName = name;
    e->FolderByte = byte;
    return e;
}

// Account comes before password, and six strings in a row give the compiler nothing to check: a
// swapped pair still compiles.
std::unique_ptr<TEntryRec> Record(const std::string& site, const std::string& url, const std::string& user,
                                  const std::string& account, const std::string& password,
                                  const std::string& info)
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

// Saves the tree and copies the bytes out while the stream that holds them still exists. The
// length comes from Size(), so zero bytes inside do not cut the copy short.
std::string Stream(TEntryTree& tree)
{
    TDirectMemoryStream s;
    tree.SaveToStream(s);
    return std::string(static_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

class CliFormats : public testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running with an unexpected code page.
    void SetUp() override { ASSERT_TRUE(SetAnsiCodePage("windows-1252")); }
    // Restores the page even after a test that switched it, so the order of the tests does not
    // matter.
    void TearDown() override { SetAnsiCodePage("windows-1252"); }
};

TEST_F(CliFormats, JsonExportHasTheDocumentedShape)
{
    TEntryTree tree;
    TOxMTreeItem* web = tree.AddEntry(nullptr, Folder("Web"));
    tree.AddEntry(web, Record("Caf\xE9 \"A\"", "u", "n", "", "p\\w", "a\r\nb\x01"));
    tree.AddEntry(nullptr, Folder("Odd", 2));
    EXPECT_EQ(ExportJson(tree),
              "{\n"
              "  \"format\": \"pardolin\",\n"
              "  \"version\": 1,\n"
              "  \"entries\": [\n"
              "    {\"type\": \"folder\", \"name\": \"Web\", \"children\": [\n"
              "      {\"type\": \"record\", \"name\": \"Caf\xC3\xA9 \\\"A\\\"\", \"url\": \"u\", "
              "\"username\": \"n\", "
              "\"account\": \"\", \"password\": \"p\\\\w\", \"info\": \"a\\r\\nb\\u0001\"}\n"
              "    ]},\n"
              "    {\"type\": \"folder\", \"flag\": 2, \"name\": \"Odd\", \"children\": []}\n"
              "  ]\n"
              "}\n");
    TEntryTree none;
    EXPECT_EQ(ExportJson(none), "{\n  \"format\": \"pardolin\",\n  \"version\": 1,\n  \"entries\": []\n}\n");
}

TEST_F(CliFormats, JsonRoundTripReproducesTheRecordStreamByteForByte)
{
    std::string everyByte;
    // Zero is left out because the import refuses it. Bytes that windows-1252 leaves unassigned,
    // such as 0x81, are included and have to survive the trip too.
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    TEntryTree tree;
    TOxMTreeItem* a = tree.AddEntry(nullptr, Folder("A"));
    tree.AddEntry(a, Folder("empty"));
    TOxMTreeItem* rec = tree.AddEntry(a, Record(everyByte, "u", "", "123", everyByte, "x\r\ny"));
    // A record may have children, so nesting cannot be tied to folders.
    tree.AddEntry(rec, Record("child of a record", "", "", "", "", ""));
    tree.AddEntry(nullptr, Folder("flagged", 0x80));
    const auto json = ExportJson(tree);
    TEntryTree back;
    ImportJson(json, back);
    EXPECT_EQ(Stream(back), Stream(tree));
    EXPECT_EQ(ExportJson(back), json);
}

TEST_F(CliFormats, JsonImportAcceptsAnyKeyOrderAndPassesOverUnknownKeys)
{
    // The children come before the name and type of their folder, and the entries before the
    // format and version, so the import cannot rely on having seen those when it meets a child.
    const std::string json = R"({"entries": [
        {"children": [{"password": "p", "type": "record", "extra": {"a": [1, {"b": null}]}, "name": "r"}],
         "name": "F", "type": "folder"}],
        "comment": [true, false], "version": 1, "format": "pardolin"})";
    TEntryTree tree;
    ImportJson(json, tree);
    ASSERT_EQ(tree.Count(), 2);
    auto* folder = static_cast<TOxMTreeItem*>(tree.Root()->List.Get(0));
    EXPECT_EQ(TEntryTree::Entry(folder)->SiteName, "F");
    const TEntryRec& r = *TEntryTree::Entry(static_cast<TOxMTreeItem*>(folder->List.Get(0)));
    EXPECT_FALSE(r.IsFolder);
    EXPECT_EQ(r.Password, "p");
}

TEST_F(CliFormats, JsonImportErrorsNameTheLineAndNeverTheValue)
{
    const std::string head = R"({"format": "pardolin", "version": 1, "entries": [)";
    struct Case
    {
        const char* why;
        std::string text;
        const char* line;
    };
    // SECRET is placed in several of the refused values so that a message quoting its input is
    // caught below. The snowman in the last case, U+2603, is valid UTF-8 but has no byte in
    // windows-1252.
    const Case cases[] = {
        {"not json", "hello", "line 1:"},
        {"empty", "", "line 1:"},
        {"other format", R"({"format": "keepass", "version": 1, "entries": []})", "line 1:"},
        {"newer version", R"({"format": "pardolin", "version": 2, "entries": []})", "line 1:"},
        {"no entries", R"({"format": "pardolin", "version": 1})", "line 1:"},
        {"entry without type", head + "\n{\"name\": \"x\"}]}", "line 2:"},
        {"unknown type", head + R"({"type": "note"}]})", "line 1:"},
        {"folder with record texts", head + R"({"type": "folder", "password": "SECRET"}]})", "line 1:"},
        {"record with a flag", head + R"({"type": "record", "flag": 2}]})", "line 1:"},
        {"flag out of range", head + R"({"type": "folder", "flag": 256}]})", "line 1:"},
        {"name not a text", head + R"({"type": "folder", "name": 5}]})", "line 1:"},
        {"entry not an object", head + R"("x"]})", "line 1:"},
        {"lone surrogate", head + R"({"type": "record", "password": "\ud800SECRET"}]})", "line 1:"},
        {"zero character", head + R"({"type": "record", "info": "a\u0000b"}]})", "line 1:"},
        {"text after the end", head + "]}\n\n{}", "line 3:"},
        {"unclosed", head + R"({"type": "record")", "line 1:"},
        {"not encodable", head + "\n\n{\"type\": \"record\", \"password\": \"SECRET\xE2\x98\x83\"}]}",
         "line 3:"},
    };
    for (const Case& c : cases) {
        TEntryTree tree;
        try {
            ImportJson(c.text, tree);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const ECliError& e) {
            EXPECT_EQ(e.Code, 1);
            // rfind with position 0 can match only at the start, so this is a test for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << c.why << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << c.why;
        }
    }
    TEntryTree tree;
    EXPECT_THROW(ImportJson("{\"format\": \"pardolin\xFF\"}", tree), ECliError); // not UTF-8
}

// As Windows Notepad saves UTF-8: a byte-order mark first, which is no part of the text.
TEST_F(CliFormats, JsonImportPassesOverAByteOrderMark)
{
    const std::string json = "{\"format\": \"pardolin\", \"version\": 1, \"entries\": [\n"
                             "{\"type\": \"record\", \"name\": \"r\", \"password\": \"p\"}]}";
    TEntryTree plain;
    ImportJson(json, plain);
    TEntryTree marked;
    ImportJson("\xEF\xBB\xBF" + json, marked);
    EXPECT_EQ(Stream(marked), Stream(plain));
    const std::string twice = "\xEF\xBB\xBF\xEF\xBB\xBF" + json; // only the first is a mark
    TEntryTree tree;
    try {
        ImportJson(twice, tree);
        ADD_FAILURE() << "a second mark was accepted";
    } catch (const ECliError& e) {
        EXPECT_STREQ(e.what(), "line 1: a value was expected");
    }
}

// The same fault reads the same whatever the value that makes it, and as in CSV.
TEST_F(CliFormats, JsonImportNamesEmptyFilesAndEntriesThatAreNoObjects)
{
    const std::string head = R"({"format": "pardolin", "version": 1, "entries": [)";
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "line 1: the file is empty: a document was expected"},
        {"\xEF\xBB\xBF", "line 1: the file is empty: a document was expected"},
        {" \r\n\t\n", "line 1: the file is empty: a document was expected"},
        {head + "\"x\"]}", "line 1: an entry must be an object"},
        {head + "null]}", "line 1: an entry must be an object"},
        {head + "{\"type\": \"record\"}, true]}", "line 1: an entry must be an object"},
        {head + "false]}", "line 1: an entry must be an object"},
        {head + "5]}", "line 1: an entry must be an object"},
        {head + "[]]}", "line 1: an entry must be an object"},
        {head + "{\"type\": \"folder\", \"children\": [\nnull]}]}", "line 2: an entry must be an object"},
        {head + "{\"type\": \"folder\", \"children\": [true]}]}", "line 1: an entry must be an object"},
        {"null", "line 1: the document is not a Pardolin export"},
        {head + "]", "line 1: the text ends inside the document"},
    };
    for (const Case& c : cases) {
        TEntryTree tree;
        try {
            ImportJson(c.text, tree);
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const ECliError& e) {
            EXPECT_EQ(e.Code, 1);
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

TEST_F(CliFormats, DeepTreesConvertWithoutRecursion)
{
    TEntryTree tree;
    TOxMTreeItem* node = nullptr;
    // A call per level would need 100000 nested frames, enough to exhaust a usual stack.
    for (int i = 0; i < 100000; ++i)
        node = tree.AddEntry(node, Folder("f"));
    const auto json = ExportJson(tree);
    TEntryTree back;
    ImportJson(json, back);
    EXPECT_EQ(Stream(back), Stream(tree));
    // Folders give no rows of their own, so this is the header alone, however deep the walk.
    EXPECT_FALSE(ExportCsv(tree).empty());
    EXPECT_FALSE(ListTree(tree).empty());
}

TEST_F(CliFormats, CsvExportUsesKeePassXcColumnsAndGroupPaths)
{
    TEntryTree tree;
    // A slash separates groups in a path, so the one in the name is exported as an underscore;
    // otherwise Mail would read as a folder inside Web.
    TOxMTreeItem* web = tree.AddEntry(nullptr, Folder("Web/Mail"));
    TOxMTreeItem* sub = tree.AddEntry(web, Folder("Sub"));
    tree.AddEntry(sub, Record("Mail \"x\"", "https://m", "bob", "12-34", "p,w", "line 1\r\nline 2"));
    tree.AddEntry(nullptr, Record("Top", "", "", "", "", ""));
    // Without info, the account line is the whole of the notes, with no line break before it.
    tree.AddEntry(nullptr, Record("Only account", "", "", "9", "", ""));
    tree.AddEntry(nullptr, Folder("Empty"));
    EXPECT_EQ(ExportCsv(tree), "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n"
                               "\"Root/Web_Mail/Sub\",\"Mail \"\"x\"\"\",\"bob\",\"p,w\",\"https://m\","
                               "\"line 1\r\nline 2\r\nAccount number: 12-34\"\r\n"
                               "\"Root\",\"Top\",\"\",\"\",\"\",\"\"\r\n"
                               "\"Root\",\"Only account\",\"\",\"\",\"\",\"Account number: 9\"\r\n");
}

// The group goes back up as each folder ends: a sibling after a deeper folder, and a record
// whose children are in a group named after it.
TEST_F(CliFormats, CsvGroupPathsFollowTheNestingUpAndDown)
{
    TEntryTree tree;
    TOxMTreeItem* a = tree.AddEntry(nullptr, Folder("A/1"));
    TOxMTreeItem* b = tree.AddEntry(a, Folder("B"));
    TOxMTreeItem* c = tree.AddEntry(b, Folder("C/\xE9/"));
    tree.AddEntry(c, Record("deep", "", "", "", "", ""));
    // Coming after C's own record, this one must lose the last part of the group again:
    // Root/A_1/B.
    tree.AddEntry(b, Record("after C", "", "", "", "", ""));
    tree.AddEntry(a, Folder("Empty"));
    TOxMTreeItem* r = tree.AddEntry(a, Record("r", "", "", "", "", ""));
    tree.AddEntry(r, Record("kid", "", "", "", "", ""));
    tree.AddEntry(a, Record("after r", "", "", "", "", ""));
    TOxMTreeItem* d = tree.AddEntry(nullptr, Folder("D \"x\""));
    tree.AddEntry(d, Record("d", "", "", "", "", ""));
    tree.AddEntry(nullptr, Record("top", "", "", "", "", ""));
    std::string expected = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n";
    // Rows follow the tree from top to bottom, children straight after their parent; the folder
    // Empty has none.
    for (const char* row : {"\"Root/A_1/B/C_\xC3\xA9_\",\"deep\"", "\"Root/A_1/B\",\"after C\"",
                            "\"Root/A_1\",\"r\"", "\"Root/A_1/r\",\"kid\"", "\"Root/A_1\",\"after r\"",
                            "\"Root/D \"\"x\"\"\",\"d\"", "\"Root\",\"top\""})
        expected += std::string(row) + ",\"\",\"\",\"\",\"\"\r\n";
    const SecretString csv = ExportCsv(tree);
    EXPECT_EQ(std::string_view(csv), expected);
}

// Every row carries its whole group, but each folder's name is converted once: the work of a
// row does not grow with its depth. That shows in the allocations: about one an entry here,
// where converting every ancestor's name again (each too long to stay inside its string) takes
// one a level in every row.
TEST_F(CliFormats, CsvExportOfADeepChainConvertsEachNameOnce)
{
    constexpr int Levels = 1000;
    TEntryTree tree;
    std::string expected = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n";
    std::string group = "Root";
    TOxMTreeItem* top = nullptr;
    TOxMTreeItem* node = nullptr;
    for (int i = 0; i < Levels; ++i) {
        // Starting at 100000 keeps every number six digits long.
        const std::string number = std::to_string(100000 + i);
        node = tree.AddEntry(node, Folder("folder/level-" + number));
        if (top == nullptr)
            top = node;
        tree.AddEntry(node, Record("r" + number, "", "", "", "p", ""));
        group += "/folder_level-" + number;
        expected += "\"" + group + "\",\"r" + number + "\",\"\",\"p\",\"\",\"\"\r\n";
    }
    // One step from level 1000 back to level 1: the whole path but its first folder has to be
    // dropped.
    tree.AddEntry(top, Record("back at the top", "", "", "", "", ""));
    expected += "\"Root/folder_level-100000\",\"back at the top\",\"\",\"\",\"\",\"\"\r\n";
    SecretString csv;
    {
        // 2001 entries allow 20010 allocations. Converting every ancestor again in each row would
        // need 1 + 2 + ... + 1000 = 500500 and hit the limit. The expected text is built
        // beforehand, so it does not use up the allowance.
        const TFailingAllocation failing(10 * tree.Count());
        try {
            // Running out throws std::bad_alloc, which is swallowed here because Failed() reports
            // it below.
            csv = ExportCsv(tree);
        } catch (const std::bad_alloc&) {
        }
        EXPECT_FALSE(failing.Failed()) << "more than ten allocations an entry";
    }
    // std::mismatch below takes no end for the second range, so it would read past a shorter text.
    // Comparing by position also avoids printing about 10 MB when the two differ.
    ASSERT_EQ(csv.size(), expected.size());
    const auto differ = std::mismatch(csv.begin(), csv.end(), expected.begin());
    EXPECT_TRUE(differ.first == csv.end()) << "the first difference at byte " << (differ.first - csv.begin());
}

// The Notes line ends at a line break: an account number with one does not come back.
TEST_F(CliFormats, CsvCountsTheAccountNumbersItCannotCarryBack)
{
    TEntryTree tree;
    EXPECT_EQ(AccountsWithLineBreaks(tree), 0u);
    TOxMTreeItem* f = tree.AddEntry(nullptr, Folder("F\r\n"));
    TOxMTreeItem* r = tree.AddEntry(f, Record("a", "", "", "1\n2", "", ""));
    tree.AddEntry(r, Record("child of a record", "", "", "3\r", "", ""));
    // Line breaks in fields other than the account do not count, and neither does the one in the
    // folder's name above.
    tree.AddEntry(f, Record("b", "u\n", "n\r", "45", "p\r\n", "i\r\nj"));
    tree.AddEntry(nullptr, Record("c", "", "", "\r\n", "", ""));
    tree.AddEntry(nullptr, Record("d", "", "", "", "", ""));
    // Those of a, its child and c: LF, CR and the pair each count, and once for an account.
    EXPECT_EQ(AccountsWithLineBreaks(tree), 3u);
}

TEST_F(CliFormats, CsvImportReadsAKeePassXcExport)
{
    // As KeePassXC writes it: more columns, LF line ends, multi-line notes, a BOM.
    const std::string csv =
        "\xEF\xBB\xBF\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\","
        "\"Icon\",\"Last Modified\",\"Created\"\n"
        "\"Root/Internet\",\"Mail\",\"bob\",\"p\"\"w\",\"https://m\",\"a\nb\nAccount number: 42\","
        "\"\",\"0\",\"2024-01-01T00:00:00Z\",\"2024-01-01T00:00:00Z\"\n"
        "\"Root/Internet/News\",\"Paper\",\"\",\"\",\"\",\"\",\"\",\"0\",\"\",\"\"\n"
        "\"Root/Internet\",\"Shop\",\"al\",\"\",\"\",\"Account number: 7\",\"\",\"0\",\"\",\"\"\n"
        "\"Root\",\"Loose\",\"\",\"\",\"\",\"Caf\xC3\xA9\",\"\",\"0\",\"\",\"\"\n";
    TEntryTree tree;
    ImportCsv(csv, tree);
    // The leading Root is dropped and the other parts become folders. Shop names Internet again
    // after News and joins the existing folder. The masks appear for empty passwords too, so the
    // list does not tell which are missing.
    EXPECT_EQ(ListTree(tree), "Internet/\n"
                              "  Mail | https://m | bob | ****** | ****** | a b\n"
                              "  News/\n"
                              "    Paper |  |  | ****** | ****** | \n"
                              "  Shop |  | al | ****** | ****** | \n"
                              "Loose |  |  | ****** | ****** | Caf\xC3\xA9\n");
    auto* internet = static_cast<TOxMTreeItem*>(tree.Root()->List.Get(0));
    const TEntryRec& mail = *TEntryTree::Entry(static_cast<TOxMTreeItem*>(internet->List.Get(0)));
    EXPECT_EQ(mail.Password, "p\"w");
    // The bare LF becomes CR LF, and the account line with the break before it has moved to
    // Account.
    EXPECT_EQ(mail.Info, "a\r\nb");
    EXPECT_EQ(mail.Account, "42");
    EXPECT_EQ(TEntryTree::Entry(static_cast<TOxMTreeItem*>(internet->List.Get(2)))->Account, "7");
    EXPECT_EQ(TEntryTree::Entry(static_cast<TOxMTreeItem*>(tree.Root()->List.Get(1)))->Info, "Caf\xE9");
}

TEST_F(CliFormats, CsvRoundTripKeepsEveryRecord)
{
    TEntryTree tree;
    // An empty folder is absent here, since the export gives it no row to come back from.
    TOxMTreeItem* f = tree.AddEntry(nullptr, Folder("F"));
    // This info ends in a line break of its own; only the one that joins the account line may be
    // removed.
    tree.AddEntry(f, Record("a", "u", "n", "acc", "p", "info\r\n"));
    tree.AddEntry(f, Record("b", "", "", "", "", "Account number: looks like one\r\nbut is not last"));
    tree.AddEntry(nullptr, Record("c", "", "", "", "\xE9\x80", ""));
    // A last line that reads like the account's own, in a record without an account.
    tree.AddEntry(nullptr, Record("d", "", "", "", "", "Account number: 5"));
    tree.AddEntry(nullptr, Record("e", "", "", "", "", "first\r\nAccount number: 6"));
    const auto csv = ExportCsv(tree);
    TEntryTree back;
    ImportCsv(csv, back);
    EXPECT_EQ(Stream(back), Stream(tree));
}

TEST_F(CliFormats, CsvImportErrors)
{
    const std::string header = "\"Group\",\"Title\",\"Password\"\n";
    struct Case
    {
        const char* why;
        std::string text;
        const char* line;
    };
    const Case cases[] = {
        {"empty", "", "line 1:"},
        {"no title column", "\"Group\",\"Name\"\n", "line 1:"},
        {"unclosed quote", header + "\"Root\",\"a\",\"SECRET\n", "line 2:"},
        {"text after a quote", header + "\"Root\",\"a\"x,\"SECRET\"\n", "line 2:"},
        {"not encodable", header + "\"Root\",\"a\"\n\"Root\",\"b\",\"SECRET\xE2\x98\x83\"\n", "line 3:"},
    };
    for (const Case& c : cases) {
        TEntryTree tree;
        try {
            ImportCsv(c.text, tree);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const ECliError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << c.why << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos) << c.why;
        }
    }
}

TEST_F(CliFormats, CodePageDecidesTheConversion)
{
    TEntryTree tree;
    // The tree holds the byte 0x80, not a character, so the same entry exports differently once
    // the page changes.
    tree.AddEntry(nullptr, Record("\x80", "", "", "", "", ""));
    EXPECT_NE(ExportJson(tree).find("\"\xE2\x82\xAC\""), std::string::npos); // windows-1252: the euro sign
    ASSERT_TRUE(SetAnsiCodePage("ISO-8859-1"));
    EXPECT_NE(ExportJson(tree).find("\"\xC2\x80\""), std::string::npos); // U+0080
    TEntryTree back;
    // The euro sign has no byte in ISO-8859-1.
    EXPECT_THROW(
        ImportJson(R"({"format": "pardolin", "version": 1, "entries": [{"type": "record", "name": "€"}]})",
                   back),
        ECliError);
}

TEST_F(CliFormats, ListHidesSecretsAndControlCharacters)
{
    TEntryTree tree;
    // Printed raw, this name would clear a terminal's screen; its escape character is listed as a
    // question mark.
    TOxMTreeItem* f = tree.AddEntry(nullptr, Folder("Evil\x1B[2J"));
    tree.AddEntry(f, Record("Site", "url", "user", "ACCOUNT", "PASSWORD", "one\r\ntwo\nthree\x07"));
    // Each line break, CR LF or LF, becomes one space, keeping an entry on one line.
    EXPECT_EQ(ListTree(tree), "Evil?[2J/\n  Site | url | user | ****** | ****** | one two three?\n");
}

} // namespace
