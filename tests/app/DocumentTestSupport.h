#pragma once
// The main window with a scripted dialogs service, a temporary folder for documents and
// helpers that build entries, answer the password dialog and describe both trees.

#include "app/LogoMain.h"
#include "app/LogoStrs.h"
#include "app/frmPassword.h"
#include "app/frmRecProp.h"
#include "platform/gui/services/MRUManager.h"
#include "platform/gui/services/TempSettings.h"
#include "platform/gui/services/TestDialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace doctest {

struct TRecordTexts
{
    QString SiteName{}, URL{}, UserName{}, Account{}, Password{}, Info{};
};

// What the password dialog looked like when it was shown.
struct TPasswordShown
{
    bool ConfirmVisible = false;
    QString Password, ConfPassword;
};

class DocumentWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Form = std::make_unique<TLogoAppForm>(Dialogs);
        Form->show();
    }
    void TearDown() override
    {
        if (Form) {
            // Whatever a test left changed is dropped without a prompt.
            Form->Modified = false;
            Form->close();
        }
        EXPECT_TRUE(Dialogs.Unexpected.isEmpty()) << Dialogs.Unexpected.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Dialogs.Pending(), 0u) << "answers left unused";
    }

    QString Path(const char* Name) const { return QDir(Folder.path()).filePath(QString::fromLatin1(Name)); }
    static QByteArray FileBytes(const QString& Name)
    {
        QFile file(Name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void WriteBytes(const QString& Name, const QByteArray& Bytes)
    {
        QFile file(Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(Bytes), Bytes.size());
    }

    TOxTreeItem* AddFolder(const QString& Name, TOxTreeItem* Into = nullptr)
    {
        Form->CurrentItem = Into;
        Dialogs.AnswerInput(Name);
        Form->NewFoldItemClick();
        return Form->CurrentItem;
    }
    TOxTreeItem* AddRecord(const TRecordTexts& Texts, TOxTreeItem* Into = nullptr)
    {
        Form->CurrentItem = Into;
        Dialogs.AnswerForm([Texts](QDialog& Dialog) {
            auto& form = static_cast<TRecPropsForm&>(Dialog);
            form.SiteNameEdit->setText(Texts.SiteName);
            form.URLEdit->setText(Texts.URL);
            form.UNameEdit->setText(Texts.UserName);
            form.AcctEdit->setText(Texts.Account);
            form.PswEdit->setText(Texts.Password);
            form.InfoMemo->setPlainText(Texts.Info);
            QTest::mouseClick(form.OKBtn, Qt::LeftButton);
        });
        Form->NewRecItemClick();
        return Form->CurrentItem;
    }

    // Answers the next password dialog by typing into its fields and pressing OK (or Cancel).
    void AnswerPassword(const QString& Password, const QString& Confirmation, bool Ok = true)
    {
        Dialogs.AnswerForm([this, Password, Confirmation, Ok](QDialog& Dialog) {
            auto& dialog = static_cast<TPasswordDlg&>(Dialog);
            PasswordShown.push_back(
                {!dialog.ConfPassword->isHidden(), dialog.Password->text(), dialog.ConfPassword->text()});
            dialog.Password->setText(Password);
            if (!dialog.ConfPassword->isHidden())
                dialog.ConfPassword->setText(Confirmation);
            QTest::mouseClick(Ok ? dialog.OKBtn : dialog.CancelBtn, Qt::LeftButton);
        });
    }
    void AnswerPassword(const QString& Password) { AnswerPassword(Password, Password); }
    void CancelPassword() { AnswerPassword(QString(), QString(), false); }

    // Saves through Save As under a new name (no overwrite question) with Password.
    void SaveAs(const QString& Name, const QString& Password)
    {
        Dialogs.AnswerFile(Name);
        AnswerPassword(Password);
        Form->FileSaveAs();
    }
    void Open(const QString& Name, const QString& Password)
    {
        Dialogs.AnswerFile(Name);
        AnswerPassword(Password);
        Form->FileOpen();
    }
    // An open that reports "Failed to load %s", answered with OK.
    void OpenFailing(const QString& Name, const QString& Password)
    {
        Dialogs.AnswerFile(Name);
        AnswerPassword(Password);
        Dialogs.AnswerMessage(mrOk);
        Form->FileOpen();
    }
    // The password dialog in use (made by the first save or open).
    TPasswordDlg& PasswordDlgOf() const
    {
        if (PasswordDlg != nullptr)
            return *PasswordDlg;
        return *Form->findChild<TPasswordDlg*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // The view, one line per item in pre-order: indent, picture, then the six texts.
    std::string ViewText() const
    {
        std::string out;
        std::function<void(const TOxTreeItem*, int)> walk = [&](const TOxTreeItem* Item, int Depth) {
            for (std::int32_t i = 0; i < Item->ChildCount(); ++i) {
                const TOxTreeItem* child = Item->Child(i);
                out += std::string(std::size_t(Depth) * 2, ' ') + std::to_string(child->ImageIndex()) + ' ' +
                       child->Text();
                // A folder made in the window has no column texts yet, a folder read has five
                // empty ones: both show the same.
                for (std::int32_t c = 0; c < 5; ++c)
                    out += '|' +
                           (c < child->ColumnText().Count() ? child->ColumnText().Strings(c) : AnsiString());
                out += '\n';
                walk(child, Depth + 1);
            }
        };
        walk(Form->OxTree->Items()->RootItem(), 0);
        return out;
    }
    // The record tree in the same form, from the entries themselves.
    std::string RecordTreeText() const
    {
        std::string out;
        std::function<void(const TOxMTreeItem*, int)> walk = [&](const TOxMTreeItem* Node, int Depth) {
            for (std::int32_t i = 0; i < Node->List.Count(); ++i) {
                const auto* child = static_cast<const TOxMTreeItem*>(Node->List.Get(i));
                const auto* e = static_cast<const TEntryRec*>(child->Data);
                out += std::string(std::size_t(Depth) * 2, ' ') + (e->IsFolder ? "0 " : "2 ") + e->SiteName;
                for (const AnsiString* text : {&e->URL, &e->UserName, &e->Account, &e->Password, &e->Info})
                    out += '|' + *text;
                out += '\n';
                walk(child, Depth + 1);
            }
        };
        walk(Form->RecordTree.Root(), 0);
        return out;
    }
    // Every view item's Data is the node at the same place of the record tree.
    void ExpectInStep() const
    {
        std::function<void(const TOxTreeItem*, const TOxMTreeItem*)> compare = [&](const TOxTreeItem* Item,
                                                                                   const TOxMTreeItem* Node) {
            ASSERT_EQ(Item->ChildCount(), Node->List.Count());
            for (std::int32_t i = 0; i < Item->ChildCount(); ++i) {
                ASSERT_EQ(Item->Child(i)->Data, Node->List.Get(i));
                compare(Item->Child(i), static_cast<const TOxMTreeItem*>(Node->List.Get(i)));
            }
        };
        compare(Form->OxTree->Items()->RootItem(), Form->RecordTree.Root());
    }
    bool IsEmpty() const { return Form->OxTree->Items()->Count() == 0 && Form->RecordTree.Count() == 0; }

    // The messages shown, in order (message boxes and message dialogs).
    QStringList Messages() const
    {
        QStringList out;
        for (const auto& asked : Dialogs.Asked)
            if (asked.Kind == TTestDialogs::kMessage)
                out << asked.Message.Text;
        return out;
    }
    int CountAsked(TTestDialogs::TKind Kind) const
    {
        int n = 0;
        for (const auto& asked : Dialogs.Asked)
            n += asked.Kind == Kind;
        return n;
    }
    QString Caption() const { return Form->windowTitle(); }
    static QString CaptionFor(const QString& Name) { return QStringLiteral("Pardolin - ") + Name; }

    TTempSettings Settings;
    QTemporaryDir Folder;
    TTestDialogs Dialogs;
    std::unique_ptr<TLogoAppForm> Form;
    std::vector<TPasswordShown> PasswordShown;
};

} // namespace doctest
