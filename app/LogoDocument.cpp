// The document lifecycle of the main window (New, Open, Save, Save As, Close, the recent files,
// closing the window) and the two routines that write and read the document file, with the
// record tree's stream callbacks that rebuild the view while a document is read.

#include "app/LogoMain.h"
#include "app/LogoStrs.h"
#include "app/frmPassword.h"
#include "platform/core/Wipe.h"
#include "platform/gui/SecretText.h"
#include "platform/gui/services/MRUManager.h"
#include "store/DocumentFile.h"
#include "store/RecordStream.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <exception>
#include <memory>
#include <new>

namespace {

// Shown before a document is saved with an empty password, which stores it unencrypted.
constexpr const char* SNoPasswordSave =
    "Save the document without a password? It will not be encrypted: anyone who can read the file can read "
    "every entry.";

QString Formatted(const char* Format, const QString& Name)
{
    return QString::fromLatin1(Format).replace(QLatin1String("%s"), Name);
}

std::string LocalFileName(const QString& Name)
{
    return QFile::encodeName(Name).toStdString();
}

// The text of a password field as 8-bit characters; the dialog refuses text the code page cannot
// hold, so this does not fail for what it accepted.
AnsiString FieldText(const QLineEdit* Field)
{
    return TryQStringToAnsi(Field->text()).value_or(AnsiString());
}

// Empties a password field. clear() can be undone, so the field would go on holding the text
// in its undo history; setting the text drops that history.
void EmptyField(QLineEdit* Field)
{
    SetSecretText(Field, QString());
}

// Why an open or a save failed, below the message that says it did: a wrong password, a missing
// file and a full disk would otherwise all read the same. The reasons name the file and never
// hold a password.
QString FailureDetail(const std::exception& Failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&Failure) != nullptr)
        return QStringLiteral("There is not enough memory.");
    return QString::fromLocal8Bit(Failure.what());
}

// Wipes the password when it goes out of scope, also when an exception passes.
struct TPasswordText
{
    AnsiString Text;
    TPasswordText() = default;
    TPasswordText(const TPasswordText&) = delete;
    TPasswordText& operator=(const TPasswordText&) = delete;
    ~TPasswordText() { SecureWipe(Text); }
};

} // namespace

void TLogoAppForm::ConnectDocument()
{
    RecordTree.OnSaveItem = [this](TOxMTree* Sender, TOxMTreeItem* Item, TStream& Stream) {
        WriteEntry(Sender, Item, Stream);
    };
    RecordTree.OnLoadItem = [this](TOxMTree* Sender, TOxMTreeItem* Item, TStream& Stream) {
        ReadEntry(Sender, Item, Stream);
    };
    connect(NewItem, &QAction::triggered, this, &TLogoAppForm::FileNew);
    connect(NewBtn, &QToolButton::clicked, this, &TLogoAppForm::FileNew);
    connect(OpenItem, &QAction::triggered, this, &TLogoAppForm::FileOpen);
    connect(OpenBtn, &QToolButton::clicked, this, &TLogoAppForm::FileOpen);
    connect(SaveItem, &QAction::triggered, this, &TLogoAppForm::FileSave);
    connect(SaveBtn, &QToolButton::clicked, this, &TLogoAppForm::FileSave);
    connect(SaveAsItem, &QAction::triggered, this, &TLogoAppForm::FileSaveAs);
    connect(CloseItem, &QAction::triggered, this, &TLogoAppForm::CloseBtnClick);
    MRUMgr->OnClick = [this](TMRUManager* Sender, const QString& RecentName) {
        MRUMgrClick(Sender, RecentName);
    };
}

void TLogoAppForm::WriteEntry(TOxMTree*, TOxMTreeItem* Item, TStream& Stream)
{
    const auto* entry = static_cast<const TEntryRec*>(Item->Data);
    // Every node carries an entry; an empty record keeps the stream readable if one did not.
    WriteEntryFields(Stream, entry != nullptr ? *entry : TEntryRec());
}

