// The main window's stored configuration: size, tool bar, menus, dialogs, placement, recent
// files, the image list and the tree view with its six columns.

#include "app/AppResources.h"
#include "app/LogoMain.h"
#include "platform/core/MemoryStream.h"
#include "platform/gui/services/Application.h"
#include "platform/gui/services/FormPlacement.h"
#include "platform/gui/services/MRUManager.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* FileFilter = "Pardolin files (*.pdl)|*.pdl|All Files (*.*)|*.*";

// Name: what assistive technology calls the button, which shows a picture only (its menu
// command; the hint is told as its description).
QToolButton* SpeedButton(QWidget* Parent, const char* Glyph, int Left, const char* Hint, const char* Name)
{
    auto* button = new QToolButton(Parent);
    button->setAccessibleName(QString::fromLatin1(Name));
    button->setAutoRaise(true); // flat
    button->setIcon(QIcon(QStringLiteral(":/glyphs/%1.xpm").arg(QLatin1String(Glyph))));
    button->setIconSize(QSize(16, 16));
    button->setGeometry(Left, 3, 25, 25);
    button->setFocusPolicy(Qt::NoFocus);
    if (Hint != nullptr)
        button->setToolTip(QString::fromLatin1(Hint));
    return button;
}

QAction* MenuItem(QMenu* Menu, const char* Caption, const char* Hint, std::int32_t HelpContext)
{
    QAction* action = Menu->addAction(QString::fromLatin1(Caption));
    if (Hint != nullptr) {
        action->setStatusTip(QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
    }
    SetHelpContext(action, HelpContext);
    return action;
}

void ReadValue(const QByteArray& Value, const std::function<void(TStream&)>& Reader)
{
    TMemoryStream stream;
    stream.WriteBuffer(Value.constData(), static_cast<std::int32_t>(Value.size()));
    stream.SetPosition(0);
    Reader(stream);
}

} // namespace

void TLogoAppForm::CreateControls()
{
    setWindowTitle(QStringLiteral("Pardolin"));
    setWindowIcon(ProgramIcon());
    SetHelpContext(this, MainHelpContext);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    ToolBar = new QFrame(client);
    ToolBar->setFixedHeight(30);
    NewBtn = SpeedButton(ToolBar, "New", 8, "Create new file", "New");
    OpenBtn = SpeedButton(ToolBar, "Open", 42, "Open a file", "Open");
    SaveBtn = SpeedButton(ToolBar, "Save", 66, "Save current file", "Save");
    ExitBtn = SpeedButton(ToolBar, "Exit", 98, "Exit Pardolin", "Exit");
    PropBtn = SpeedButton(ToolBar, "Prop", 136, nullptr, "Properties");
    DelBtn = SpeedButton(ToolBar, "Delete", 168, nullptr, "Delete");
    layout->addWidget(ToolBar);

    OxTree = new TOxTree(client);
    // What a screen reader says on reaching the view, before its rows.
    OxTree->setAccessibleName(QStringLiteral("Entries"));
    layout->addWidget(OxTree, 1);

    CreateMenus();
    ConfigureTree();

    OpenDialog.Kind = TFileDialog::Open;
    OpenDialog.Filter = QString::fromLatin1(FileFilter);
    OpenDialog.DefaultExt = QStringLiteral("pdl");
    OpenDialog.Options = ofPathMustExist | ofFileMustExist | ofShareAware;
    SaveDialog.Kind = TFileDialog::Save;
    SaveDialog.Filter = QString::fromLatin1(FileFilter);
    SaveDialog.DefaultExt = QStringLiteral("pdl");
    SaveDialog.Options = ofHideReadOnly | ofPathMustExist | ofShareAware;

    resize(440, 301);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    FormPlacement = new TFormPlacement(this, QString::fromLatin1(RegistryKey), QStringLiteral("MainForm"));
    FormPlacement->RestoreFormPlacement();

    MRUMgr = new TMRUManager(QString::fromLatin1(RegistryKey), this);
    MRUMgr->SetRecentMenu(RecentMenu);
    MRUMgr->LoadFromRegistry();

    if (TApplication* app = Application())
        app->OnHelp = [this](std::uint16_t Command, std::intptr_t Data, bool& CallHelp) {
            return AppEventsHelp(Command, Data, CallHelp);
        };
}

void TLogoAppForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    FileMenu = bar->addMenu(QStringLiteral("&File"));
    SetHelpContext(FileMenu, MainHelpContext);
    NewItem = MenuItem(FileMenu, "&New", "Create a new file", MainHelpContext);
    OpenItem = MenuItem(FileMenu, "&Open...", "Open a file", MainHelpContext);
    SaveItem = MenuItem(FileMenu, "&Save", "Save current file", MainHelpContext);
    SaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsItem = MenuItem(FileMenu, "Save &As...", "Save current file with different name", MainHelpContext);
    CloseItem = MenuItem(FileMenu, "Close", "Close current file", MainHelpContext);
    FileMenu->addSeparator();
    RecentMenu = FileMenu->addMenu(QStringLiteral("Recent files"));
    SetHelpContext(RecentMenu, MainHelpContext);
    SetHelpContext(RecentMenu->menuAction(), MainHelpContext);
    RecentMenu->menuAction()->setEnabled(false);
    FileMenu->addSeparator();
    ExitItem = MenuItem(FileMenu, "E&xit", "Exit Pardolin", MainHelpContext);
    ExitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

    Record1 = bar->addMenu(QStringLiteral("&Record"));
    SetHelpContext(Record1, MainHelpContext);
    NewFoldItem = MenuItem(Record1, "New folder", "Create new folder", MainHelpContext);
    NewRecItem = MenuItem(Record1, "New record", "Create new record", MainHelpContext);
    Record1->addSeparator();
    DeleteItem =
        MenuItem(Record1, "&Delete", "Delete current folder/record and it's subitems", MainHelpContext);
    Record1->addSeparator();
    PropItem =
        MenuItem(Record1, "&Properties", "Change folder's name or records' properties", MainHelpContext);

    HelpMenu = bar->addMenu(QStringLiteral("&Help"));
    ContentsItem = MenuItem(HelpMenu, "Contents", "Invoke Help.", 0);
    HelpMenu->addSeparator();
    AboutItem = MenuItem(HelpMenu, "&About...", "Display About information.", 0);

    PopupMenu = new QMenu(this);
    NewFoldPopItem = MenuItem(PopupMenu, "New &folder", nullptr, 0);
    NewRecPopItem = MenuItem(PopupMenu, "New &record", nullptr, 0);
    PopupMenu->addSeparator();
    DeletePopItem = MenuItem(PopupMenu, "&Delete", nullptr, 0);
    PopupMenu->addSeparator();
    PropPopItem = MenuItem(PopupMenu, "Properties", nullptr, 0);

    for (QMenu* menu : {FileMenu, Record1, HelpMenu, PopupMenu})
        menu->setToolTipsVisible(true);
    // Ctrl+S and Alt+X work from anywhere in the window, menus closed.
    for (QAction* action : {SaveItem, ExitItem}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }

    connect(ExitItem, &QAction::triggered, this, &TLogoAppForm::FileExit);
    connect(ExitBtn, &QToolButton::clicked, this, &TLogoAppForm::FileExit);
    connect(NewFoldItem, &QAction::triggered, this, &TLogoAppForm::NewFoldItemClick);
    connect(NewFoldPopItem, &QAction::triggered, this, &TLogoAppForm::NewFoldItemClick);
    connect(NewRecItem, &QAction::triggered, this, &TLogoAppForm::NewRecItemClick);
    connect(NewRecPopItem, &QAction::triggered, this, &TLogoAppForm::NewRecItemClick);
    connect(DeleteItem, &QAction::triggered, this, &TLogoAppForm::DeleteItemClick);
    connect(DeletePopItem, &QAction::triggered, this, &TLogoAppForm::DeleteItemClick);
    // A tool button acts on the entry the view shows focused, as the Record menu does when it
    // opens: the current item may be another (a new entry made inside the focused folder, one
    // chosen with the right button), and Delete would take that one instead.
    connect(DelBtn, &QToolButton::clicked, this, [this] {
        Record1Click();
        DeleteItemClick();
    });
    connect(PropItem, &QAction::triggered, this, &TLogoAppForm::PropItemClick);
    connect(PropPopItem, &QAction::triggered, this, &TLogoAppForm::PropItemClick);
    connect(PropBtn, &QToolButton::clicked, this, [this] {
        Record1Click();
        PropItemClick();
    });
    connect(Record1, &QMenu::aboutToShow, this, &TLogoAppForm::Record1Click);
    connect(ContentsItem, &QAction::triggered, this, &TLogoAppForm::ContentsItemClick);
    connect(AboutItem, &QAction::triggered, this, &TLogoAppForm::About);
    UpdateRecordControls();
}

