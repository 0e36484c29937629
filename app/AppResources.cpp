/*
 * Registers the Qt resources linked into the program and hands out what is stored in them. The
 * functions that read or name a resource call InitAppResources first, so callers need no set
 * order.
 */
#include "app/AppResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QtGlobal>

// Q_INIT_RESOURCE may not be used inside a namespace.
static void InitResourcesOnce()
{
    Q_INIT_RESOURCE(app);
}

void InitAppResources()
{
    // A static local is initialised once, even with several threads; the comma expression runs the
    // registration and yields true.
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}

QIcon ProgramIcon()
{
    InitAppResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/pardolin-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString DefaultHelpFile()
{
    InitAppResources();
    // From /opt/app/bin this leads to /opt/app/share/pardolin/help/contents.html once cleanPath
    // has resolved the "..".
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral("../share/pardolin/help/contents.html"));
    if (QFile::exists(installed))
        return QDir::cleanPath(installed);
    return QStringLiteral(":/help/contents.html");
}

namespace {

QByteArray ResourceBytes(const QString& Name)
{
    InitAppResources();
    QFile file(Name);
    // A resource that does not open gives an empty array, not an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray ImageListBitmapValue()
{
    return ResourceBytes(QStringLiteral(":/images/OxImgList.Bitmap"));
}

QByteArray HeaderSectionsDataValue()
{
    return ResourceBytes(QStringLiteral(":/images/OxTree.HeaderSections.Data"));
}
