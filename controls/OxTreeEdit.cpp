// In-place editing: an edit box or a drop-down list laid over a row's cell, its key and
// focus handlers, and the end of an edit that writes the text back or discards it.

#include "controls/OxTree.h"
#include "platform/gui/SecretText.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

// The editor's exit and key handlers. Keys are never consumed: the editor sees them too.
class TEditorHandlers : public QObject
{
public:
    TEditorHandlers(TCustomOxTree* Tree, QWidget* Editor) : QObject(Editor), FTree(Tree) {}

    // Detached before the editor is hidden, so that hiding it does not end the edit again.
    bool ExitHooked = true;
    // Set while the edit is being ended: a focus change caused by a validation handler
    // (a message box, say) must not end it a second time.
    bool Ending = false;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::FocusOut: {
            // Only a focus move inside the window is an exit: a popup (the list of the
            // drop-down) or another window becoming active is not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
            if (ExitHooked && !Ending && reason != Qt::PopupFocusReason &&
                reason != Qt::ActiveWindowFocusReason)
                FTree->EndEdit(false);
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(Event);
            if (Ending ||
                (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0)
                break;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (!enter && key->key() != Qt::Key_Escape)
                break;
            QWidget* const editor = static_cast<QWidget*>(parent());
            FTree->EndEdit(!enter);
            // The hidden editor does nothing with the key; Qt would hand it on to the tree,
            // which the platform never does.
            return editor->isHidden();
        }
        default:
            break;
        }
        return false;
    }

private:
    TCustomOxTree* FTree;
};

// Refuses characters the document code page cannot hold as they are typed or pasted, so
// that the edit text always converts back.
class TAnsiValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& Input, int&) const override
    {
        return TryQStringToAnsi(Input) ? Acceptable : Invalid;
    }
};

TEditorHandlers* HandlersOf(QWidget* Editor)
{
    // Without a meta-object of its own, qobject_cast (and so findChild) would take any child.
    if (Editor)
        for (QObject* child : Editor->children())
            if (auto* handlers = dynamic_cast<TEditorHandlers*>(child))
                return handlers;
    return nullptr;
}

void Hook(TCustomOxTree* Tree, QWidget* Editor)
{
    Editor->installEventFilter(new TEditorHandlers(Tree, Editor));
}

// A press on a widget that takes no focus gives it to the first ancestor that does, before
// the widget sees the press: a press on the header would focus the tree, which ends the
// edit by keeping it. While an editor is shown the header hands such focus on to the
// editor instead, so that its own press can discard the edit.
void KeepFocusOnHeaderPress(QWidget* Header, QWidget* Editor)
{
    if (!Header)
        return;
    Header->setFocusProxy(Editor);
    Header->setFocusPolicy(Editor ? Qt::ClickFocus : Qt::NoFocus);
}

// Frees an editor, later when it is in the middle of ending its edit (its handler may be
// running further up the stack).
void FreeEditor(QWidget* Editor)
{
    TEditorHandlers* handlers = HandlersOf(Editor);
    if (handlers && handlers->Ending) {
        handlers->ExitHooked = false;
        Editor->hide();
        Editor->deleteLater();
    } else {
        delete Editor;
    }
}

bool IsMainText(std::int32_t SectionIndex, std::int32_t MainTreeColumn)
{
    return SectionIndex == MainTreeColumn || SectionIndex == -1;
}

// The ColumnText entry of a section: the main column has none.
std::int32_t EntryIndex(std::int32_t SectionIndex, std::int32_t MainTreeColumn)
{
    return SectionIndex > MainTreeColumn ? SectionIndex - 1 : SectionIndex;
}

} // namespace

bool TCustomOxTree::InplaceEditorVisible() const
{
    return FInplaceEditor && !FInplaceEditor->isHidden();
}

