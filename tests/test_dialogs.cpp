// The module's own dialogs as a user meets them, with the toolkit's real
// windows: the folder chooser that offers to create a folder typed there,
// and the standard dialogs, message boxes, context menus and the calendar
// in Brazilian Portuguese, the week starting on Sunday, whatever the
// workstation's language, while the module's own numbers and dates keep
// the workstation's separators.
#include "support/TestDb.h"

#include "db/FormatSettings.h"
#include "host/ModuleLifecycle.h"
#include "widgets/DateEdit.h"
#include "widgets/Dialogs.h"
#include "widgets/Form.h"
#include "widgets/Language.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Waits, inside the modal run under way, for a top-level window of kind T
// to be the active modal one, and runs `step` on it. A window that does
// not come within 10 seconds fails the test; `giveUp` then closes whatever
// is open, so that a broken test ends instead of hanging.
template <class T>
void whenModal(std::function<void(T *)> step)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [timer, poll, step] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            const std::function<void(T *)> run = step; // the captures go with the poll
            *poll = nullptr;
            run(w);
            return;
        }
        if (timer->elapsed() > 10000) {
            *poll = nullptr;
            QTest::qFail("the expected dialog never came", __FILE__, __LINE__);
            while (QWidget *open = QApplication::activeModalWidget())
                if (auto *d = qobject_cast<QDialog *>(open))
                    d->reject();
                else
                    open->close();
            return;
        }
        QTimer::singleShot(20, qApp, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
}

