/*
 * Writes an entry tree as JSON and rebuilds entries from such a text. On import TJsonParser checks
 * the syntax and sends events in the order of the text, while TImportBuilder turns them into nodes
 * and checks what they mean. Export, parser and builder keep their nesting in vectors, so a deep
 * document does not use up the call stack. The builder reports its errors through the parser,
 * which knows the line. Nodes join the tree as their objects open, so an import that fails leaves
 * those made so far.
 */
#include "cli/CliJson.h"

#include "cli/CliText.h"
#include "platform/core/Wipe.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const TOxMTreeItem* ChildOf(const TOxMTreeItem* Item, std::int32_t Index)
{
    return static_cast<const TOxMTreeItem*>(Item->List.Get(Index));
}

// The escapes are chosen byte by byte after the conversion to UTF-8: in a character of several
// bytes each is 0x80 or more, so none is taken for a quote, backslash or control character.
void AppendJsonString(SecretString& Out, const AnsiString& Text)
{
    static const char hex[] = "0123456789abcdef";
    const SecretString utf8 = AnsiToUtf8(Text);
    Out += '"';
    for (const char ch : utf8) {
        // char may be signed; without the cast such bytes would be negative and fall under the
        // test for control characters.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (c < 0x20) {
                Out += "\\u00";
                Out += hex[c >> 4];
                Out += hex[c & 15];
            } else {
                Out += ch;
            }
        }
    }
    Out += '"';
}

// Starts with the comma, so it can only follow another key; AppendEntryHead writes "type" first
// for that.
void AppendField(SecretString& Out, const char* Name, const AnsiString& Value)
{
    Out += ", \"";
    Out += Name;
    Out += "\": ";
    AppendJsonString(Out, Value);
}

// Leaves the object open: ExportJson adds the children or the closing brace.
void AppendEntryHead(SecretString& Out, const TEntryRec& E)
{
    Out += E.IsFolder ? "{\"type\": \"folder\"" : "{\"type\": \"record\"";
    // A folder byte of 1 goes unwritten because FinishEntry puts 1 where "flag" is absent.
    if (E.IsFolder && E.StoredFolderByte() != 1)
        Out += (", \"flag\": " + std::to_string(E.StoredFolderByte())).c_str();
    AppendField(Out, "name", E.SiteName);
    if (E.IsFolder)
        return;
    AppendField(Out, "url", E.URL);
    AppendField(Out, "username", E.UserName);
    AppendField(Out, "account", E.Account);
    AppendField(Out, "password", E.Password);
    AppendField(Out, "info", E.Info);
}

// Events of a JSON text, in order; the parser keeps its own nesting on the heap.
class TJsonHandler
{
public:
    virtual ~TJsonHandler() = default;
    virtual void StartObject() = 0;
    virtual void EndObject() = 0;
    virtual void StartArray() = 0;
    virtual void EndArray() = 0;
    // Name, like the Value of String, is a buffer the parser fills again for the next text: a
    // handler must copy what it keeps.
    virtual void Key(const SecretString& Name) = 0;
    virtual void String(const SecretString& Value) = 0;
    virtual void Number(const std::string& Lexeme) = 0;
    virtual void Literal() = 0; // true, false or null
};

// Checks the syntax and reports each part to the handler as it is read, so the handler has acted
// on the start of a text whose end may still fail. It only views the text, which must outlive it.
class TJsonParser
{
public:
    // A byte-order mark (as Windows Notepad starts UTF-8 with) is no part of the text.
    TJsonParser(std::string_view Text, TJsonHandler& Handler) : FText(Text), FHandler(Handler)
    {
        if (FText.substr(0, 3) == "\xEF\xBB\xBF")
            FPos = 3;
    }

    int Line() const { return FLine; }

