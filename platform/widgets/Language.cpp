#include "widgets/Language.h"

#include "Compat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTranslator>

namespace ui {

namespace {

const QString QtBaseTranslations = QStringLiteral("qtbase_pt_BR.qm");

QPointer<QTranslator> &installedTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QLocale moduleLocale()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QString qtTranslationsFolder()
{
    return compat::qtTranslationsPath();
}

QString installQtTranslations(const QStringList &folders)
{
    removeQtTranslations();
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return QString();
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString file = QDir(folder).filePath(QtBaseTranslations);
        // Owned by the application object, so that it goes with it.
        auto *translator = new QTranslator(app);
        if (QFileInfo::exists(file) && translator->load(file)) {
            app->installTranslator(translator);
            installedTranslator() = translator;
            return file;
        }
        delete translator;
    }
    return QString();
}

void removeQtTranslations()
{
    if (QTranslator *translator = installedTranslator()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

} // namespace ui
