#include "platform/gui/Glyphs.h"

#include "platform/core/Exception.h"

#include <QFile>

// The resources live in a static library; naming them keeps the linker from dropping them.
static void InitGlyphResources()
{
    Q_INIT_RESOURCE(Glyphs_PlusMinus);
}

QImage LoadGlyph(const QString& ResourceName)
{
    static const bool Initialised = (InitGlyphResources(), true);
    (void)Initialised;
    QImage Image;
    const QString Path = QStringLiteral(":/glyphs/%1.bmp").arg(ResourceName);
    if (ResourceName.isEmpty() || ResourceName.contains(QLatin1Char('/')) || !QFile::exists(Path) ||
        !Image.load(Path, "BMP"))
        throw Exception("Resource " + ResourceName.toStdString() + " not found");
    return Image;
}