    // Also serves the handler's errors. A quoted text cannot hold a raw line break, so during an
    // event the line is still that of the value reported.
    [[noreturn]] void Fail(const std::string& Reason) const
    {
        throw ECliError("line " + std::to_string(FLine) + ": " + Reason, 1);
    }

    void Parse()
    {
        // What may come next. Key and Value, which follow a comma, allow no closing bracket, so a
        // trailing comma fails; KeyOrEnd and ValueOrEnd follow an opening bracket and allow an
        // empty container.
        enum class Expect { Value, ValueOrEnd, Key, KeyOrEnd, Colon, CommaOrEnd };
        std::vector<char> open;
        Expect expect = Expect::Value;
        SecretString text;
        SkipSpace();
        if (FPos == FText.size()) // white space only is as empty as no text at all
            throw ECliError("line 1: the file is empty: a document was expected", 1);
        for (;;) {
            SkipSpace();
            // The outermost value is complete. This must come before the test for the end of the
            // text, which would refuse a finished document, and it ensures that open is not empty
            // where CommaOrEnd looks at its back.
            if (open.empty() && expect == Expect::CommaOrEnd) {
                if (FPos != FText.size())
                    Fail("text after the end of the document");
                return;
            }
            if (FPos == FText.size())
                Fail("the text ends inside the document");
            const char c = FText[FPos];
            switch (expect) {
            case Expect::KeyOrEnd:
                if (c == '}') {
                    ++FPos;
                    open.pop_back();
                    FHandler.EndObject();
                    expect = Expect::CommaOrEnd;
                    break;
                }
                [[fallthrough]];
            case Expect::Key:
                if (c != '"')
                    Fail("a key in double quotes was expected");
                ParseString(text);
                FHandler.Key(text);
                expect = Expect::Colon;
                break;
            case Expect::Colon:
                if (c != ':')
                    Fail("\":\" was expected after a key");
                ++FPos;
                expect = Expect::Value;
                break;
            case Expect::ValueOrEnd:
                if (c == ']') {
                    ++FPos;
                    open.pop_back();
                    FHandler.EndArray();
                    expect = Expect::CommaOrEnd;
                    break;
                }
                [[fallthrough]];
            case Expect::Value:
                expect = Expect::CommaOrEnd;
                if (c == '{') {
                    ++FPos;
                    open.push_back('{');
                    FHandler.StartObject();
                    expect = Expect::KeyOrEnd;
                } else if (c == '[') {
                    ++FPos;
                    open.push_back('[');
                    FHandler.StartArray();
                    expect = Expect::ValueOrEnd;
                } else if (c == '"') {
                    ParseString(text);
                    FHandler.String(text);
                } else if (c == '-' || (c >= '0' && c <= '9')) {
                    FHandler.Number(ParseNumber());
                } else if (Match("true") || Match("false") || Match("null")) {
                    FHandler.Literal();
                } else {
                    Fail("a value was expected");
                }
                break;
            case Expect::CommaOrEnd:
                if (c == ',') {
                    ++FPos;
                    expect = open.back() == '{' ? Expect::Key : Expect::Value;
                } else if (c == (open.back() == '{' ? '}' : ']')) {
                    ++FPos;
                    const bool object = open.back() == '{';
                    open.pop_back();
                    if (object)
                        FHandler.EndObject();
                    else
                        FHandler.EndArray();
                } else {
                    Fail(open.back() == '{' ? "\",\" or \"}\" was expected" : "\",\" or \"]\" was expected");
                }
                break;
            }
        }
    }

private:
    void SkipSpace()
    {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n')
                ++FLine;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++FPos;
        }
    }

    // Moves on only when the whole word is there, so several words can be tried in turn; one cut
    // off by the end of the text does not match.
    bool Match(const char* Word)
    {
        const std::string_view word(Word);
        if (FText.substr(FPos, word.size()) != word)
            return false;
        FPos += word.size();
        return true;
    }

    // Six bits go into each byte after the first: 0x20AC gives 0xE2 (0x20AC >> 12 is 2), 0x82 and
    // 0xAC. ParseString has already refused zero and lone surrogates, and its largest code,
    // 0x10FFFF, fits the four-byte form.
    static void AppendUtf8(SecretString& Out, std::uint32_t Code)
    {
        if (Code < 0x80) {
            Out += char(Code);
        } else if (Code < 0x800) {
            Out += char(0xC0 | Code >> 6);
            Out += char(0x80 | (Code & 0x3F));
        } else if (Code < 0x10000) {
            Out += char(0xE0 | Code >> 12);
            Out += char(0x80 | (Code >> 6 & 0x3F));
            Out += char(0x80 | (Code & 0x3F));
        } else {
            Out += char(0xF0 | Code >> 18);
            Out += char(0x80 | (Code >> 12 & 0x3F));
            Out += char(0x80 | (Code >> 6 & 0x3F));
            Out += char(0x80 | (Code & 0x3F));
        }
    }

    std::uint32_t Hex4()
    {
        if (FText.size() - FPos < 4)
            Fail("a \\u escape needs four hexadecimal digits");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = FText[FPos++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= std::uint32_t(c - 'A' + 10);
            else
                Fail("a \\u escape needs four hexadecimal digits");
        }
        return value;
    }

    // Called with FPos on the opening quote; returns with it behind the closing one. Bytes outside
    // escapes are copied unchanged, which is right because ImportJson has checked the whole text
    // as UTF-8.
    void ParseString(SecretString& Out)
    {
        Out.clear();
        ++FPos; // the opening quote
        for (;;) {
            if (FPos == FText.size())
                Fail("a text ends without its closing quote");
            const char c = FText[FPos++];
            if (c == '"')
                return;
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("a text holds an unescaped control character");
            if (c != '\\') {
                Out += c;
                continue;
            }
            if (FPos == FText.size())
                Fail("a text ends without its closing quote");
            const char e = FText[FPos++];
            switch (e) {
            case '"':
                Out += '"';
                break;
            case '\\':
                Out += '\\';
                break;
            case '/':
                Out += '/';
                break;
            case 'b':
                Out += '\b';
                break;
            case 'f':
                Out += '\f';
                break;
            case 'n':
                Out += '\n';
                break;
            case 'r':
                Out += '\r';
                break;
            case 't':
                Out += '\t';
                break;
            case 'u': {
                std::uint32_t code = Hex4();
                // Characters above 0xFFFF come as two escapes, a high and a low half. A low half
                // here has no high one before it.
                if (code >= 0xDC00 && code <= 0xDFFF)
                    Fail("a \\u escape holds half a character");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (!Match("\\u"))
                        Fail("a \\u escape holds half a character");
                    const std::uint32_t low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        Fail("a \\u escape holds half a character");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                if (code == 0)
                    Fail("a text holds a zero character, which a document cannot store");
                AppendUtf8(Out, code);
                break;
            }
            default:
                Fail("a text holds an unknown escape");
            }
        }
    }

    // Accepts JSON's number form and returns the characters themselves, leaving it to the handler
    // to judge the value. The caller has seen a "-" or a digit at FPos.
    std::string ParseNumber()
    {
        const std::size_t start = FPos;
        auto digits = [&] {
            const std::size_t from = FPos;
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
                ++FPos;
            return FPos > from;
        };
        if (FText[FPos] == '-')
            ++FPos;
        // A leading zero stands alone: in "01" the 1 is left over and fails where a comma or
        // bracket is due.
        if (FPos < FText.size() && FText[FPos] == '0')
            ++FPos;
        else if (!digits())
            Fail("a malformed number");
        if (FPos < FText.size() && FText[FPos] == '.') {
            ++FPos;
            if (!digits())
                Fail("a malformed number");
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
                ++FPos;
            if (!digits())
                Fail("a malformed number");
        }
        return std::string(FText.substr(start, FPos - start));
    }

    std::string_view FText;
    TJsonHandler& FHandler;
    std::size_t FPos = 0;
    int FLine = 1;
};

