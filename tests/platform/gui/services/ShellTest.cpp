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
