#pragma once
// The settings store: registry keys below the current user's "Software\<Organisation>\<Application>"
// kept in that application's QSettings file under the XDG config folder.

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

class QSettings;

class ERegistryException : public Exception
{
    using Exception::Exception;
};

class TRegistry
{
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Key is "Software\Org\App[\Sub...]" (case of "Software" and separators '\' or '/' free);
    // a key without a leading separator is relative to the open key, if any. Returns false for a
    // missing key when CanCreate is false and for a key outside "Software\Org\App"; raises
    // ERegistryException when the settings file cannot be read.
    bool OpenKey(const QString& Key, bool CanCreate);
    void CloseKey();
    bool KeyExists(const QString& Key);
    QString CurrentPath() const { return FCurrentPath; }
    // The settings file behind the open key (empty while none is open).
    QString FileName() const;

    bool ValueExists(const QString& Name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;
    bool DeleteValue(const QString& Name);
    bool DeleteKey(const QString& Key);

    // A missing value reads as the empty string.
    QString ReadString(const QString& Name) const;
    // Missing or non-numeric values raise ERegistryException.
    std::int32_t ReadInteger(const QString& Name) const;
    bool ReadBool(const QString& Name) const;

    // Each write reaches the file at once; a store that cannot be written raises ERegistryException
    // and keeps what it held before (as do DeleteValue and DeleteKey).
    void WriteString(const QString& Name, const QString& Value);
    void WriteInteger(const QString& Name, std::int32_t Value);
    void WriteBool(const QString& Name, bool Value);

private:
    struct TKeyPath
    {
        QString Organisation, Application, Group, Path;
    };
    static bool ParseKey(const QString& Key, TKeyPath& Result);
    QString Resolve(const QString& Key) const;
    QString ValueKey(const QString& Name) const;
    void RequireOpen() const;
    void RequireCurrentStatus();
    void Write(const QString& Name, const QVariant& Value);

    std::unique_ptr<QSettings> FSettings;
    QString FGroup;
    QString FCurrentPath;
};
