#include "ModuleCore.h"

#include "SettingsText.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/FormatSettings.h"

#include <QCoreApplication>

namespace module::core {

void load()
{
    db::FormatSettings::current() = db::FormatSettings::fromSystemLocale();
    if (!Global_Library)
        Global_Library = new TGlobal_Library(QCoreApplication::instance());
    db::FormatSettings::current().shortDateFormat = QStringLiteral("dd/mm/yyyy");
}

void release()
{
    TGlobal_Library *lib = Global_Library;
    Global_Library = nullptr;
    delete lib;
}

void connect(const QString &settingsText)
{
    if (!Global_Library)
        load();
    const SettingsText settings = SettingsText::parse(settingsText);
    db::Connection *c = Global_Library->DBXConnection;
    c->setDatabase(settings.value(QStringLiteral("SERVER NAME")));
    c->setUserName(settings.value(QStringLiteral("USER NAME")));
    c->setPassword(settings.value(QStringLiteral("PASSWORD")));
    const QString company = settings.value(QStringLiteral("DEFAULT COMPANY"));
    if (company.isEmpty())
        c->removeParam(QStringLiteral("DEFAULT COMPANY"));
    else
        c->setParam(QStringLiteral("DEFAULT COMPANY"), company);
    c->open();
}

} // namespace module::core
