#include "app/LogoMain.h"

#include "app/About.h"
#include "app/AppResources.h"
#include "app/LogoStrs.h"
#include "app/StartFolder.h"
#include "platform/gui/DragManager.h"
#include "platform/gui/services/Application.h"
#include "platform/gui/services/FormPlacement.h"
#include "platform/gui/services/MRUManager.h"
#include "platform/gui/services/Registry.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>

TLogoAppForm::TLogoAppForm(TDialogs& Dialogs, QWidget* Parent) : QMainWindow(Parent), FDialogs(Dialogs)
{
    InitAppResources();
    CreateControls();
    FormCreate();
}

TLogoAppForm::~TLogoAppForm()
{
    // The view's items point into the record tree, whose entries only FreeEntry releases.
    OxTree->Items()->Clear();
    RecordTree.Clear();
    FTreeViewport = nullptr;
    delete OxTree;
    OxTree = nullptr;
}

void TLogoAppForm::FormCreate()
{
    RecordTree.OnDeleteItem = [this](TOxMTree* Sender, TOxMTreeItem* Item, void* Data) {
        FreeEntry(Sender, Item, Data);
    };
    ConnectDocument();
    DocumentOpen = false;
    Modified = false;
    CurrentItem = nullptr;
    DraggedItem = nullptr;
    AboutBox = new TAboutBox(this);
    FileName = QString::fromLatin1(SUntitled);
    SetCaption();
    ReadFolders();
}

void TLogoAppForm::FreeEntry(TOxMTree* Sender, TOxMTreeItem*, void* Data)
{
    auto* entry = static_cast<TEntryRec*>(Data);
    // An entry read from a file goes back to the pool ReadEntry took it from, which starts
    // afresh once the tree is empty; an entry made in the window was allocated on its own.
    if (entry != nullptr && FReadEntries.Owns(entry)) {
        entry->~TEntryRec();
        FReadEntries.Give(entry);
    } else {
        delete entry;
    }
    if (Sender != nullptr && Sender->Count() == 0)
        FReadEntries.Rewind();
}

void TLogoAppForm::SetCaption()
{
    const QString caption = QStringLiteral("Pardolin - ") + FileName;
    if (caption == windowTitle())
        return;
    setWindowTitle(caption);
    // Qt tells assistive technology nothing of a new title: a screen reader would go on naming
    // the document that was open before.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TLogoAppForm::ReadFolders()
{
    try {
        TRegistry registry;
        if (registry.OpenKey(QString::fromLatin1(RegistryKey), true)) {
            OpenDialog.InitialDir = registry.ReadString(QStringLiteral("OpenDir"));
            SaveDialog.InitialDir = registry.ReadString(QStringLiteral("SaveDir"));
            registry.CloseKey();
        }
    } catch (const Exception&) {
        // Unreadable settings: the dialogs start in the program's folder.
    }
    const QString programFolder =
        DialogStartFolder(QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'));
    if (OpenDialog.InitialDir.isEmpty())
        OpenDialog.InitialDir = programFolder;
    if (SaveDialog.InitialDir.isEmpty())
        SaveDialog.InitialDir = programFolder;
}

void TLogoAppForm::WriteFolders()
{
    TRegistry registry;
    if (!registry.OpenKey(QString::fromLatin1(RegistryKey), true))
        throw ERegistryException("Failed to open key " + std::string(RegistryKey));
    registry.WriteString(QStringLiteral("OpenDir"), OpenDialog.InitialDir);
    registry.WriteString(QStringLiteral("SaveDir"), SaveDialog.InitialDir);
    registry.CloseKey();
}

bool TLogoAppForm::FormCloseQuery()
{
    return CloseDocument();
}

void TLogoAppForm::FormClose()
{
    OxTree->Items()->Clear();
    RecordTree.Clear();
    CurrentItem = nullptr;
    DraggedItem = nullptr;
    WriteFolders();
}

void TLogoAppForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    try {
        FormClose();
    } catch (const Exception& E) {
        // As the platform reports an exception that leaves a handler; the window still closes,
        // its document already emptied.
        FDialogs.MessageBox({QString::fromStdString(E.what()), QString::fromLatin1(SAppCaption), TMsgIcon::Error, mbOK});
    }
    Event->accept();
}

bool TLogoAppForm::event(QEvent* Event)
{
    // The keyboard works while the mouse button holds a drag, and some of its commands open a
    // modal dialog. The window is then kept from mouse input, so the button's release never
    // reaches the drag, which would go on without a button and drop the entry at the next
    // click: the drag ends here, dropping nothing.
    if (Event->type() == QEvent::WindowBlocked) {
        TDragManager& drags = TDragManager::Instance();
        if (drags.Pending() && drags.Source() == static_cast<TDragControl*>(OxTree))
            drags.CancelDrag();
    }
    return QMainWindow::event(Event);
}

void TLogoAppForm::FileExit()
{
    close();
}

void TLogoAppForm::About()
{
    FDialogs.ShowModal(*AboutBox);
}

void TLogoAppForm::ContentsItemClick()
{
    if (TApplication* app = Application())
        app->HelpCommand(HELP_FINDER, 0);
}

bool TLogoAppForm::AppEventsHelp(std::uint16_t Command, std::intptr_t Data, bool& CallHelp)
{
    if (Command == HELP_CONTEXT && Data == 0) {
        CallHelp = false;
        ContentsItemClick();
    }
    return true;
}