// Builds the entries as the events arrive: each entry's node is linked when its
// object opens, so children keep their order whatever the order of the keys.
class TImportBuilder : public TJsonHandler
{
public:
    explicit TImportBuilder(TEntryTree& Tree) : FTree(Tree) {}

    // Parser and builder need each other, so the builder gets its parser after both exist. It must
    // be set before parsing, since Fail goes through it for the line.
    void SetParser(const TJsonParser* Parser) { FParser = Parser; }

    void StartObject() override
    {
        if (Skipping())
            return;
        if (FFrames.empty()) {
            FFrames.emplace_back(Kind::Top);
            return;
        }
        Frame& top = FFrames.back();
        if (top.kind == Kind::Entries) {
            // The entry starts blank and is filled key by key. For the outermost list top.node is
            // null, which puts the entry at the top level.
            TOxMTreeItem* node = FTree.AddEntry(top.node, std::make_unique<TEntryRec>());
            FFrames.emplace_back(Kind::Entry, node);
            return;
        }
        ValueOfKey("an object", true);
    }

    void EndObject() override
    {
        if (Unskip())
            return;
        Frame frame = FFrames.back();
        FFrames.pop_back();
        if (frame.kind == Kind::Entry)
            FinishEntry(frame);
        else
            FinishTop(frame);
    }

