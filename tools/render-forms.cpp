// Renders the framework's forms and the search dialog to PNG files, so that
// their look can be checked without a display:
//
//   render-forms OUTDIR [--settings FILE]
//
// With the host's settings text in FILE the module connects to that database
// and the search dialog and the sample grids show rows; without it they are
// rendered empty. Runs offscreen unless a platform is chosen.
#include "data/U_Global_Library.h"
#include "db/BackgroundRead.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/C_DetailGridXE.h"
#include "forms/C_EntryGridXE.h"
#include "forms/C_PesquisaGlobal7.h"
#include "forms/C_PesquisaGlobalXE.h"
#include "forms/C_Single_FormXE.h"
#include "forms/ModuleSearchDialogs.h"
#include "host/ModuleLifecycle.h"
#include "widgets/DataControls.h"
#include "widgets/DateEdit.h"
#include "widgets/Dialogs.h"
#include "widgets/Grids.h"

#include "Process.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QMenu>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool save(QWidget *w, const QDir &dir, const QString &name)
{
    w->ensurePolished();
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        err() << "render-forms: cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

// Shows a form long enough for its layout to settle, then grabs it.
bool render(TForm *form, const QDir &dir, const QString &name)
{
    form->Show();
    QCoreApplication::processEvents();
    const bool ok = save(form, dir, name);
    form->hide();
    return ok;
}

bool renderMenu(TPopupMenu *menu, const QDir &dir, const QString &name)
{
    menu->menu()->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    const bool ok = save(menu->menu(), dir, name);
    menu->menu()->hide();
    return ok;
}

// A record screen with the data-aware controls, as the screens build them.
class SampleRecord : public TCF_DetailGridXE
{
public:
    SampleRecord(TDataSource *source, TDataSource *rows)
    {
        setCaption(QStringLiteral("Registro - exemplo de controles"));
        auto *form = new QFormLayout(ClientArea());
        form->setContentsMargins(10, 10, 10, 10);
        auto *nome = new TDBEdit(ClientArea(), QStringLiteral("DBEditNome"));
        nome->setDataSource(source);
        nome->setDataField(QStringLiteral("Razão Social"));
        auto *codigo = new TDBText(ClientArea(), QStringLiteral("DBText1"));
        codigo->setDataSource(source);
        codigo->setDataField(QStringLiteral("Empresa"));
        auto *ativo = new TDBCheckBox(ClientArea(), QStringLiteral("DBCheckBox1"), QStringLiteral("Integração Ativa"));
        ativo->ValueChecked = QStringLiteral("1");
        ativo->ValueUnchecked = QStringLiteral("0");
        ativo->setDataSource(source);
        ativo->setDataField(QStringLiteral("Ativo"));
        auto *data = new TcxDateEdit(ClientArea(), QStringLiteral("cxDateEdit1"));
        data->setDate(QDate(2024, 3, 31));
        auto *grid = new TcxGrid(ClientArea(), QStringLiteral("cxGrid"));
        auto *view = new TcxGridDBTableView(grid, QStringLiteral("cxGridDBTV"));
        view->CreateColumn({.name = QStringLiteral("colEmpresa"), .caption = QStringLiteral("Empresa"),
                            .fieldName = QStringLiteral("Empresa"), .width = 60, .kind = ui::ColumnKind::Number});
        view->CreateColumn({.name = QStringLiteral("colRazao"), .caption = QStringLiteral("Razão Social"),
                            .fieldName = QStringLiteral("Razão Social"), .width = 400});
        view->CreateColumn({.name = QStringLiteral("colAtivo"), .caption = QStringLiteral("Ativo"),
                            .fieldName = QStringLiteral("Ativo"), .width = 41, .kind = ui::ColumnKind::CheckBox,
                            .editable = true, .immediatePost = true});
        view->setColumnAutoWidth(true);
        view->setEditing(true);
        view->setDataSource(rows);
        form->addRow(new TLabel(ClientArea(), QStringLiteral("Label1"), QStringLiteral("Empresa")), codigo);
        form->addRow(new TLabel(ClientArea(), QStringLiteral("Label2"), QStringLiteral("Razão Social")), nome);
        form->addRow(QString(), ativo);
        form->addRow(new TLabel(ClientArea(), QStringLiteral("Label3"), QStringLiteral("Data")), data);
        form->addRow(grid);
    }
};

const char *const SampleRows =
    "select 1 \"Empresa\", 'DISTRIBUIDORA ALFA LTDA' \"Razão Social\", '1' \"Ativo\" from dual union all "
    "select 2, 'COMERCIAL BETA S/A', '0' from dual union all "
    "select 3, 'GAMA ATACADO E VAREJO', null from dual union all "
    "select 4, 'DELTA PRODUTOS ALIMENTÍCIOS', '1' from dual";

const char *const SearchRows =
    "select 101 \"Código\", 'VIRIVOVO INDÚSTRIA DE ALIMENTOS' \"Razão Social\" from dual union all "
    "select 102, 'VIRIVOVO NORDESTE' from dual union all "
    "select 215, 'ATACADÃO CENTRAL' from dual union all "
    "select 330, 'O''BRIEN & FILHOS' from dual";

} // namespace