void TCustomOxTree::EditItem(TOxTreeItem* Item, std::int32_t SectionIndex)
{
    if (!Item)
        throw EOxTreeError("OxTree Item not specified.");
    if (FVisibleRows.IndexOf(Item) < 0)
        EnsureVisible(Item);
    if (FInplaceEditor) {
        if (!FInplaceEditor->isHidden())
            EndEdit(true);
        // EndEdit may already have freed it.
        KeepFocusOnHeaderPress(FHeader, nullptr);
        FreeEditor(FInplaceEditor);
        FInplaceEditor = nullptr;
    }
    FEditedItem = Item;
    FEditedSection = SectionIndex;
    const TRect row = GetRowRect(FVisibleRows.IndexOf(Item));

    TOxHeaderSection* section = nullptr;
    if (SectionIndex != -1) {
        section = FHeader ? FHeader->Sections().Item(SectionIndex) : nullptr;
        if (!section || !section->Visible || !section->Editable())
            return;
    }
    const int fieldType = section ? section->FieldType() : -1;
    QComboBox* combo = nullptr;
    QLineEdit* edit = nullptr;
    if (fieldType == 8) {
        combo = new QComboBox(viewport());
        combo->hide();
        combo->setEditable(false);
        combo->setFrame(false);
        Hook(this, combo);
        FInplaceEditor = combo;
        combo->setCurrentIndex(0);
        DoComboEditShow(Item, section, combo);
    } else {
        if (fieldType == 0 || fieldType == 7 || fieldType == 9) {
            DoEditRequest(Item, section);
            // The handler may have ended this edit, started another or deleted the item.
            if (FEditedItem != Item || FInplaceEditor)
                return;
        }
        edit = new TSecretLineEdit(viewport());
        edit->hide();
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(text); padding: 0px; }"));
        edit->setValidator(new TAnsiValidator(edit));
        // Not cut at the edit's usual 32767 characters.
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setGeometry(0, 0, 0, 0);
        Hook(this, edit);
        FInplaceEditor = edit;
    }
    if (FEditedItem != Item || FInplaceEditor != (combo ? static_cast<QWidget*>(combo) : edit))
        return;

    const bool mainText = IsMainText(SectionIndex, FMainTreeColumn);
    const std::int32_t l = mainText ? Item->TextLeft : section->Left();
    if (l < FLeftPosition || l > ClientWidth() + FLeftPosition)
        SetLeftPosition(l);
    const std::int32_t left = l - FLeftPosition;
    std::int32_t right;
    AnsiString text;
    if (mainText) {
        right = left + TextWidth(Item->Text()) + (combo ? 20 : 5);
        text = Item->Text();
    } else {
        right = left + section->Width();
        const std::int32_t entry = EntryIndex(SectionIndex, FMainTreeColumn);
        if (entry >= 0 && entry < Item->ColumnText().Count())
            text = Item->ColumnText().Strings(entry);
    }
    if (right >= ClientWidth())
        right = ClientWidth() - 1;
    // A cell starting at the client's right edge leaves no room: an empty editor, not a
    // negative size.
    const std::int32_t width = std::max(0, right - left);

    const std::int32_t fontHeight = std::abs(FFont.Height());
    if (edit) {
        // A masked column shows "******" for its texts; its editor masks them too.
        edit->setEchoMode(!mainText && section->Password ? QLineEdit::Password : QLineEdit::Normal);
        edit->setGeometry(left, row.Top, width, fontHeight + 2);
        SetSecretText(edit, AnsiToQString(text));
        edit->setModified(false);
        edit->selectAll();
        edit->show();
        edit->setFocus(Qt::OtherFocusReason);
        KeepFocusOnHeaderPress(FHeader, edit);
        edit->setFont(FFont.ToQFont());
    } else {
        combo->setGeometry(left, row.Top, width, row.Bottom - row.Top);
        TFont font(FFont);
        font.SetHeight(fontHeight - 3);
        combo->setFont(font.ToQFont());
        combo->show();
        combo->setFocus(Qt::OtherFocusReason);
        KeepFocusOnHeaderPress(FHeader, combo);
    }
}

void TCustomOxTree::EditFocused(TOxTreeItem* Item)
{
    if (!FDoInplaceEdit)
        return;
    EndEdit(true);
    // As the slow second click: without shown columns there is no section to check.
    EditItem(Item, ShowColumns() ? FMainTreeColumn : -1);
}