void TLogoAppForm::ReadEntry(TOxMTree*, TOxMTreeItem* Item, TStream& Stream)
{
    // Nodes arrive in pre-order, so the stack holds the path of view items down to the last one
    // made: climb it to the parent's item. A top-level node empties it. The parent's item is
    // looked at where it lies rather than popped and pushed back: the stack halves its buffer
    // on a pop and grows it again on the push, a reallocation for every record read.
    TOxTreeItem* parentItem = nullptr;
    while (!LoadStack.Empty()) {
        auto* top = static_cast<TOxTreeItem*>(LoadStack.List()[LoadStack.Count() - 1]);
        if (top->Data == Item->Parent) {
            parentItem = top;
            break;
        }
        LoadStack.Pop();
    }
    TOxTreeItem* viewItem = OxTree->Items()->AddItem(parentItem);
    viewItem->Data = Item;
    // Owned by the node from here on, so a read that fails below still releases it.
    auto* stored = new (FReadEntries.Take()) TEntryRec;
    Item->Data = stored;
    LoadStack.Push(viewItem);
    ReadEntryFields(Stream, *stored);
    // The new item already has room for the view's column texts, which ShowEntry fills.
    ShowEntry(viewItem);
}

namespace {

TPasswordDlg& PasswordDialog(TLogoAppForm& Form, TDialogs& Dialogs)
{
    if (PasswordDlg != nullptr)
        return *PasswordDlg;
    // Start-up makes the one dialog; a window made without it (tests, tools) keeps its own.
    if (auto* own = Form.findChild<TPasswordDlg*>(QString(), Qt::FindDirectChildrenOnly))
        return *own;
    return *new TPasswordDlg(Dialogs, &Form);
}

} // namespace

bool TLogoAppForm::SaveDocument(const QString& AFileName)
{
    TPasswordDlg& dialog = PasswordDialog(*this, FDialogs);
    EmptyField(dialog.Password);
    dialog.ConfPassword->show();
    dialog.ConfLabel->show();
    EmptyField(dialog.ConfPassword);

    TPasswordText password;
    for (;;) {
        if (FDialogs.ShowModal(dialog) != mrOk) {
            EmptyField(dialog.Password);
            EmptyField(dialog.ConfPassword);
            return false;
        }
        TPasswordText confirmed;
        // A try that did not match is wiped, not merely replaced.
        AssignSecret(password.Text, FieldText(dialog.Password));
        confirmed.Text = FieldText(dialog.ConfPassword);
        if (password.Text != confirmed.Text) {
            FDialogs.MessageBox(
                {QString::fromLatin1(SPswNotMatch), QString::fromLatin1(SAppCaption), TMsgIcon::None, mbOK});
            continue;
        }
        if (password.Text.empty()) {
            // The file would hold every entry in clear: only on the user's word, so Enter
            // (pressed once more after an empty password) answers No.
            const TModalResult answer =
                FDialogs.MessageBox({QString::fromLatin1(SNoPasswordSave), QString::fromLatin1(SAppCaption),
                                     TMsgIcon::Warning, mbYes | mbNo, mbNo});
            if (answer != mrYes)
                continue;
        }
        break;
    }
    EmptyField(dialog.Password);
    EmptyField(dialog.ConfPassword);

    try {
        SaveDocumentFile(LocalFileName(AFileName), RecordTree, password.Text);
    } catch (const std::exception& e) {
        FDialogs.MessageBox({Formatted(SFailedSave, AFileName), QString::fromLatin1(SAppCaption), TMsgIcon::None,
                             mbOK, 0, FailureDetail(e)});
        return false;
    }
    Modified = false;
    return true;
}

