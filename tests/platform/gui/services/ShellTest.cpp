#include "platform/gui/services/Shell.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(Shell, TargetsBecomeUrls)
{
    const struct
    {
        QString Target;
        QString Url;
    } cases[] = {
        {QStringLiteral("https://example.org/login?x=1"), QStringLiteral("https://example.org/login?x=1")},
        {QStringLiteral("mailto:author@example.org"), QStringLiteral("mailto:author@example.org")},
        {QStringLiteral("example.org"), QStringLiteral("http://example.org")},
        {QStringLiteral("  example.org/a  "), QStringLiteral("http://example.org/a")},
        {QStringLiteral("localhost:8080/admin"), QStringLiteral("http://localhost:8080/admin")},
        {QStringLiteral("/home/u/notes.txt"), QStringLiteral("file:///home/u/notes.txt")},
        {QStringLiteral("~/notes.txt"),
         QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/notes.txt")).toString()},
        {QStringLiteral("ftp://files.example.org/"), QStringLiteral("ftp://files.example.org/")},
        {QStringLiteral("ann@example.org"), QStringLiteral("mailto:ann@example.org")},
        {QStringLiteral("ann@example.org/login"), QStringLiteral("http://ann@example.org/login")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellOpenUrl(c.Target).toString(), c.Url) << c.Target.toStdString();
    EXPECT_TRUE(ShellOpenUrl(QStringLiteral("   ")).isEmpty());
}

TEST(Shell, OnlyWebAndMailLinksAreHandedOn)
{
    const struct
    {
        const char* Target;
        bool Allowed;
    } cases[] = {
        {"https://bank.example.org/", true},
        {"HTTP://example.org", true},
        {"example.org", true},
        {"ftp://files.example.org/", true},
        {"mailto:author@example.org", true},
        {"/usr/bin/xterm", false},
        {"file:///home/u/run.desktop", false},
        {"~/bin/script.sh", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsShellOpenAllowed(ShellOpenUrl(QString::fromLatin1(c.Target))), c.Allowed) << c.Target;
}

// What the desktop is handed for what was typed, encoded as it goes out; an empty Opened means
// the address is refused. Tolerant parsing mends a space in a path or query, but an address whose
// host or structure it would have to guess at must not become some other address.
TEST(Shell, AddressesOpenAsTypedOrNotAtAll)
{
    const struct
    {
        const char* Target; // UTF-8
        const char* Opened;
    } cases[] = {
        {"example.com", "http://example.com"},
        {"www.example.com/path?q=a b", "http://www.example.com/path?q=a%20b"},
        {"https://example.com/a b?q=c d#e f", "https://example.com/a%20b?q=c%20d#e%20f"},
        {"host:8080/x", "http://host:8080/x"},
        {"user@example.com", "mailto:user@example.com"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"ftp://h/p", "ftp://h/p"},
        {"ftp.example.com/a", "ftp://ftp.example.com/a"},
        {"https://b\u00fccher.de", "https://xn--bcher-kva.de"},
        {"b\u00fccher.de/x", "http://xn--bcher-kva.de/x"},
        {" \t https://example.com/x \n", "https://example.com/x"},
        {"https://ann@example.com/", "https://ann@example.com/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        // A host Qt cannot parse: re-read as a schemeless address it became "http://https//...".
        {"https://exa mple.com", ""},
        {"https://exa mple.com/login", ""},
        {"ftp://exa mple.com/", ""},
        {"https:// example.com", ""},
        {"https://example.com /x", ""},
        {"https://exa\tmple.com", ""},
        {"https://ex%20ample.com", ""},
        {"https://[bad/", ""},
        {"https://example.com:80 80/", ""},
        {"https://example.com:99999/", ""},
        // No host at all.
        {"http://", ""},
        {"https:///path", ""},
        {"https://:80/", ""},
        {"https:example.com", ""},
        // A space in front of the host, which tolerant parsing would percent-encode.
        {"https://a b@example.com/", ""},
        {"http://user:pa ss@example.com/", ""},
        {"a b@example.com/login", ""},
        // The colon left out: a site named "https".
        {"https//example.com", ""},
        {"exa mple.com", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        const QUrl url = ShellOpenUrl(QString::fromUtf8(c.Target));
        const bool opened = *c.Opened != '\0';
        EXPECT_EQ(IsShellOpenAllowed(url), opened) << url.toString().toStdString();
        if (opened) {
            EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), c.Opened);
        } else {
            EXPECT_FALSE(url.isValid())
                << url.toString().toStdString(); // the record dialog tells why from this
        }
    }
}

// A URL built elsewhere is held to the same rule: a web address needs a host as given.
TEST(Shell, WebUrlsWithoutAProperHostAreNotHandedOn)
{
    const struct
    {
        const char* Url;
        bool Allowed;
    } cases[] = {
        {"https://example.com", true},
        {"ftp://h/p", true},
        {"mailto:a@b.c", true},
        {"http://", false},
        {"https:///path", false},
        {"ftp:p", false},
        {"https://a b@example.com/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsShellOpenAllowed(QUrl(QString::fromLatin1(c.Url))), c.Allowed) << c.Url;
}

TEST(Shell, HookReceivesTheTargetAsGiven)
{
    QStringList opened;
    TShellOpenHook previous = SetShellOpenHook([&opened](const QString& t) { opened << t; });
    ShellOpen(QStringLiteral(" example.org/a b "));
    ShellOpen(QString());
    TShellOpenHook mine = SetShellOpenHook(previous);
    EXPECT_EQ(opened, (QStringList{QStringLiteral(" example.org/a b "), QString()}));
    EXPECT_TRUE(static_cast<bool>(mine));
}

} // namespace
