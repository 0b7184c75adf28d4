#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The language of the module's windows: Brazilian Portuguese for Qt's own
// texts (the standard dialogs, message box buttons, context menus) and for
// the widgets' locale (month and day names, the week starting on Sunday),
// whatever the workstation's language. The numbers and dates the module
// writes itself keep the workstation's separators (db::FormatSettings).
namespace ui {

// The locale of every window of the module. Windows take it from the module
// (TForm, the dialogs and pop-ups), not from the process's default, which a
// host of its own may have chosen.
QLocale moduleLocale();

// Qt's own translations folder, as Qt was built or configured (qt.conf).
QString qtTranslationsFolder();

// Installs Qt's Brazilian Portuguese texts (qtbase_pt_BR.qm) into the
// application object, from the first of the folders that holds the file,
// in place of those an earlier call installed, and with them the module's
// own Portuguese for the few texts Qt 6 looks up under names that file does
// not hold (the folder chooser's kinds of files). Returns the file loaded,
// empty when no folder holds it (Qt's English texts stay then).
QString installQtTranslations(const QStringList &folders);
// Takes them out of the application object again.
void removeQtTranslations();

} // namespace ui
