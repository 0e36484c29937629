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

// Any other single-byte code page the Qt build knows, accepted only when each
// byte decodes to one UTF-16 unit and all 256 units are distinct.
std::optional<CodePage> MakeFromQt(const QString& name)
{
    QStringDecoder decoder(name.toLatin1().constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    CodePage page;
    page.name = name;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString unit = decoder.decode(QByteArrayView(&byte, 1));
        if (decoder.hasError() || unit.size() != 1 || unit.at(0) == QChar::ReplacementCharacter)
            return std::nullopt;
        page.toUnicode[std::size_t(b)] = char16_t(unit.at(0).unicode());
    }
    BuildReverse(page);
    if (page.fromUnicode.size() != 256)
        return std::nullopt;
    return page;
}

CodePage& Current()
{
    static CodePage page = MakeCp1252();
    return page;
}

} // namespace

bool SetAnsiCodePage(const QString& Name)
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
    if (auto page = MakeFromQt(Name.trimmed())) {
        Current() = std::move(*page);
        return true;
    }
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