int main(int argc, char **argv)
{
    compat::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the form framework's windows to PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("Folder for the PNG files."));
    QCommandLineOption settings(QStringLiteral("settings"),
                                QStringLiteral("Host settings text; the module connects and shows rows."),
                                QStringLiteral("file"));
    parser.addOption(settings);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        err() << "render-forms: give the output folder\n";
        return 2;
    }
    QDir dir(parser.positionalArguments().first());
    if (!dir.mkpath(QStringLiteral("."))) {
        err() << "render-forms: cannot create " << dir.path() << "\n";
        return 1;
    }

    module::load();
    bool connected = false;
    if (parser.isSet(settings)) {
        QFile f(parser.value(settings));
        if (!f.open(QIODevice::ReadOnly)) {
            err() << "render-forms: cannot read " << f.fileName() << "\n";
            return 1;
        }
        try {
            module::dbSync(QString::fromLocal8Bit(f.readAll()));
            connected = true;
        } catch (const std::exception &e) {
            const auto *dbe = dynamic_cast<const db::DbError *>(&e);
            err() << "render-forms: " << (dbe ? dbe->message() : QString::fromUtf8(e.what())) << "\n";
            return 1;
        }
    }
    if (F_PesquisaGlobalXE == nullptr)
        CreateModuleSearchDialogs(*Global_Library->DBXConnection);

    bool ok = true;
    {
        std::unique_ptr<TCF_Global_FormXE> global(createForm<TCF_Global_FormXE>());
        ok &= render(global.get(), dir, QStringLiteral("CF_Global_FormXE"));
        std::unique_ptr<TCF_Single_FormXE> single(createForm<TCF_Single_FormXE>());
        ok &= render(single.get(), dir, QStringLiteral("CF_Single_FormXE"));
        ok &= renderMenu(single->Main_PopupMenu, dir, QStringLiteral("CF_Single_FormXE-menu"));
        std::unique_ptr<TCF_EntryGridXE> entry(createForm<TCF_EntryGridXE>(*Global_Library->DBXConnection));
        ok &= render(entry.get(), dir, QStringLiteral("CF_EntryGridXE"));
        ok &= renderMenu(entry->Main_PopupMenu, dir, QStringLiteral("CF_EntryGridXE-menu"));
        std::unique_ptr<TCF_DetailGridXE> detail(createForm<TCF_DetailGridXE>());
        ok &= render(detail.get(), dir, QStringLiteral("CF_DetailGridXE"));
        ok &= renderMenu(detail->Detail_PopupMenu, dir, QStringLiteral("CF_DetailGridXE-menu"));
    }

    if (connected) {
        db::Query rows(Global_Library->DBXConnection);
        rows.setSql(QStringList{QString::fromUtf8(SampleRows)});
        db::Query record(Global_Library->DBXConnection);
        record.setSql(QStringList{QString::fromUtf8(SampleRows)});
        try {
            rows.open();
            record.open();
        } catch (const db::DbError &e) {
            err() << "render-forms: " << e.message() << "\n";
            return 1;
        }
        TDataSource rowsSource;
        rowsSource.setDataSet(&rows);
        TDataSource recordSource;
        recordSource.setDataSet(&record);
        std::unique_ptr<SampleRecord> sample(createForm<SampleRecord>(&recordSource, &rowsSource));
        ok &= render(sample.get(), dir, QStringLiteral("sample-controls"));
    }

    // The search dialog with its rows: grabbed from inside its modal run,
    // once its list has come (it reads it on a session of its own).
    auto renderSearch = [&](PesquisaGlobalForm *dialog, const QString &name, auto open) {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&, dialog, name, poll] {
            if (!dialog->isModalRunning() || !dialog->isVisible() || db::isWaitingForServer()) {
                QTimer::singleShot(20, dialog, [poll] { (*poll)(); });
                return;
            }
            // What it needs outlives it: resetting breaks the cycle, and this
            // function with its captures.
            PesquisaGlobalForm *shown = dialog;
            const QString shot = name;
            bool &result = ok;
            const QDir &folder = dir;
            *poll = nullptr;
            QCoreApplication::processEvents();
            result &= save(shown, folder, shot);
            shown->B_Cancela->Click();
        };
        QTimer::singleShot(0, dialog, [poll] { (*poll)(); });
        try {
            open();
        } catch (const db::DbError &e) {
            err() << "render-forms: " << e.message() << "\n";
            ok = false;
        }
    };
    if (connected) {
        renderSearch(F_PesquisaGlobalXE, QStringLiteral("F_PesquisaGlobalXE"), [] {
            F_PesquisaGlobalXE->Open(QString::fromUtf8(SearchRows), 1, 2, 1, TF_PesquisaGlobalXE::pgWordSearch);
        });
        renderSearch(F_PesquisaGlobal7, QStringLiteral("F_PesquisaGlobal7-single"), [] {
            F_PesquisaGlobal7->Open(QString::fromUtf8(SearchRows), 1, 2, 1, TF_PesquisaGlobal7::pgSingle);
        });
    } else {
        ok &= render(F_PesquisaGlobalXE, dir, QStringLiteral("F_PesquisaGlobalXE"));
        err() << "render-forms: no --settings, the search dialog is rendered without rows\n";
    }

    // The standard question box, as the dialog seam shows it.
    QTimer::singleShot(0, [&] {
        QCoreApplication::processEvents();
        if (QWidget *box = QApplication::activeModalWidget()) {
            ok &= save(box, dir, QStringLiteral("MessageDlg-YesNoCancel"));
            if (auto *dialog = qobject_cast<QDialog *>(box))
                dialog->reject();
        }
    });
    ui::MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::MsgType::Confirmation,
                   ui::Buttons::YesNoCancel);

    // The error and warning boxes, the date edit's calendar and the folder
    // chooser: Qt's own texts in the module's language.
    const auto grabModal = [&](const QString &name) {
        QTimer::singleShot(0, [&, name] {
            QCoreApplication::processEvents();
            if (QWidget *box = QApplication::activeModalWidget()) {
                ok &= save(box, dir, name);
                if (auto *dialog = qobject_cast<QDialog *>(box))
                    dialog->reject();
            } else {
                err() << "render-forms: no window for " << name << "\n";
                ok = false;
            }
        });
    };
    grabModal(QStringLiteral("MessageDlg-Error"));
    ui::MessageDlg(QStringLiteral("A conexão com o banco de dados foi perdida: o servidor encerrou a sessão."),
                   ui::MsgType::Error, ui::Buttons::Ok);
    grabModal(QStringLiteral("MessageDlg-Warning"));
    ui::MessageDlg(QStringLiteral("Data inválida: \"31/02/2024\"."), ui::MsgType::Warning, ui::Buttons::Ok);
    {
        QWidget calendarHost;
        calendarHost.resize(200, 40);
        auto *date = new TcxDateEdit(&calendarHost, QStringLiteral("cxDateEditCalendario"));
        date->setDate(QDate(2026, 12, 15));
        calendarHost.show();
        date->DropDown();
        QCoreApplication::processEvents();
        QWidget *popup = QApplication::activePopupWidget();
        if (popup)
            ok &= save(popup, dir, QStringLiteral("calendar"));
        else
            ok = false;
        if (popup)
            popup->close();
    }
    grabModal(QStringLiteral("FolderChooser"));
    ui::dialogs().chooseFolder(QDir::tempPath());

    ReleaseModuleSearchDialogs();
    module::libExit();
    return ok ? 0 : 1;
}
