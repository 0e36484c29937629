#include "platform/core/AnsiString.h"

#include "platform/core/Exception.h"
#include "platform/core/Wipe.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <unordered_map>

namespace {

// 0x80..0x9F of windows-1252. The five bytes Windows leaves undefined (81, 8D,
// 8F, 90, 9D) map to the C1 control of the same value, as Windows itself does,
// so that every byte survives a round trip.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct CodePage
{
    QString name;
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
};

void BuildReverse(CodePage& page)
{
    page.fromUnicode.clear();
    for (int b = 0; b < 256; ++b)
        page.fromUnicode.emplace(page.toUnicode[std::size_t(b)], static_cast<unsigned char>(b));
}

CodePage MakeCp1252()
{
    CodePage page;
    page.name = QStringLiteral("windows-1252");
    for (int b = 0; b < 256; ++b)
        page.toUnicode[std::size_t(b)] = char16_t(b);
    for (int b = 0x80; b < 0xA0; ++b)
        page.toUnicode[std::size_t(b)] = Cp1252High[std::size_t(b - 0x80)];
    BuildReverse(page);
    return page;
}

CodePage MakeLatin1()
{
    CodePage page;
    page.name = QStringLiteral("ISO-8859-1");
    for (int b = 0; b < 256; ++b)
        page.toUnicode[std::size_t(b)] = char16_t(b);
    BuildReverse(page);
    return page;
}

QString ByteName(int b)
{
    return QStringLiteral("0x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Any other single-byte code page the Qt build knows. Each defined byte must decode to one
// UTF-16 unit and no two bytes to the same one. Bytes the page leaves undefined get a stand-in
// character, as windows-1252's do, so that they too survive a round trip. Why says what is wrong
// with a page that cannot be used.
std::optional<CodePage> MakeFromQt(const QString& name, QString& why)
{
    const QByteArray qtName = name.toLatin1();
    // A new decoder for each use: resetState() leaves hasError() set.
    const auto newDecoder = [&qtName] {
        return QStringDecoder(qtName.constData(), QStringDecoder::Flag::Stateless);
    };
    if (!newDecoder().isValid()) {
        why = QStringLiteral("unknown code page %1").arg(name);
        return std::nullopt;
    }

    std::array<QString, 256> decoded;
    std::array<bool, 256> undefined{};
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        QStringDecoder decoder = newDecoder();
        decoded[std::size_t(b)] = decoder.decode(QByteArrayView(&byte, 1));
        undefined[std::size_t(b)] = decoder.hasError() || decoded[std::size_t(b)].isEmpty();
    }
    // A lead byte of a multi-byte page decodes alone as undefined; together with the byte after
    // it, it gives something else than the two bytes one by one. Every ordered pair is tried.
    QByteArray pairs;
    QString oneByOne;
    pairs.reserve(2 * 256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            pairs.append(char(a)).append(char(b));
            oneByOne += decoded[std::size_t(a)];
            oneByOne += decoded[std::size_t(b)];
        }
    if (newDecoder().decode(pairs) != oneByOne) {
        why = QStringLiteral("%1 is not a single-byte code page").arg(name);
        return std::nullopt;
    }

    CodePage page;
    page.name = name;
    for (int b = 0; b < 256; ++b) {
        if (undefined[std::size_t(b)])
            continue;
        const QString& unit = decoded[std::size_t(b)];
        if (unit.size() != 1) {
            why = QStringLiteral("the code page %1 decodes byte %2 to more than one character")
                      .arg(name, ByteName(b));
            return std::nullopt;
        }
        const char16_t c = char16_t(unit.at(0).unicode());
        const auto [it, added] = page.fromUnicode.emplace(c, static_cast<unsigned char>(b));
        if (!added) {
            why = QStringLiteral("the code page %1 decodes bytes %2 and %3 to the same character")
                      .arg(name, ByteName(it->second), ByteName(b));
            return std::nullopt;
        }
        page.toUnicode[std::size_t(b)] = c;
    }
    // The stand-in for an undefined byte depends on the page's table alone, so a text exported on
    // one machine imports on another: the C1 control of the same value for 0x80..0x9F when the page
    // does not use it (as windows-1252 and Windows do), otherwise U+F700 + byte, a private-use
    // character no code page Qt converts assigns; a page that did is refused rather than given
    // another.
    for (int b = 0; b < 256; ++b) {
        if (!undefined[std::size_t(b)])
            continue;
        char16_t c = char16_t(0xF700 + b);
        if (b >= 0x80 && b < 0xA0 && page.fromUnicode.count(char16_t(b)) == 0)
            c = char16_t(b);
        if (page.fromUnicode.count(c) != 0) {
            why = QStringLiteral("the code page %1 decodes byte %2 to U+%3, kept for its undefined byte %4")
                      .arg(name, ByteName(page.fromUnicode.at(c)), QString::number(c, 16).toUpper(),
                           ByteName(b));
            return std::nullopt;
        }
        page.toUnicode[std::size_t(b)] = c;
        page.fromUnicode.emplace(c, static_cast<unsigned char>(b));
    }
    return page;
}

CodePage& Current()
{
    static CodePage page = MakeCp1252();
    return page;
}

} // namespace

bool SetAnsiCodePage(const QString& Name, QString* Why)
{
    const QString key = Name.trimmed().toLower();
    if (key == QLatin1String("windows-1252") || key == QLatin1String("cp1252")) {
        Current() = MakeCp1252();
        return true;
    }
    if (key == QLatin1String("iso-8859-1") || key == QLatin1String("latin1")) {
        Current() = MakeLatin1();
        return true;
    }
    QString why;
    if (auto page = MakeFromQt(Name.trimmed(), why)) {
        Current() = std::move(*page);
        return true;
    }
    if (Why)
        *Why = why;
    return false;
}

QString AnsiCodePage()
{
    return Current().name;
}

QString AnsiToQString(const AnsiString& Text)
{
    const CodePage& page = Current();
    QString result(qsizetype(Text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (std::size_t i = 0; i < Text.size(); ++i)
        out[i] = QChar(page.toUnicode[static_cast<unsigned char>(Text[i])]);
    return result;
}

std::optional<AnsiString> TryQStringToAnsi(const QString& Text)
{
    const CodePage& page = Current();
    AnsiString result;
    result.reserve(std::size_t(Text.size()));
    for (const QChar c : Text) {
        const auto it = page.fromUnicode.find(char16_t(c.unicode()));
        if (it == page.fromUnicode.end()) {
            SecureWipe(result); // the text may be a password
            return std::nullopt;
        }
        result.push_back(static_cast<char>(it->second));
    }
    return result;
}

AnsiString QStringToAnsi(const QString& Text)
{
    auto result = TryQStringToAnsi(Text);
    if (!result)
        throw EConvertError("The text holds characters that the code page " + Current().name.toStdString() +
                            " cannot store: " + UnencodableCharacters(Text).toStdString());
    return std::move(*result);
}

QString UnencodableCharacters(const QString& Text)
{
    const CodePage& page = Current();
    QString found;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (page.fromUnicode.count(char16_t(c.unicode())) != 0)
            continue;
        // Keep surrogate pairs together so the reported character is whole.
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate())
            one += Text.at(++i);
        if (!found.contains(one))
            found += one;
    }
    return found;
}