    void StartArray() override
    {
        if (Skipping())
            return;
        if (FFrames.empty())
            Fail("the document is not a Pardolin export");
        Frame& top = FFrames.back();
        if (top.kind == Kind::Entries)
            Fail("an entry must be an object");
        if (top.kind == Kind::Top && top.key == "entries") {
            top.seenEntries = true;
            FFrames.emplace_back(Kind::Entries);
            return;
        }
        if (top.kind == Kind::Entry && top.key == "children") {
            // A repeated "children" adds to the same node rather than replacing the earlier ones.
            top.seenChildren = true;
            // Copied out because adding a frame may move the vector that top refers into.
            TOxMTreeItem* parent = top.node;
            FFrames.emplace_back(Kind::Entries, parent);
            return;
        }
        ValueOfKey("a list", true);
    }

    void EndArray() override
    {
        if (Unskip())
            return;
        FFrames.pop_back();
    }

    // Keys inside a skipped value are dropped, so the frame keeps the key the skipped value
    // belongs to.
    void Key(const SecretString& Name) override
    {
        if (FSkip == 0)
            FFrames.back().key.assign(Name.data(), Name.size());
    }

    void String(const SecretString& Value) override
    {
        if (FSkip > 0)
            return;
        if (FFrames.empty())
            Fail("the document is not a Pardolin export");
        Frame& top = FFrames.back();
        if (top.kind == Kind::Entries)
            Fail("an entry must be an object");
        if (top.kind == Kind::Top) {
            if (top.key == "format") {
                top.format.assign(Value.data(), Value.size());
                return;
            }
            return ValueOfKey("a text");
        }
        TEntryRec& e = *TEntryTree::Entry(top.node);
        if (top.key == "type") {
            if (Value != "folder" && Value != "record")
                Fail("\"type\" must be \"folder\" or \"record\"");
            // Only noted here: which fields and "flag" are allowed is judged at the object's end,
            // as "type" may come after them.
            top.type.assign(Value.data(), Value.size());
            return;
        }
        AnsiString* field = top.key == "name"       ? &e.SiteName
                            : top.key == "url"      ? &e.URL
                            : top.key == "username" ? &e.UserName
                            : top.key == "account"  ? &e.Account
                            : top.key == "password" ? &e.Password
                            : top.key == "info"     ? &e.Info
                                                    : nullptr;
        if (field == nullptr)
            return ValueOfKey("a text");
        auto text = Utf8ToAnsi(std::string_view(Value.data(), Value.size()));
        if (!text)
            Fail("the \"" + top.key + "\" text holds characters that the code page " +
                 AnsiCodePage().toStdString() + " cannot store");
        *field = std::move(*text);
        // A name is common to folders and records. The other texts count only when not empty, so a
        // folder with "url": "" is accepted.
        if (top.key != "name")
            top.recordField = top.recordField || !field->empty();
    }

