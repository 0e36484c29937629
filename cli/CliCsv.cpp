/*
 * Turns an entry tree into CSV text and CSV text back into entries. Export walks the tree with its
 * own stack and writes a row per record, with the path of the nodes above it as the group. Import
 * maps the header row to the known columns, then takes one row at a time from TCsvReader, makes
 * the folders its group names and adds the record. The account number travels as the last line of
 * Notes, so both directions must agree on its form. A row that fails leaves the entries of earlier
 * rows in the tree.
 */
#include "cli/CliCsv.h"

#include "cli/CliText.h"
#include "platform/core/Wipe.h"

#include <QString>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The order is fixed by position: export writes its fields in it and import asks for them by
// index, 0 for Group to 5 for Notes.
const char* const Columns[] = {"Group", "Title", "Username", "Password", "URL", "Notes"};
constexpr std::string_view AccountPrefix = "Account number: ";

const TOxMTreeItem* ChildOf(const TOxMTreeItem* Item, std::int32_t Index)
{
    return static_cast<const TOxMTreeItem*>(Item->List.Get(Index));
}

// Writes one quoted field, with the comma before it unless it is the row's first. Quotes inside
// are doubled: a"b goes out as "a""b".
void AppendField(SecretString& Out, std::string_view Utf8, bool First)
{
    if (!First)
        Out += ',';
    Out += '"';
    // A group repeats its folders' whole path on every row: the text between quotes goes at once.
    for (std::size_t quote = Utf8.find('"'); quote != std::string_view::npos; quote = Utf8.find('"')) {
        Out.append(Utf8.substr(0, quote + 1));
        Out += '"';
        Utf8.remove_prefix(quote + 1);
    }
    Out.append(Utf8);
    Out += '"';
}

// A folder's part of its records' group "Root/<folder>/<subfolder>": a "/" inside a name
// would split it, so it becomes "_".
void AppendGroupName(SecretString& Path, const AnsiString& Name)
{
    // The loop starts one past the separator just added, so that one and the path before it stay:
    // "Root" and the name "a/b" give "Root/a_b".
    const std::size_t start = Path.size();
    Path += '/';
    Path += AnsiToUtf8(Name);
    for (std::size_t i = start + 1; i < Path.size(); ++i)
        if (Path[i] == '/')
            Path[i] = '_';
}

// Reads rows from a text it only views, so the text must outlive it. CR LF, LF and a lone CR each
// end a row.
class TCsvReader
{
public:
    explicit TCsvReader(std::string_view Text) : FText(Text)
    {
        // Left in, the byte-order mark would become part of the first header name, or make a
        // quoted one fail as a quote inside an unquoted field.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF")
            FPos = 3;
    }

    int Line() const { return FRowLine; }

    [[noreturn]] void Fail(const std::string& Reason) const
    {
        // FRowLine is where the row starts, so an error after a field of several lines still names
        // the row's first line.
        throw ECliError("line " + std::to_string(FRowLine) + ": " + Reason, 1);
    }

    // The next row's fields; false at the end of the text.
    bool Row(std::vector<SecretString>& Fields)
    {
        Fields.clear();
        if (FPos >= FText.size())
            return false;
        FRowLine = FLine;
        SecretString field;
        for (;;) {
            if (FPos < FText.size() && FText[FPos] == '"') {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size())
                        Fail("a quoted field has no closing quote");
                    const char c = FText[FPos++];
                    if (c == '"') {
                        if (FPos < FText.size() && FText[FPos] == '"') {
                            field += '"';
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n')
                        ++FLine;
                    field += c;
                }
                if (FPos < FText.size() && FText[FPos] != ',' && FText[FPos] != '\r' && FText[FPos] != '\n')
                    Fail("text follows a quoted field's closing quote");
            } else {
                while (FPos < FText.size() && FText[FPos] != ',' && FText[FPos] != '\r' &&
                       FText[FPos] != '\n') {
                    if (FText[FPos] == '"')
                        Fail("a quote inside an unquoted field");
                    field += FText[FPos++];
                }
            }
            Fields.push_back(std::move(field));
            field.clear();
            // The end of the text closes the last row too. After a final comma it is reached only
            // once one more, empty field is stored: "a," gives two fields.
            if (FPos >= FText.size())
                return true;
            const char c = FText[FPos++];
            if (c == ',')
                continue;
            if (c == '\r' && FPos < FText.size() && FText[FPos] == '\n')
                ++FPos;
            ++FLine;
            return true;
        }
    }

private:
    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
    int FRowLine = 1;
};

