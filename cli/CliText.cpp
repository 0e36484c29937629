/*
 * Converts text between the document's 8-bit code page and UTF-8, with a UTF-16 QString in
 * between, and overwrites those Qt buffers before they are freed.
 */
#include "cli/CliText.h"

#include "platform/core/Wipe.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace {

void Wipe(QString& text)
{
    // size() counts UTF-16 units, not bytes: 8 units wipe 16 bytes.
    if (!text.isEmpty())
        SecureWipe(text.data(), std::size_t(text.size()) * sizeof(QChar));
}

void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        SecureWipe(bytes.data(), std::size_t(bytes.size()));
}

} // namespace

SecretString AnsiToUtf8(const AnsiString& Text)
{
    QString text = AnsiToQString(Text);
    QByteArray bytes = text.toUtf8();
    SecretString result(bytes.constData(), std::size_t(bytes.size()));
    Wipe(text);
    Wipe(bytes);
    return result;
}

bool IsValidUtf8(std::string_view Text)
{
    // Stateless makes a sequence cut off at the end an error; ConvertInitialBom keeps a leading
    // byte order mark as a character.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(Text.data(), qsizetype(Text.size())));
    // The decoding runs while the QString is built, so the error flag means something only after
    // that.
    const bool valid = !decoder.hasError();
    Wipe(text);
    return valid;
}

std::optional<AnsiString> Utf8ToAnsi(std::string_view Text)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(Text.data(), qsizetype(Text.size())));
    std::optional<AnsiString> result;
    if (!decoder.hasError())
        result = TryQStringToAnsi(text);
    Wipe(text);
    return result;
}