    void Number(const std::string& Lexeme) override
    {
        if (FSkip > 0)
            return;
        if (FFrames.empty())
            Fail("the document is not a Pardolin export");
        Frame& top = FFrames.back();
        if (top.kind == Kind::Entries)
            Fail("an entry must be an object");
        const bool isVersion = top.kind == Kind::Top && top.key == "version";
        const bool isFlag = top.kind == Kind::Entry && top.key == "flag";
        if (!isVersion && !isFlag)
            return ValueOfKey("a number");
        // The -1 for a number that is no small integer is out of range for both keys.
        const int value = SmallInteger(Lexeme);
        if (isVersion) {
            if (value != 1)
                Fail("version " + Lexeme + " of the export format is not supported");
            top.seenVersion = true;
        } else {
            if (value < 1 || value > 255)
                Fail("\"flag\" must be a whole number from 1 to 255");
            top.flag = value;
        }
    }

    void Literal() override
    {
        if (FSkip > 0)
            return;
        if (FFrames.empty())
            Fail("the document is not a Pardolin export");
        if (FFrames.back().kind == Kind::Entries)
            Fail("an entry must be an object");
        // No known key takes a literal, so null does not mean an absent value: "url": null fails.
        ValueOfKey("true, false or null");
    }

private:
    enum class Kind { Top, Entries, Entry };
    // What is known of one open container outside a skipped value; FFrames holds them with the
    // innermost last.
    struct Frame
    {
        explicit Frame(Kind K, TOxMTreeItem* Node = nullptr) : kind(K), node(Node) {}
        Kind kind;
        // An Entry's own node, or for Entries the node its entries go under; null for Top and the
        // outermost list.
        TOxMTreeItem* node;
        std::string key;
        std::string format;
        std::string type;
        // 0 means that no "flag" was given, as valid ones start at 1.
        int flag = 0;
        bool seenVersion = false;
        bool seenEntries = false;
        bool seenChildren = false;
        bool recordField = false;
    };

    [[noreturn]] void Fail(const std::string& Reason) const { FParser->Fail(Reason); }

    // For the events that open a container: within a skipped value it adds a level and tells the
    // caller to do nothing more.
    bool Skipping()
    {
        if (FSkip == 0)
            return false;
        ++FSkip;
        return true;
    }

    // The counterpart for closing events. For an unknown key with {"a": [1]}, FSkip goes 1, 2, 1,
    // 0, and the next event counts again.
    bool Unskip()
    {
        if (FSkip == 0)
            return false;
        --FSkip;
        return true;
    }

    // A value under a key: the known keys must have their own kind of value; the
    // value of any other key is passed over (a container as a whole).
    void ValueOfKey(const char* What, bool Container = false)
    {
        const Frame& top = FFrames.back();
        // A key handled in the events above must be listed here too, or a value of the wrong kind
        // would be passed over instead of refused.
        static const char* const topKeys[] = {"format", "version", "entries"};
        static const char* const entryKeys[] = {"type",     "name", "url",  "username", "account",
                                                "password", "info", "flag", "children"};
        bool known = false;
        if (top.kind == Kind::Top) {
            for (const char* k : topKeys)
                known = known || top.key == k;
        } else {
            for (const char* k : entryKeys)
                known = known || top.key == k;
        }
        if (known)
            Fail("\"" + top.key + "\" cannot be " + What);
        if (Container)
            FSkip = 1;
    }