// Gives the text in the document's code page; In serves only to put the row's line in the error,
// which names the column and not the value.
AnsiString Convert(const TCsvReader& In, std::string_view Utf8, const char* Column)
{
    // A stored text ends at its first zero byte when it is read back.
    if (Utf8.find('\0') != std::string_view::npos)
        In.Fail(std::string("the ") + Column +
                " field holds a zero character, which a document cannot store");
    auto text = Utf8ToAnsi(Utf8);
    if (!text)
        In.Fail(std::string("the ") + Column + " field holds characters that the code page " +
                AnsiCodePage().toStdString() + " cannot store");
    return std::move(*text);
}

// Line breaks of the window's multi-line texts are CR LF.
SecretString ToCrLf(std::string_view Text)
{
    SecretString out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Only an LF without a CR before it gains one: "a\nb" becomes "a\r\nb", while "a\r\nb"
        // stays as it is.
        if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r'))
            out += '\r';
        out += Text[i];
    }
    return out;
}

} // namespace

SecretString ExportCsv(const TEntryTree& Tree)
{
    SecretString out;
    for (std::size_t i = 0; i < std::size(Columns); ++i)
        AppendField(out, Columns[i], i == 0);
    out += "\r\n";
    // Pre-order, each node's children first to last, without recursion. group is the path of
    // the node on top of the stack, each name in it converted once however many records lie
    // below; a frame keeps the length to cut it back to when the node is done.
    struct TFrame
    {
        const TOxMTreeItem* item;
        std::int32_t next;
        // The length of group before this node's name was added: 4 for a folder directly below
        // "Root".
        std::size_t groupStart;
    };
    SecretString group = "Root";
    std::vector<TFrame> stack{{Tree.Root(), 0, group.size()}};
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.next == frame.item->List.Count()) {
            // Shortening the string would leave the name's bytes in its buffer, so they are wiped
            // first.
            SecureWipe(group.data() + frame.groupStart, group.size() - frame.groupStart);
            group.resize(frame.groupStart);
            stack.pop_back();
            continue;
        }
        const TOxMTreeItem* child = ChildOf(frame.item, frame.next++);
        const TEntryRec& e = *TEntryTree::Entry(child);
        if (!e.IsFolder) {
            SecretString notes = AnsiToUtf8(e.Info);
            // The import takes a last line that starts so for the account: an info whose own
            // last line does is followed by the account's line also when there is no account.
            const std::size_t lineStart = notes.find_last_of('\n');
            const bool readsAsAccount =
                notes.compare(lineStart == std::string::npos ? 0 : lineStart + 1, AccountPrefix.size(),
                              AccountPrefix) == 0;
            // With no account and the info "Account number: 5", Notes gets a second, empty account
            // line; the import removes that one and keeps the info whole.
            if (!e.Account.empty() || readsAsAccount) {
                if (!notes.empty())
                    notes += "\r\n";
                notes += AccountPrefix;
                notes += AnsiToUtf8(e.Account);
            }
            AppendField(out, group, true);
            const std::array<SecretString, 5> fields = {AnsiToUtf8(e.SiteName), AnsiToUtf8(e.UserName),
                                                        AnsiToUtf8(e.Password), AnsiToUtf8(e.URL),
                                                        std::move(notes)};
            for (const SecretString& field : fields)
                AppendField(out, field, false);
            out += "\r\n";
        }
        // A record may have children too: its name is part of their group.
        if (child->List.Count() > 0) {
            // The length is taken before the name is added. push_back may move the frames, so
            // frame must not be used after it.
            stack.push_back({child, 0, group.size()});
            AppendGroupName(group, e.SiteName);
        }
    }
    return out;
}

std::size_t AccountsWithLineBreaks(const TEntryTree& Tree)
{
    std::size_t count = 0;
    // A count does not depend on the order of the visit, so a plain stack of nodes is enough.
    std::vector<const TOxMTreeItem*> stack{Tree.Root()};
    while (!stack.empty()) {
        const TOxMTreeItem* item = stack.back();
        stack.pop_back();
        for (std::int32_t i = 0; i < item->List.Count(); ++i) {
            const TOxMTreeItem* child = ChildOf(item, i);
            const TEntryRec& e = *TEntryTree::Entry(child);
            if (!e.IsFolder && e.Account.find_first_of("\r\n") != AnsiString::npos)
                ++count;
            stack.push_back(child);
        }
    }
    return count;
}

