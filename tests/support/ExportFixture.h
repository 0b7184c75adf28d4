#pragma once

// The common ground of the export tests: a fresh copy of the test ERP with
// tests/fixtures/export_fixture.sql, companies 5 and 123 writing into folders
// of their own in a temporary folder, the host program's folder (for the
// notification log) in there too, and the names and expected contents of
// the files the fixture's period gives.
#include "TestDb.h"

#include <QDate>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What a run of the unattended command gave: its status (-1 when it did
// not end normally, by a signal or the test's time limit) and its output.
struct ExecucaoComando
{
    int saida = -1;
    QString out;
    QString err;
};

class ExportFixture
{
public:
    // The fixture's period: January 2024.
    static QDate inicio() { return QDate(2024, 1, 1); }
    static QDate fim() { return QDate(2024, 1, 31); }
    // The six file types in the order a run writes them.
    static const QStringList &tipos();
    // "05_ACC_CADPROD_20240131.txt": a file of the fixture's period.
    static QString nomeArquivo(const QString &prefixo, const QString &tipo);
    // Path of the expected file of that name under tests/expected/export/.
    static QString esperado(const QString &nome);
    // Whether the file a run wrote (atual) holds the bytes of the expected
    // file of that name; when not, *diferenca names the first line that
    // differs. With NEOGRID_UPDATE_EXPECTED=1 in the environment a differing
    // or missing expected file is written anew with the run's bytes, named
    // on the test's output, and the comparison holds: that is how the
    // expected files follow a change of a layout (scripts/update-expected.sh).
    // A file the run did not write never passes.
    static bool conferir(const QString &atual, const QString &nome, QString *diferenca);
    // The same against the expected file at a path of its own.
    static bool conferirCom(const QString &atual, const QString &caminhoEsperado, QString *diferenca);

    // The expected files are written with a decimal comma on the
    // workstation: in this process through the module's format settings
    // (set after the module is loaded)...
    static void usarVirgulaDecimal();
    // ...and for the unattended command through its locale.
    static QProcessEnvironment ambienteDoComando();
    // The built unattended command.
    static QString comando();
    // Runs the command (or another copy of it) to its end, in the command's
    // environment with these variables added, without a display.
    static ExecucaoComando executar(const QStringList &argumentos, const QMap<QString, QString> &ambiente = {},
                                    const QString &programa = comando());

    // The database's name begins with prefixo.
    explicit ExportFixture(const QString &prefixo);
    ~ExportFixture();
    ExportFixture(const ExportFixture &) = delete;
    ExportFixture &operator=(const ExportFixture &) = delete;

    TestDb &db() const { return *m_db; }
    // The temporary folder, and a path inside it.
    QString raiz() const { return m_raiz->path(); }
    QString caminho(const QString &nome) const { return m_raiz->filePath(nome); }
    // The output folder of company 5 or 123.
    QString pasta(int empresa) const;
    QString host() const { return caminho(QStringLiteral("host")); }

    // Sets a company's output folder (any text, bound as it is).
    void definirPasta(int empresa, const QString &pasta) const;
    // Companies 5 and 123 back in their own, empty folders; false when a
    // folder cannot be made.
    bool recriarPastas() const;
    // Writes a settings file for the command (8-bit text, as the host's,
    // mode 0600); by default the one for this database. Returns its path.
    QString gravarConfiguracao(const QString &texto = QString(),
                               const QString &nome = QStringLiteral("settings.txt")) const;

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<QTemporaryDir> m_raiz;
};
