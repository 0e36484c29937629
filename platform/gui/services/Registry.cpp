#include "platform/gui/services/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <limits>

namespace {

QString SettingsFile(const QString& Organisation, const QString& Application)
{
    // Where QSettings' native format keeps an organisation's application on Linux; computed on
    // every open so that a changed XDG_CONFIG_HOME is followed.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           Organisation + QLatin1Char('/') + Application + QStringLiteral(".conf");
}

QString StatusText(QSettings::Status Status)
{
    return Status == QSettings::FormatError ? QStringLiteral("the file is not a settings file")
                                            : QStringLiteral("the file cannot be accessed");
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry()
{
    // Every write was flushed when it was made, so closing here cannot lose data.
    FSettings.reset();
}

bool TRegistry::ParseKey(const QString& Key, TKeyPath& Result)
{
    QString path = Key;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return false;
    Result.Organisation = parts[1];
    Result.Application = parts[2];
    Result.Group = parts.mid(3).join(QLatin1Char('/'));
    Result.Path = parts.join(QLatin1Char('\\'));
    return true;
}

QString TRegistry::Resolve(const QString& Key) const
{
    const bool absolute = Key.startsWith(QLatin1Char('\\')) || Key.startsWith(QLatin1Char('/'));
    if (absolute || FCurrentPath.isEmpty())
        return Key;
    return FCurrentPath + QLatin1Char('\\') + Key;
}

bool TRegistry::OpenKey(const QString& Key, bool CanCreate)
{
    TKeyPath key;
    if (!ParseKey(Resolve(Key), key))
        return false;
    const QString file = SettingsFile(key.Organisation, key.Application);
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (settings->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Failed to open key %1: %2 (%3)")
                                     .arg(key.Path, StatusText(settings->status()), file)
                                     .toStdString());
    if (!CanCreate && !key.Group.isEmpty()) {
        settings->beginGroup(key.Group);
        const bool exists = !settings->allKeys().isEmpty();
        settings->endGroup();
        if (!exists)
            return false;
    }
    FSettings = std::move(settings);
    FGroup = key.Group;
    FCurrentPath = key.Path;
    return true;
}

void TRegistry::CloseKey()
{
    FSettings.reset();
    FGroup.clear();
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const QString& Key)
{
    TKeyPath key;
    if (!ParseKey(Resolve(Key), key))
        return false;
    QSettings settings(SettingsFile(key.Organisation, key.Application), QSettings::IniFormat);
    if (!key.Group.isEmpty())
        settings.beginGroup(key.Group);
    return !settings.allKeys().isEmpty();
}

QString TRegistry::FileName() const
{
    return FSettings ? FSettings->fileName() : QString();
}

void TRegistry::RequireOpen() const
{
    if (!FSettings)
        throw ERegistryException("No registry key is open");
}

QString TRegistry::ValueKey(const QString& Name) const
{
    return FGroup.isEmpty() ? Name : FGroup + QLatin1Char('/') + Name;
}

bool TRegistry::ValueExists(const QString& Name) const
{
    return FSettings && FSettings->contains(ValueKey(Name));
}

QStringList TRegistry::GetValueNames() const
{
    if (!FSettings)
        return {};
    FSettings->beginGroup(FGroup);
    QStringList names = FSettings->childKeys();
    FSettings->endGroup();
    return names;
}

QStringList TRegistry::GetKeyNames() const
{
    if (!FSettings)
        return {};
    FSettings->beginGroup(FGroup);
    QStringList names = FSettings->childGroups();
    FSettings->endGroup();
    return names;
}

bool TRegistry::DeleteValue(const QString& Name)
{
    RequireOpen();
    if (!ValueExists(Name))
        return false;
    FSettings->remove(ValueKey(Name));
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Failed to delete value '%1': %2")
                                     .arg(Name, StatusText(FSettings->status()))
                                     .toStdString());
    return true;
}

bool TRegistry::DeleteKey(const QString& Key)
{
    TKeyPath key;
    if (!ParseKey(Resolve(Key), key) || key.Group.isEmpty())
        return false;
    QSettings settings(SettingsFile(key.Organisation, key.Application), QSettings::IniFormat);
    settings.beginGroup(key.Group);
    const bool exists = !settings.allKeys().isEmpty();
    settings.remove(QString());
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Failed to delete key %1: %2")
                                     .arg(key.Path, StatusText(settings.status()))
                                     .toStdString());
    if (FSettings)
        FSettings->sync(); // pick the removal up in the open key
    return exists;
}

QString TRegistry::ReadString(const QString& Name) const
{
    RequireOpen();
    return FSettings->value(ValueKey(Name)).toString();
}

std::int32_t TRegistry::ReadInteger(const QString& Name) const
{
    RequireOpen();
    // Read wide and checked: a narrowing conversion would hand back another number for one
    // that 32 bits cannot hold.
    bool ok = false;
    const qlonglong value = FSettings->value(ValueKey(Name)).toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name).toStdString());
    return static_cast<std::int32_t>(value);
}

bool TRegistry::ReadBool(const QString& Name) const
{
    return ReadInteger(Name) != 0;
}

void TRegistry::Write(const QString& Name, const QVariant& Value)
{
    RequireOpen();
    FSettings->setValue(ValueKey(Name), Value);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': %2 (%3)")
                                     .arg(Name, StatusText(FSettings->status()), FSettings->fileName())
                                     .toStdString());
}

void TRegistry::WriteString(const QString& Name, const QString& Value)
{
    Write(Name, Value);
}

void TRegistry::WriteInteger(const QString& Name, std::int32_t Value)
{
    Write(Name, Value);
}

void TRegistry::WriteBool(const QString& Name, bool Value)
{
    Write(Name, Value ? 1 : 0);
}