void ImportCsv(std::string_view Text, TEntryTree& Tree)
{
    if (!IsValidUtf8(Text))
        throw ECliError("the text is not valid UTF-8", 1);
    TCsvReader in(Text);
    std::vector<SecretString> row;
    if (!in.Row(row))
        in.Fail("the file is empty: a header row was expected");
    // Where each known column stands in the file's rows, or -1: a header of Title,Group gives
    // column[0] = 1 and column[1] = 0. Of two equal headers the first counts.
    std::array<int, 6> column{};
    column.fill(-1);
    for (std::size_t i = 0; i < row.size(); ++i)
        for (std::size_t c = 0; c < std::size(Columns); ++c)
            if (row[i] == Columns[c] && column[c] < 0)
                column[c] = int(i);
    if (column[0] < 0 || column[1] < 0)
        in.Fail("the header row lacks the \"Group\" or the \"Title\" column");

    // Folders made by this import, by parent and name, so a group is made once.
    std::map<std::pair<TOxMTreeItem*, AnsiString>, TOxMTreeItem*> folders;
    // An absent column or a row too short for it reads as an empty text. The reference is good
    // only until the next row is read.
    auto field = [&](int c) -> const SecretString& {
        static const SecretString none;
        return column[std::size_t(c)] >= 0 && std::size_t(column[std::size_t(c)]) < row.size()
                   ? row[std::size_t(column[std::size_t(c)])]
                   : none;
    };
    while (in.Row(row)) {
        if (row.size() == 1 && row[0].empty())
            continue; // a blank line
        TOxMTreeItem* parent = nullptr;
        const SecretString& group = field(0);
        // The text before the first "/" is skipped unchecked. "Root/A/B" has start 4 and end 6 for
        // "A", then start 6 and no end for "B"; without a "/" the record goes to the top level.
        std::size_t start = group.find('/');
        while (start != std::string::npos) {
            const std::size_t end = group.find('/', start + 1);
            const SecretString name =
                group.substr(start + 1, end == std::string::npos ? end : end - start - 1);
            AnsiString folderName = Convert(in, name, "Group");
            // The parent is part of the key, so equal names in different folders stay apart.
            // Folders that Tree held before are not searched.
            auto found = folders.find({parent, folderName});
            if (found == folders.end()) {
                auto entry = std::make_unique<TEntryRec>();
                entry->IsFolder = true;
                entry->SiteName = folderName;
                TOxMTreeItem* node = Tree.AddEntry(parent, std::move(entry));
                found = folders.emplace(std::make_pair(parent, folderName), node).first;
            }
            parent = found->second;
            start = end;
        }

        auto entry = std::make_unique<TEntryRec>();
        entry->SiteName = Convert(in, field(1), "Title");
        entry->UserName = Convert(in, field(2), "Username");
        entry->Password = Convert(in, field(3), "Password");
        entry->URL = Convert(in, field(4), "URL");
        SecretString notes = field(5);
        // The account number comes back from the last line of Notes.
        const std::size_t lineStart = notes.find_last_of('\n');
        const std::size_t last = lineStart == std::string::npos ? 0 : lineStart + 1;
        if (notes.compare(last, AccountPrefix.size(), AccountPrefix) == 0) {
            SecretString account = notes.substr(last + AccountPrefix.size());
            if (!account.empty() && account.back() == '\r')
                account.pop_back();
            entry->Account = Convert(in, account, "Notes");
            // The line break before the account line goes with it, as the export added it:
            // "x\r\nAccount number: 7" has last = 3, and cut falls to 1, leaving "x".
            std::size_t cut = last;
            if (cut > 0 && notes[cut - 1] == '\n')
                --cut;
            if (cut > 0 && notes[cut - 1] == '\r')
                --cut;
            SecureWipe(notes.data() + cut, notes.size() - cut);
            notes.resize(cut);
        }
        entry->Info = Convert(in, ToCrLf(notes), "Notes");
        // Added only after every text was converted, so a refused row leaves no half-filled
        // record, though its folders may exist.
        Tree.AddEntry(parent, std::move(entry));
    }
}