void TLogoAppForm::ConfigureTree()
{
    TOxTree* tree = OxTree;
    SetHelpContext(tree, MainHelpContext);
    TOxTreeLock lock(tree);
    tree->SetAutoLineHeight(true);
    tree->SetChangeStateImage(false);
    tree->SetDraggableSections(true);
    tree->SetDragAllowed(true);
    tree->SetDragTrgDrawMode(ColorRect);
    tree->SetExpandOnDblClick(false);
    tree->SetParentFont(false);
    tree->Font().SetName("Courier New");
    tree->Font().SetHeight(-11);
    tree->Font().SetColor(clWindowText);
    tree->SetHeaderHotTrack(true);
    tree->SetHideHintOnTimer(false);
    tree->SetHorizontalLines(true);
    tree->SetVerticalLines(false);
    tree->SetLeftPosition(0);
    tree->SetLineHeight(19);
    tree->SetMainTreeColumn(0);
    tree->SetMultiSelect(false);
    tree->SetOwnerDrawMask("~~@~~");
    tree->SetSelectionMode(smUsual);
    tree->SetSortDir(sdAscend);
    tree->SetSortMode(smNone);
    tree->SetSortSection(0);
    tree->SetSortType(stCustom);
    tree->SetTracking(true);
    tree->SetTextColor(clWindowText);
    tree->SetBkColor(clWindow);

    // Read into the view's own sections, as the stored form does: a copy would lose the masks.
    ReadValue(HeaderSectionsDataValue(),
              [tree](TStream& Stream) { tree->HeaderSections().ReadData(Stream); });
    tree->SetShowColumns(true); // columns need their sections first
    ReadValue(ImageListBitmapValue(), [this](TStream& Stream) { OxImgList.ReadData(Stream); });
    // The items carry image indexes that match the list's pictures, so the view shows them.
    tree->SetImages(&OxImgList);
    // A record keeps state picture -1, which the view shows when the item is focused or
    // expanded (every new item is): it stands for the record's own picture.
    tree->OnItemPicDraw = [](TCustomOxTree*, TOxTreeItem* Item, std::int32_t& ImageIndex) {
        ImageIndex = Item->ImageIndex();
    };

    tree->OnItemFocused = [this](TCustomOxTree* Sender) { OxTreeItemFocused(Sender); };
    tree->OnMouseUp = [this](TCustomOxTree* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                             std::int32_t Y) { OxTreeMouseUp(Sender, Button, Shift, X, Y); };
    tree->OnStartDrag = [this](TCustomOxTree* Sender, std::unique_ptr<TDragObject>& DragObject) {
        OxTreeStartDrag(Sender, DragObject);
    };
    tree->OnDragOver = [this](TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y,
                              TDragState State,
                              bool& Accept) { OxTreeDragOver(Sender, Source, X, Y, State, Accept); };
    tree->OnDragDrop = [this](TCustomOxTree* Sender, TDragObject* Source, std::int32_t X, std::int32_t Y) {
        OxTreeDragDrop(Sender, Source, X, Y);
    };
    tree->OnEndDrag = [this](TCustomOxTree* Sender, TDragControl* Target, std::int32_t X, std::int32_t Y) {
        OxTreeEndDrag(Sender, Target, X, Y);
    };
    FTreeViewport = tree->viewport();
    // The pop-up menu opens from OxTreeMouseUp, after the right button's release has chosen the
    // current item; the context-menu request that Qt makes of the press goes nowhere.
    tree->setContextMenuPolicy(Qt::PreventContextMenu);
    FTreeViewport->setContextMenuPolicy(Qt::PreventContextMenu);
    // The keyboard's way to the same menu, while the view has the focus.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, tree, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &TLogoAppForm::OxTreeMenuKey);
    }
}