bool TLogoAppForm::LoadDocument(const QString& AFileName)
{
    TPasswordDlg& dialog = PasswordDialog(*this, FDialogs);
    EmptyField(dialog.Password);
    dialog.ConfPassword->hide();
    dialog.ConfLabel->hide();
    EmptyField(dialog.ConfPassword);
    if (FDialogs.ShowModal(dialog) != mrOk) {
        EmptyField(dialog.Password);
        return false;
    }
    TPasswordText password;
    password.Text = FieldText(dialog.Password);
    EmptyField(dialog.Password);

    while (!LoadStack.Empty())
        LoadStack.Pop();
    bool loaded = false;
    QString failure;
    {
        // One layout pass for the whole document, however many items it brings.
        TOxTreeLock lock(OxTree);
        try {
            LoadDocumentFile(LocalFileName(AFileName), RecordTree, password.Text);
            loaded = true;
        } catch (const std::exception& e) {
            failure = FailureDetail(e);
            // The reader has emptied the record tree already; the view's items point into it.
            OxTree->Items()->Clear();
            RecordTree.Clear();
        }
    }
    while (!LoadStack.Empty())
        LoadStack.Pop();
    if (!loaded) {
        CurrentItem = nullptr;
        DraggedItem = nullptr;
        UpdateRecordControls();
        FDialogs.MessageBox({Formatted(SFailedLoad, AFileName), QString::fromLatin1(SAppCaption), TMsgIcon::None,
                             mbOK, 0, failure});
        return false;
    }
    MRUMgr->Add(AFileName);
    return true;
}

bool TLogoAppForm::CloseDocument()
{
    if (!DocumentOpen)
        return true;
    if (Modified) {
        const TModalResult answer =
            FDialogs.MessageBox({QString::fromLatin1(SChanged), QString::fromLatin1(SAppCaption),
                                 TMsgIcon::Warning, mbYes | mbNo | mbCancel});
        if (answer == mrYes) {
            FileSave();
            if (Modified)
                return false;
        } else if (answer == mrNo) {
            Modified = false;
        } else {
            return false;
        }
    }
    DocumentOpen = false;
    RecordTree.Clear();
    OxTree->Items()->Clear();
    FileName = QString::fromLatin1(SUntitled);
    SetCaption();
    CurrentItem = nullptr;
    // Also when a drag is under way: the keyboard can close the document while the button is held.
    DraggedItem = nullptr;
    UpdateRecordControls();
    return true;
}

void TLogoAppForm::FileNew()
{
    if (DocumentOpen && !CloseDocument())
        return;
    OxTree->Items()->Clear();
    RecordTree.Clear();
    CurrentItem = nullptr;
    DraggedItem = nullptr;
    UpdateRecordControls();
    Modified = false;
    DocumentOpen = true;
    FileName = QString::fromLatin1(SUntitled);
    SetCaption();
}

void TLogoAppForm::FileOpen()
{
    if (DocumentOpen && !CloseDocument())
        return;
    if (!FDialogs.Execute(OpenDialog))
        return;
    const QString name = OpenDialog.FileName;
    if (LoadDocument(name)) {
        FileName = name;
        Modified = false;
        DocumentOpen = true;
        SetCaption();
    }
}

void TLogoAppForm::FileSave()
{
    if (FileName != QString::fromLatin1(SUntitled))
        SaveDocument(FileName);
    else
        FileSaveAs();
}

void TLogoAppForm::FileSaveAs()
{
    if (!FDialogs.Execute(SaveDialog))
        return;
    const QString name = SaveDialog.FileName;
    if (QFile::exists(name) && FDialogs.MessageDlg(Formatted(SOverwrite, name), TMsgDlgType::mtConfirmation,
                                                   mbYes | mbNo | mbCancel) != mrYes)
        return;
    if (!SaveDocument(name))
        return;
    FileName = name;
    Modified = false;
    SetCaption();
}

void TLogoAppForm::CloseBtnClick()
{
    if (!CloseDocument())
        return;
    CurrentItem = nullptr;
    UpdateRecordControls();
    Modified = false;
}

void TLogoAppForm::MRUMgrClick(TMRUManager*, const QString& RecentName)
{
    if (DocumentOpen && !CloseDocument())
        return;
    // The name is the list's own string: the list may change while the document is read.
    const QString name = RecentName;
    if (LoadDocument(name)) {
        FileName = name;
        Modified = false;
        DocumentOpen = true;
        SetCaption();
    }
}
