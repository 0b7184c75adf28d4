#include "widgets/Language.h"

#include "QtCompat.h"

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

// Texts of Qt's dialogs that Qt's Portuguese file lacks: Qt 6 names the
// kinds of files in the folder chooser's type column under the icon
// provider's name, which the file (made for Qt 5's names) does not hold.
class MissingQtTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct
        {
            const char *english;
            const char *portuguese;
        } texts[] = {
            {"Folder", "Pasta"},   {"File Folder", "Pasta de arquivos"}, {"Drive", "Unidade"},
            {"File", "Arquivo"}, {"%1 File", "Arquivo %1"},             {"Shortcut", "Atalho"},
            {"Alias", "Atalho"},
        };
        for (const auto &t : texts)
            if (qstrcmp(sourceText, t.english) == 0)
                return QString::fromUtf8(t.portuguese);
        return QString();
    }
};

QPointer<QTranslator> &missingTexts()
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
            missingTexts() = new MissingQtTexts(app);
            app->installTranslator(missingTexts());
            return file;
        }
        delete translator;
    }
    return QString();
}

void removeQtTranslations()
{
    for (QPointer<QTranslator> *installed : {&missingTexts(), &installedTranslator()}) {
        if (QTranslator *translator = *installed) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}

} // namespace ui
