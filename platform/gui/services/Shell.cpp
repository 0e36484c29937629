#include "platform/gui/services/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

TShellOpenHook& Hook()
{
    static TShellOpenHook hook;
    return hook;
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
    const QUrl url(text, QUrl::TolerantMode);
    // "host:port" parses as a scheme too; only a scheme followed by something that is not a
    // port number is taken as one.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
        const QString rest = text.mid(url.scheme().size() + 1);
        bool port = false;
        rest.section(QLatin1Char('/'), 0, 0).toInt(&port);
        if (!port)
            return url;
    }
    // A bare mail address would be taken as a user at a web site.
    static const QRegularExpression mailAddress(QStringLiteral("^[^@\\s/:]+@[^@\\s/:]+\\.[^@\\s/:]+$"));
    if (mailAddress.match(text).hasMatch())
        return QUrl(QStringLiteral("mailto:") + text);
    return QUrl::fromUserInput(text);
}

bool IsShellOpenAllowed(const QUrl& Url)
{
    if (!Url.isValid())
        return false;
    const QString scheme = Url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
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
