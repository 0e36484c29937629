#include "platform/gui/services/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

TShellOpenHook& Hook()
{
    static TShellOpenHook hook;
    return hook;
}

bool IsWebScheme(const QString& Scheme)
{
    const QString scheme = Scheme.toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp");
}

// Tolerant parsing percent-encodes a space or control character in the user name or password, as
// it does in a path; in front of the host it means a mistyped address. Qt refuses one in the host
// or port itself.
bool HasHostAsGiven(const QUrl& Url)
{
    if (Url.host().isEmpty())
        return false;
    const QString userInfo = Url.userName(QUrl::FullyDecoded) + Url.password(QUrl::FullyDecoded);
    return std::none_of(userInfo.cbegin(), userInfo.cend(),
                        [](QChar C) { return C.isSpace() || C.category() == QChar::Other_Control; });
}

} // namespace

TShellOpenHook SetShellOpenHook(TShellOpenHook NewHook)
{
    TShellOpenHook previous = std::move(Hook());
    Hook() = std::move(NewHook);
    return previous;
}

QUrl ShellOpenUrl(const QString& Target)
{
    const QString text = Target.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        return QUrl::fromLocalFile(QDir::homePath() + text.mid(1));
    // "host:port" parses as a scheme too; only a scheme followed by something that is not a
    // port number is taken as one. A single letter is a drive.
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    const QRegularExpressionMatch scheme = schemePrefix.match(text);
    QUrl url;
    bool port = false;
    if (scheme.hasMatch())
        text.mid(scheme.capturedLength()).section(QLatin1Char('/'), 0, 0).toInt(&port);
    // An address with its scheme stays what it is, valid or not: read again as a bare address it
    // would become "http://https//exa%20mple.com" for a host with a space in it.
    if (scheme.hasMatch() && !port) {
        url = QUrl(text, QUrl::TolerantMode);
    } else {
        // A bare mail address would be taken as a user at a web site.
        static const QRegularExpression mailAddress(QStringLiteral("^[^@\\s/:]+@[^@\\s/:]+\\.[^@\\s/:]+$"));
        if (mailAddress.match(text).hasMatch())
            return QUrl(QStringLiteral("mailto:") + text);
        url = QUrl::fromUserInput(text);
        // "https//example.org", the colon left out, would open a site named "https".
        if (IsWebScheme(url.host()) && url.path().startsWith(QLatin1String("//")))
            return {};
    }
    if (IsWebScheme(url.scheme()) && !HasHostAsGiven(url))
        return {};
    return url;
}

bool IsShellOpenAllowed(const QUrl& Url)
{
    if (!Url.isValid())
        return false;
    if (IsWebScheme(Url.scheme()))
        return HasHostAsGiven(Url);
    return Url.scheme().toLower() == QLatin1String("mailto");
}

bool ShellOpen(const QString& Target)
{
    if (Hook()) {
        Hook()(Target);
        return true;
    }
    const QUrl url = ShellOpenUrl(Target);
    return IsShellOpenAllowed(url) && QDesktopServices::openUrl(url);
}
