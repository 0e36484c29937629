#pragma once
// The recent-files list: most recent first, no name twice, at most MaxRecentFiles names, kept in
// the settings and shown as the items of a "Recent files" submenu, which is enabled while the
// list is not empty.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include <QMenu>

class TMRUManager : public QObject
{
    Q_OBJECT
public:
    static constexpr std::int32_t MaxRecentFiles = 8;
    // A longer name is shown shortened in the middle, about this many characters wide.
    static constexpr int MaxCaptionChars = 60;

    // The list lives below Key in the subkey "RecentFiles", as values "File1".."File8".
    explicit TMRUManager(const QString& Key, QObject* Parent = nullptr);

    QStringList Strings() const { return FStrings; }
    std::int32_t Count() const { return static_cast<std::int32_t>(FStrings.size()); }

    // Puts Name (made absolute) first, removing an earlier copy and the oldest name past the
    // limit. Empty names are ignored.
    void Add(const QString& Name);
    void Remove(const QString& Name);
    void Clear();

    // The submenu that lists the names; its own item is enabled exactly while there are names.
    void SetRecentMenu(QMenu* Menu);
    QMenu* RecentMenu() const { return FMenu; }

    // Reads the stored list (empty, duplicate and surplus values are dropped); unreadable settings
    // leave the list empty.
    void LoadFromRegistry();
    // Raises ERegistryException when the settings cannot be written. Every change saves by itself
    // and ignores such a failure, so the list in memory always stays usable.
    void SaveToRegistry() const;

    std::function<void(TMRUManager* Sender)> OnChange;
    std::function<void(TMRUManager* Sender, const QString& RecentName)> OnClick;

    // What choosing a name from the menu does.
    void Click(const QString& RecentName);

protected:
    virtual void DoChange();
    virtual void DoClick(const QString& RecentName);

private:
    static QString Normalised(const QString& Name);
    void Changed();
    void RebuildMenu();

    QString FKey;
    QStringList FStrings;
    QPointer<QMenu> FMenu;
};
