#pragma once

#include <QIcon>
#include <QString>

// The icons of the module's buttons, compiled into the module's resources
// (resources/neogrid_icons.qrc, from the Tango icon theme): nothing is looked
// up at run time.
namespace ui {

// The resource path of a glyph by its Tango name ("document-save").
QString glyphPath(const QString &name);
// The glyph at 16 and 32 pixels; a null icon for a name the resources lack.
QIcon glyph(const QString &name);

} // namespace ui
