#include "platform/gui/services/Registry.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QStandardPaths>

#include <limits>
#include <utility>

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

// Whether the file can be read; one that is not there yet reads as empty.
bool Readable(const QString& File)
{
    QFile file(File);
    return !file.exists() || file.open(QIODevice::ReadOnly);
}

// QSettings keeps one copy of a file's settings for the whole process, and a change the file
// refused stays in it, read back by every object on that file and written by the next write that
// gets through. What a change touches is kept before it is made, so that a refused change can be
// taken back.
using TSettingsSnapshot = QList<std::pair<QString, QVariant>>;

// The settings below Group, with their full names.
TSettingsSnapshot Below(QSettings& Settings, const QString& Group)
{
    TSettingsSnapshot result;
    Settings.beginGroup(Group);
    const QStringList names = Settings.allKeys();
    for (const QString& name : names)
        result.append({Group + QLatin1Char('/') + name, Settings.value(name)});
    Settings.endGroup();
    return result;
}

// The value Key and the settings below it: what setting or removing Key touches.
TSettingsSnapshot Snapshot(QSettings& Settings, const QString& Key)
{
    TSettingsSnapshot result;
    if (Key.isEmpty())
        return result;
    if (Settings.contains(Key))
        result.append({Key, Settings.value(Key)});
    result.append(Below(Settings, Key));
    return result;
}

void Restore(QSettings& Settings, const QString& Key, const TSettingsSnapshot& Old)
{
    if (Key.isEmpty())
        return;
    Settings.remove(Key);
    for (const auto& [name, value] : Old)
        Settings.setValue(name, value);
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
    // Opening retries a change that an earlier write could not store (taken back, so it writes
    // what the file holds); while the file still refuses it, the open reports that refusal
    // although the file reads well.
    const QSettings::Status status = settings->status();
    if (status == QSettings::FormatError || (status == QSettings::AccessError && !Readable(file)))
        throw ERegistryException(QStringLiteral("Failed to open key %1: %2 (%3)")
                                     .arg(key.Path, StatusText(status), file)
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

void TRegistry::RequireCurrentStatus()
{
    // QSettings keeps the first error it met: once a write was refused, every later one would be
    // reported refused, stored or not. A new object on the file starts from what it finds now.
    if (FSettings->status() != QSettings::NoError)
        FSettings = std::make_unique<QSettings>(FSettings->fileName(), QSettings::IniFormat);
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
    RequireCurrentStatus();
    const QString key = ValueKey(Name);
    const TSettingsSnapshot old = Snapshot(*FSettings, key);
    FSettings->remove(key);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError) {
        Restore(*FSettings, key, old);
        throw ERegistryException(QStringLiteral("Failed to delete value '%1': %2")
                                     .arg(Name, StatusText(FSettings->status()))
                                     .toStdString());
    }
    return true;
}

bool TRegistry::DeleteKey(const QString& Key)
{
    TKeyPath key;
    if (!ParseKey(Resolve(Key), key) || key.Group.isEmpty())
        return false;
    QSettings settings(SettingsFile(key.Organisation, key.Application), QSettings::IniFormat);
    const TSettingsSnapshot old = Below(settings, key.Group);
    const bool exists = !old.isEmpty();
    settings.beginGroup(key.Group);
    settings.remove(QString());
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        for (const auto& [name, value] : old)
            settings.setValue(name, value);
        throw ERegistryException(QStringLiteral("Failed to delete key %1: %2")
                                     .arg(key.Path, StatusText(settings.status()))
                                     .toStdString());
    }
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
    RequireCurrentStatus();
    const QString key = ValueKey(Name);
    const TSettingsSnapshot old = Snapshot(*FSettings, key);
    FSettings->setValue(key, Value);
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError) {
        Restore(*FSettings, key, old);
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': %2 (%3)")
                                     .arg(Name, StatusText(FSettings->status()), FSettings->fileName())
                                     .toStdString());
    }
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