QAbstractButton *acceptButton(QFileDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    if (box == nullptr)
        return nullptr;
    for (QAbstractButton *b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return b;
    return nullptr;
}

QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    return texts;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A workstation in English: the module's windows speak Portuguese all the same.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        module::load();
        ui::setDialogSeam(nullptr); // the real dialogs
    }
    void cleanupTestCase() { module::libExit(); }

    // A folder typed in the chooser that does not exist yet: the chooser
    // asks before it creates it; "Sim" creates it (with its parents) and
    // returns it, "Não" leaves the chooser open and creates nothing.
    void folderChooserCreatesATypedFolder_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("Sim creates and returns it") << true;
        QTest::newRow("Não creates nothing") << false;
    }
    void folderChooserCreatesATypedFolder()
    {
        QFETCH(bool, create);
        QTemporaryDir dir;
        const QString wanted = dir.path() + "/saida/neogrid";
        QString question;
        QStringList answers;
        QString chooserButton;
        QString lookIn;
        whenModal<QFileDialog>([&](QFileDialog *chooser) {
            QAbstractButton *choose = acceptButton(chooser);
            QVERIFY(choose);
            chooserButton = choose->text();
            if (auto *label = chooser->findChild<QLabel *>("lookInLabel"))
                lookIn = label->text();
            auto *name = chooser->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(wanted);
            whenModal<QMessageBox>([&, chooser](QMessageBox *box) {
                question = box->text();
                answers = buttonTexts(box);
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == (create ? "&Sim" : "&Não"))
                        b->click();
                if (box->isVisible())
                    box->reject();
                if (!create) {
                    // Still choosing: nothing was created.
                    QTimer::singleShot(50, chooser, [chooser] {
                        QVERIFY(chooser->isVisible());
                        chooser->reject();
                    });
                }
            });
            choose->click();
        });
        const std::optional<QString> chosen = ui::SelectDirectory(dir.path());

        QCOMPARE(chooserButton, QString("Es&colher"));
        QCOMPARE(lookIn, QString("Procurar em:"));
        QVERIFY2(question.contains(QDir::toNativeSeparators(wanted)) && question.contains("Deseja criá-la?"),
                 qPrintable(question));
        answers.sort();
        QCOMPARE(answers, (QStringList{"&Não", "&Sim"}));
        QCOMPARE(QFileInfo(wanted).isDir(), create);
        if (create)
            QCOMPARE(chosen.value_or(QString()), wanted);
        else
            QVERIFY(!chosen.has_value());
    }

    // A folder typed in the detail that does not exist yet: the chooser
    // opens in the nearest folder that does, with the rest of the path typed
    // in, and offers to create the whole path, asking first.
    void folderChooserStartsAtTheNearestFolderThatExists()
    {
        QTemporaryDir dir;
        const QString typed = dir.path() + "/não existe/Relatórios NeoGrid";
        QString lookedIn;
        QString name;
        QString question;
        whenModal<QFileDialog>([&](QFileDialog *chooser) {
            lookedIn = chooser->directory().absolutePath();
            name = chooser->findChild<QLineEdit *>("fileNameEdit")->text();
            whenModal<QMessageBox>([&](QMessageBox *box) {
                question = box->text();
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == "&Sim")
                        b->click();
            });
            acceptButton(chooser)->click();
        });
        const std::optional<QString> chosen = ui::SelectDirectory(typed);
        QCOMPARE(lookedIn, dir.path());
        QCOMPARE(name, QDir::toNativeSeparators("não existe/Relatórios NeoGrid"));
        QVERIFY2(question.contains(QDir::toNativeSeparators(typed)), qPrintable(question));
        QCOMPARE(chosen.value_or(QString()), typed);
        QVERIFY(QFileInfo(typed).isDir());
    }

    // Texts of the folder chooser that Qt's Portuguese file lacks for Qt 6
    // (the kinds of files in its type column) come from the module.
    void folderChooserKindsInPortuguese()
    {
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                 QString("Pasta"));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File"), QString("Arquivo %1"));
        // Every other text is Qt's own.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Procurar em:"));
    }

    // The message boxes and the standard context menu of an edit.
    void boxesAndMenusSpeakPortuguese()
    {
        QString title;
        QStringList answers;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            answers = buttonTexts(box);
            box->reject();
        });
        ui::MessageDlg("Dados alterados. Deseja gravar o registro?", ui::MsgType::Confirmation,
                       ui::Buttons::YesNoCancel);
        QCOMPARE(title, QString("Confirmação"));
        answers.sort();
        QCOMPARE(answers, (QStringList{"&Não", "&Sim", "Cancelar"}));

        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                items << a->text().section('\t', 0, 0);
        QVERIFY2(items.contains("&Copiar") && items.contains("Selecionar tudo"), qPrintable(items.join(", ")));
    }

    // The windows' locale is Brazilian Portuguese: the calendar names the
    // months in Portuguese and starts the week on Sunday. The module's own
    // dates and numbers keep the workstation's separators.
    void calendarInPortugueseFromSunday()
    {
        TForm form;
        auto *edit = new TcxDateEdit(&form, "cxDateEdit1");
        QCOMPARE(form.locale().name(), QString("pt_BR"));
        edit->setDate(QDate(2024, 12, 25));
        edit->DropDown();
        QCalendarWidget *calendar = edit->calendar();
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(calendar->locale().name(), QString("pt_BR"));
        auto *month = calendar->findChild<QToolButton *>("qt_calendar_monthbutton");
        QVERIFY(month);
        QCOMPARE(month->text().toLower(), QString("dezembro"));

        db::FormatSettings &fs = db::FormatSettings::current();
        const db::FormatSettings kept = fs;
        fs.dateSeparator = QLatin1Char('-');
        edit->setDate(QDate(2024, 12, 31));
        QCOMPARE(edit->editor()->text(), QString("31-12-2024"));
        QCOMPARE(db::FormatSettings::fromSystemLocale().decimalSeparator, QString(QLocale::system().decimalPoint()).at(0));
        fs = kept;
    }

    // Qt's translations are looked for beside the module's file first, then
    // in Qt's own translations folder.
    void translationsBesideTheModuleFirst()
    {
        QTemporaryDir beside;
        QTemporaryDir empty;
        const QString qtFolder = ui::qtTranslationsFolder();
        QVERIFY(QFile::copy(qtFolder + "/qtbase_pt_BR.qm", beside.path() + "/qtbase_pt_BR.qm"));
        QCOMPARE(ui::installQtTranslations({beside.path(), qtFolder}), beside.path() + "/qtbase_pt_BR.qm");
        QCOMPARE(ui::installQtTranslations({empty.path(), qtFolder}), qtFolder + "/qtbase_pt_BR.qm");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Procurar em:"));
        QCOMPARE(ui::installQtTranslations({empty.path()}), QString());
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
        module::libExit();
        module::load(); // as the module found them
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Procurar em:"));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