    int SmallInteger(const std::string& Lexeme) const
    {
        // At most six characters keep std::stoi from overflowing. "1.0" and "1e0" give -1 even
        // though their value is whole.
        if (Lexeme.find_first_of(".eE") != std::string::npos || Lexeme.size() > 6)
            return -1;
        return std::stoi(Lexeme);
    }

    // Runs when the entry's object closes, its children included, since only then are all its keys
    // known.
    void FinishEntry(const Frame& F)
    {
        TEntryRec& e = *TEntryTree::Entry(F.node);
        if (F.type.empty())
            Fail("an entry has no \"type\"");
        e.IsFolder = F.type == "folder";
        if (e.IsFolder) {
            if (F.recordField)
                Fail("a folder holds the texts of a record");
            e.FolderByte = std::uint8_t(F.flag != 0 ? F.flag : 1);
        } else if (F.flag != 0) {
            Fail("a record cannot carry \"flag\"");
        }
    }

    // Runs at the last closing brace, when the entries are already in the tree, because the three
    // keys may come in any order.
    void FinishTop(const Frame& F)
    {
        if (F.format != "pardolin")
            Fail("the document is not a Pardolin export (\"format\" is not \"pardolin\")");
        if (!F.seenVersion)
            Fail("the document has no \"version\"");
        if (!F.seenEntries)
            Fail("the document has no \"entries\"");
    }

    TEntryTree& FTree;
    const TJsonParser* FParser = nullptr;
    std::vector<Frame> FFrames;
    // 0 while events are used; otherwise the number of open containers in the value being skipped,
    // its outermost included.
    std::size_t FSkip = 0;
};

} // namespace

SecretString ExportJson(const TEntryTree& Tree)
{
    // Deeper levels share the last indent, so the text stays linear in the tree's size.
    static constexpr std::size_t MaxIndentLevel = 40;
    auto indent = [](std::size_t Level) { return 2 * std::min(Level, MaxIndentLevel); };
    SecretString out = "{\n  \"format\": \"pardolin\",\n  \"version\": 1,\n  \"entries\": [";
    struct Frame
    {
        const TOxMTreeItem* item;
        std::int32_t next;
    };
    // The stack's size is the depth: with only the root on it, entries are indented by indent(2),
    // four spaces.
    std::vector<Frame> stack{{Tree.Root(), 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::size_t depth = stack.size();
        if (f.next < f.item->List.Count()) {
            out += f.next == 0 ? "\n" : ",\n";
            const TOxMTreeItem* child = ChildOf(f.item, f.next++);
            const TEntryRec& e = *TEntryTree::Entry(child);
            out.append(indent(depth + 1), ' ');
            AppendEntryHead(out, e);
            // A record gets "children" only if it has some; a folder gets the list even when
            // empty.
            if (!e.IsFolder && child->List.Count() == 0) {
                out += '}';
                continue;
            }
            out += ", \"children\": [";
            if (child->List.Count() == 0) {
                out += "]}";
                continue;
            }
            stack.push_back({child, 0});
        } else {
            // Only the root can get here without children, as other nodes are pushed only when
            // they have some; an empty tree so ends in "[]".
            const bool any = f.item->List.Count() > 0;
            stack.pop_back();
            if (stack.empty()) {
                out += any ? "\n  ]\n}\n" : "]\n}\n";
            } else {
                out += '\n';
                // depth still counts the frame just removed, so the bracket lines up with the line
                // that opened the entry: 2 for a top-level one, four spaces both times.
                out.append(indent(depth), ' ');
                out += "]}";
            }
        }
    }
    return out;
}

void ImportJson(std::string_view Text, TEntryTree& Tree)
{
    if (!IsValidUtf8(Text))
        throw ECliError("the text is not valid UTF-8", 1);
    TImportBuilder builder(Tree);
    TJsonParser parser(Text, builder);
    builder.SetParser(&parser);
    parser.Parse();
}
