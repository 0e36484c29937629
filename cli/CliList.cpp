/*
 * Walks an entry tree depth first, without recursion, and writes a line for each entry below the
 * root. ListTree keeps a stack of items with the position of their next child, so parents come
 * before their children. The texts it shows pass through Printable, which wipes its working
 * copies.
 */
#include "cli/CliList.h"

#include "cli/CliText.h"
#include "platform/core/Wipe.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

SecretString Printable(const AnsiString& Text)
{
    QString text = AnsiToQString(Text);
    QString shown;
    // Each character adds at most one, so shown never reallocates, which would leave an unwiped
    // copy behind.
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // CR LF is one line break
        if (c == u'\r' || c == u'\n')
            shown += u' ';
        else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            shown += u'?';
        else
            shown += c;
    }
    QByteArray bytes = shown.toUtf8();
    SecretString result(bytes.constData(), std::size_t(bytes.size()));
    SecureWipe(bytes.data(), std::size_t(bytes.size()));
    SecureWipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
    SecureWipe(shown.data(), std::size_t(shown.size()) * sizeof(QChar));
    return result;
}

} // namespace

SecretString ListTree(const TEntryTree& Tree)
{
    constexpr std::size_t MaxIndentLevel = 100;
    SecretString out;
    std::vector<std::pair<const TOxMTreeItem*, std::int32_t>> stack{{Tree.Root(), 0}};
    while (!stack.empty()) {
        auto& [item, next] = stack.back();
        if (next == item->List.Count()) {
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const TOxMTreeItem*>(item->List.Get(next++));
        const TEntryRec& e = *TEntryTree::Entry(child);
        // The root has no line: its children are written at stack size 1 without indent, theirs at
        // size 2 with two spaces.
        out.append(2 * std::min(stack.size() - 1, MaxIndentLevel), ' ');
        if (e.IsFolder) {
            out += Printable(e.SiteName) + "/";
        } else {
            out += Printable(e.SiteName) + " | " + Printable(e.URL) + " | " + Printable(e.UserName) +
                   " | ****** | ****** | " + Printable(e.Info);
        }
        out += '\n';
        // May move the stack's elements and leave item and next dangling, so next is advanced
        // before this.
        stack.emplace_back(child, 0);
    }
    return out;
}
