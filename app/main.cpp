/*
 * Builds the dialogs, main window and password dialog as locals of main, then runs the Qt event
 * loop and returns its exit code.
 */
#include "app/AppResources.h"
#include "app/FormTools.h"
#include "app/LogoMain.h"
#include "app/frmPassword.h"
#include "platform/core/ProcessMemory.h"
#include "platform/gui/services/Application.h"
#include "platform/gui/services/QtDialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ProtectProcessMemory();
    QApplication qtApplication(argc, argv);
    QApplication::setFont(FormFont("MS Sans Serif", -11));

    TApplication application;
    TQtDialogs dialogs;
    TLogoAppForm form(dialogs);
    dialogs.SetParent(&form);
    application.SetTitle(QStringLiteral("Pardolin"));
    application.SetHelpFile(HelpFileSetting(QString::fromLatin1(RegistryKey), DefaultHelpFile()));
    TPasswordDlg passwordDlg(dialogs, &form);
    PasswordDlg = &passwordDlg;

    form.show();
    const int result = QApplication::exec();
    // Cleared while passwordDlg still exists: the locals are destroyed on return, and the global
    // would otherwise dangle.
    PasswordDlg = nullptr;
    return result;
}
