#include "platform/gui/services/MRUManager.h"

#include "platform/gui/services/Registry.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>

namespace {

QString ValueName(qsizetype Index)
{
    return QStringLiteral("File%1").arg(Index + 1);
}

QString SubKeyOf(const QString& Key)
{
    return Key + QStringLiteral("\\RecentFiles");
}

} // namespace

TMRUManager::TMRUManager(const QString& Key, QObject* Parent) : QObject(Parent), FKey(Key) {}

QString TMRUManager::Normalised(const QString& Name)
{
    return Name.isEmpty() ? QString() : QFileInfo(Name).absoluteFilePath();
}

void TMRUManager::Add(const QString& Name)
{
    const QString name = Normalised(Name);
    if (name.isEmpty())
        return;
    // Re-opening the most recent file changes nothing, so nothing is written.
    if (!FStrings.isEmpty() && FStrings.first() == name)
        return;
    FStrings.removeAll(name);
    FStrings.prepend(name);
    while (FStrings.size() > MaxRecentFiles)
        FStrings.removeLast();
    Changed();
}

void TMRUManager::Remove(const QString& Name)
{
    if (FStrings.removeAll(Normalised(Name)) > 0)
        Changed();
}

void TMRUManager::Clear()
{
    if (FStrings.isEmpty())
        return;
    FStrings.clear();
    Changed();
}

void TMRUManager::Changed()
{
    try {
        SaveToRegistry();
    } catch (const ERegistryException&) {
        // The list still works for this session; the next successful change stores it.
    }
    RebuildMenu();
    DoChange();
}

void TMRUManager::SetRecentMenu(QMenu* Menu)
{
    FMenu = Menu;
    RebuildMenu();
}

void TMRUManager::RebuildMenu()
{
    if (!FMenu)
        return;
    // The old items may be the one whose click is being handled: release them later.
    for (QAction* action : FMenu->actions()) {
        FMenu->removeAction(action);
        action->deleteLater();
    }
    // A deep path would make the menu wider than the screen: the middle of the folder
    // part gives way, the start and the file name stay, and the tip shows it whole.
    const QFontMetrics metrics(FMenu->font());
    const int widest = MaxCaptionChars * metrics.averageCharWidth();
    FMenu->setToolTipsVisible(true);
    for (qsizetype i = 0; i < FStrings.size(); ++i) {
        const QString name = FStrings[i];
        QString caption = metrics.elidedText(name, Qt::ElideMiddle, widest);
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = FMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
        action->setData(name);
        action->setToolTip(name);
        connect(action, &QAction::triggered, this, [this, name] { Click(name); });
    }
    FMenu->menuAction()->setEnabled(!FStrings.isEmpty());
}

void TMRUManager::Click(const QString& RecentName)
{
    DoClick(RecentName);
}

void TMRUManager::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TMRUManager::DoClick(const QString& RecentName)
{
    if (OnClick)
        OnClick(this, RecentName);
}

void TMRUManager::LoadFromRegistry()
{
    QStringList loaded;
    try {
        TRegistry registry;
        if (registry.OpenKey(SubKeyOf(FKey), false)) {
            for (qsizetype i = 0; i < MaxRecentFiles; ++i) {
                const QString name = Normalised(registry.ReadString(ValueName(i)));
                if (!name.isEmpty() && !loaded.contains(name))
                    loaded << name;
            }
        }
    } catch (const ERegistryException&) {
        loaded.clear();
    }
    FStrings = loaded;
    RebuildMenu();
    DoChange();
}

void TMRUManager::SaveToRegistry() const
{
    TRegistry registry;
    if (!registry.OpenKey(SubKeyOf(FKey), true))
        throw ERegistryException(QStringLiteral("Failed to open key %1").arg(SubKeyOf(FKey)).toStdString());
    for (const QString& value : registry.GetValueNames())
        registry.DeleteValue(value);
    for (qsizetype i = 0; i < FStrings.size(); ++i)
        registry.WriteString(ValueName(i), FStrings[i]);
}
