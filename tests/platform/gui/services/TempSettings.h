#pragma once
// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object, so that the
// settings store starts empty and nothing reaches the user's own settings.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

class TTempSettings
{
public:
    TTempSettings()
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            FOld = old;
        FHadOld = std::getenv("XDG_CONFIG_HOME") != nullptr;
        setenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit().constData(), 1);
    }
    ~TTempSettings()
    {
        if (FHadOld)
            setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    QString Folder() const { return FDir.path(); }
    QString File() const { return FDir.path() + QStringLiteral("/Tavrik/Pardolin.conf"); }
    bool Exists() const { return QFile::exists(File()); }
    QByteArray Contents() const
    {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Write(const QByteArray& Contents) const
    {
        QDir().mkpath(FDir.path() + QStringLiteral("/Tavrik"));
        QFile file(File());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(Contents);
    }

private:
    QTemporaryDir FDir;
    std::string FOld;
    bool FHadOld = false;
};
