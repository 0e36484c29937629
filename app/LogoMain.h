#pragma once
// The main window: tool bar, menus and the tree view of the document's folders and records,
// kept in step with the record tree that holds the entries.

#include "base/OxStack.h"
#include "base/SlotPool.h"
#include "controls/OxImgLst.h"
#include "controls/OxTree.h"
#include "platform/gui/DragObject.h"
#include "platform/gui/Input.h"
#include "platform/gui/services/Dialogs.h"
#include "store/EntryRec.h"
#include "store/OxMTree.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QToolButton;
class TAboutBox;
class TFormPlacement;
class TMRUManager;

// Where the window keeps its settings.
inline constexpr const char* RegistryKey = "Software\\Tavrik\\Pardolin";
inline constexpr std::int32_t MainHelpContext = 70;

class TLogoAppForm : public QMainWindow
{
    Q_OBJECT
public:
    // Dialogs shows every message box, input box, file dialog and modal form of the window.
    explicit TLogoAppForm(TDialogs& Dialogs, QWidget* Parent = nullptr);
    ~TLogoAppForm() override;

    // The stored configuration.
    QFrame* ToolBar;
    QToolButton* NewBtn;
    QToolButton* OpenBtn;
    QToolButton* SaveBtn;
    QToolButton* ExitBtn;
    QToolButton* PropBtn;
    QToolButton* DelBtn;

    QMenu* FileMenu;
    QAction* NewItem;
    QAction* OpenItem;
    QAction* SaveItem;
    QAction* SaveAsItem;
    QAction* CloseItem;
    QMenu* RecentMenu;
    QAction* ExitItem;
    QMenu* Record1;
    QAction* NewFoldItem;
    QAction* NewRecItem;
    QAction* DeleteItem;
    QAction* PropItem;
    QMenu* HelpMenu;
    QAction* ContentsItem;
    QAction* AboutItem;

    QMenu* PopupMenu;
    QAction* NewFoldPopItem;
    QAction* NewRecPopItem;
    QAction* DeletePopItem;
    QAction* PropPopItem;

    TFileDialog OpenDialog;
    TFileDialog SaveDialog;
    TFormPlacement* FormPlacement;
    TMRUManager* MRUMgr;
    TOxImageList OxImgList;
    TOxTree* OxTree;
    TAboutBox* AboutBox;

    // The document.
    QString FileName;
    bool DocumentOpen = false;
    bool Modified = false;
    // The entries read from a file; those of new entries stay separate allocations. Declared
    // before the record tree, so it outlives the nodes that point into it.
    TSlotPool<TEntryRec> FReadEntries;
    TOxMTree RecordTree;
    TOxStack LoadStack;
    TOxTreeItem* CurrentItem = nullptr;
    TOxTreeItem* DraggedItem = nullptr;

    // Handlers of the window's commands.
    void FileExit();
    void About();
    void ContentsItemClick();
    bool AppEventsHelp(std::uint16_t Command, std::intptr_t Data, bool& CallHelp);

    void NewFoldItemClick();
    void NewRecItemClick();
    void PropItemClick();
    void DeleteItemClick();
    void Record1Click();
    void OxTreeItemFocused(TCustomOxTree* Sender);
    void OxTreeMouseUp(TCustomOxTree* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
    // The Menu key and Shift+F10 on the view: the pop-up menu for the focused item, at its row.
    void OxTreeMenuKey();

    void AddEntry(bool IsFolder);
    bool EditEntry();
    void ShowEntry(TOxTreeItem* Item);

    // Drag and drop of entries within the view.
    void OxTreeStartDrag(TCustomOxTree* Sender, std::unique_ptr<TDragObject>& DragObject);
    void OxTreeDragOver(TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y, TDragState State,
                        bool& Accept);
    void OxTreeDragDrop(TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y);
    void OxTreeEndDrag(TCustomOxTree* Sender, TDragControl* Target, std::int32_t X, std::int32_t Y);

    // The entry of a view item (null when the item or its node carries none).
    static TEntryRec* EntryOf(const TOxTreeItem* Item);
    // The six record command controls, enabled exactly while there is a current item.
    void UpdateRecordControls();
    void SetCaption();

    // The document lifecycle (File menu, tool bar, recent files) and the document file.
    bool CloseDocument();
    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void CloseBtnClick();
    void MRUMgrClick(TMRUManager* Sender, const QString& RecentName);
    bool SaveDocument(const QString& AFileName);
    bool LoadDocument(const QString& AFileName);
    // The record tree's stream callbacks; ReadEntry also builds the node's view item.
    void WriteEntry(TOxMTree* Sender, TOxMTreeItem* Item, TStream& Stream);
    void ReadEntry(TOxMTree* Sender, TOxMTreeItem* Item, TStream& Stream);

protected:
    void closeEvent(QCloseEvent* Event) override;
    // A modal dialog opened over the window ends a drag of the view (see LogoMain.cpp).
    bool event(QEvent* Event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConfigureTree();
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void ReadFolders();
    void WriteFolders();
    void FreeEntry(TOxMTree* Sender, TOxMTreeItem* Item, void* Data);
    // Hooks the record tree's stream callbacks and the document commands to their controls.
    void ConnectDocument();
    bool DropAcceptable(const TDragObject* Source, TOxTreeItem* Target) const;

    TDialogs& FDialogs;
    // The view's client widget: the view's mouse events and rows are in its coordinates.
    QWidget* FTreeViewport = nullptr;
};
