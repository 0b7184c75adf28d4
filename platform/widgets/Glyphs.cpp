#include "widgets/Glyphs.h"

#include <QFile>

// The resources sit in a static library: referring to their initialisation
// here makes every program that shows a glyph link them in and register them.
// Q_INIT_RESOURCE cannot stand inside a namespace.
static void registerGlyphResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(neogrid_icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace ui {

QString glyphPath(const QString &name)
{
    return QStringLiteral(":/neogrid/icons/16x16/%1.png").arg(name);
}

QIcon glyph(const QString &name)
{
    registerGlyphResources();
    const QString small = glyphPath(name);
    if (!QFile::exists(small))
        return QIcon();
    QIcon icon;
    icon.addFile(small, QSize(16, 16));
    icon.addFile(QStringLiteral(":/neogrid/icons/32x32/%1.png").arg(name), QSize(32, 32));
    return icon;
}

} // namespace ui
