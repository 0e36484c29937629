/*
 * Picks the dialogs' start folder by asking the file system anew on each call.
 */
#include "app/StartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

QString DialogStartFolder(const QString& ProgramFolder)
{
    const QFileInfo program(ProgramFolder);
    // Write permission alone would also admit a shared folder that belongs to another user.
    if (program.isDir() && program.isWritable() && program.ownerId() == ::getuid())
        return ProgramFolder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    return QDir(documents).absolutePath() + QLatin1Char('/');
}