void TCustomOxTree::EndEdit(bool Cancel)
{
    if (!FInplaceEditor || !FEditedItem || FInplaceEditor->isHidden()) {
        // An edit being ended further up the stack (its edited item was deleted meanwhile)
        // hides the editor and gives the focus back there.
        if (const TEditorHandlers* handlers = HandlersOf(FInplaceEditor); handlers && handlers->Ending) {
            FEditedItem = nullptr;
            return;
        }
        if (FInplaceEditor) {
            KeepFocusOnHeaderPress(FHeader, nullptr);
            FreeEditor(FInplaceEditor);
        }
        FInplaceEditor = nullptr;
        FEditedItem = nullptr;
        return;
    }
    TEditorHandlers* handlers = HandlersOf(FInplaceEditor);
    if (handlers) {
        if (handlers->Ending)
            return;
        handlers->Ending = true;
    }
    QWidget* const editor = FInplaceEditor;
    TOxTreeItem* const item = FEditedItem;
    if (!Cancel) {
        TOxHeaderSection* section =
            ShowColumns() && FEditedSection != -1 ? FHeader->Sections().Item(FEditedSection) : nullptr;
        bool accept = true;
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const std::optional<AnsiString> newText = TryQStringToAnsi(edit->text());
            if (edit->isModified() && newText) {
                DoValidate(item, section, *newText, accept);
                // Unless the handler started another edit or deleted the item meanwhile.
                if (accept && FInplaceEditor == editor && FEditedItem == item) {
                    if (IsMainText(FEditedSection, FMainTreeColumn)) {
                        item->SetText(*newText);
                    } else {
                        const std::int32_t entry = EntryIndex(FEditedSection, FMainTreeColumn);
                        TStringList& texts = item->ColumnText();
                        // One change notice (and one re-sort) for the padding and the text.
                        texts.BeginUpdate();
                        while (texts.Count() <= entry)
                            texts.Add(AnsiString());
                        texts.SetStrings(entry, *newText);
                        texts.EndUpdate();
                    }
                }
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            DoValidateCombo(item, section, combo, accept);
        }
    }
    // A handler may have freed the editor (a new edit, a deletion) in the meantime.
    if (FInplaceEditor != editor)
        return;
    if (handlers) {
        handlers->ExitHooked = false;
        handlers->Ending = false;
    }
    if (FDestroying) {
        // Freed now, while the tree its handlers refer to still exists. Hiding it would first
        // hand its focus on along a chain of half-destroyed widgets.
        KeepFocusOnHeaderPress(FHeader, nullptr);
        editor->clearFocus();
        delete FInplaceEditor;
        FInplaceEditor = nullptr;
    } else {
        KeepFocusOnHeaderPress(FHeader, nullptr);
        editor->hide();
    }
    if (FEditedItem && !FDestroying) {
        FEditedItem->RedrawItem(true);
        if (!FIsUpdating)
            Update();
    }
    FEditedItem = nullptr;
    if (!FDestroying)
        setFocus(Qt::OtherFocusReason);
}

void TCustomOxTree::DoEditRequest(TOxTreeItem* Item, TOxHeaderSection* Section)
{
    if (FDestroying)
        return;
    if (OnEditRequest)
        OnEditRequest(this, Item, Section);
}

void TCustomOxTree::DoComboEditShow(TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Combobox)
{
    if (FDestroying)
        return;
    if (OnComboEditShow)
        OnComboEditShow(this, Item, Section, Combobox);
}

void TCustomOxTree::DoValidateCombo(TOxTreeItem* Item, TOxHeaderSection* Section, QComboBox* Combo,
                                    bool& Accept)
{
    if (FDestroying)
        return;
    if (OnValidateCombo)
        OnValidateCombo(this, Item, Section, Combo, Accept);
}

void TCustomOxTree::DoValidate(TOxTreeItem* Item, TOxHeaderSection* Section, const AnsiString& Text,
                               bool& Accept)
{
    if (FDestroying)
        return;
    if (OnValidateInplaceEdit)
        OnValidateInplaceEdit(this, Item, Section, Text, Accept);
}
