// The unattended command, run as a separate process on the test ERP with the
// export fixture: what it refuses, what it writes and prints, and its exit
// status when a company fails.
#include "support/ExportFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

struct Execucao
{
    int saida = -1;
    QString out;
    QString err;
};

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestNeogridExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    QString m_configuracao;

    TestDb &db() const { return m_fixture->db(); }

    Execucao executar(const QStringList &argumentos)
    {
        QProcess p;
        QProcessEnvironment env = ExportFixture::ambienteDoComando();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command must choose offscreen itself
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(ExportFixture::comando(), argumentos);
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QStringList periodo(const QString &empresa) const
    {
        return {QStringLiteral("--settings"), m_configuracao, QStringLiteral("--company"), empresa,
                QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--to"),
                QStringLiteral("2024-01-31"), QStringLiteral("--summary")};
    }

    QString pasta(int empresa) const { return m_fixture->pasta(empresa); }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("cli"));
        m_configuracao = m_fixture->gravarConfiguracao();
    }

    void cleanupTestCase()
    {
        m_fixture.reset();
    }

    // Bad arguments end with status 2 and a message naming the problem,
    // before anything connects.
    void argumentosInvalidos_data()
    {
        QTest::addColumn<QStringList>("trocar");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("company not a number") << QStringList{QStringLiteral("--company"), QStringLiteral("abc")}
                                              << QStringLiteral("código de empresa inválido");
        QTest::newRow("negative company") << QStringList{QStringLiteral("--company"), QStringLiteral("-5")}
                                          << QStringLiteral("código de empresa inválido");
        QTest::newRow("no such day") << QStringList{QStringLiteral("--from"), QStringLiteral("2024-02-30")}
                                     << QStringLiteral("data inicial inválida");
        QTest::newRow("local date form") << QStringList{QStringLiteral("--to"), QStringLiteral("31/01/2024")}
                                         << QStringLiteral("data final inválida");
        QTest::newRow("final before initial") << QStringList{QStringLiteral("--to"), QStringLiteral("2023-12-31")}
                                              << QStringLiteral("data final é anterior");
        QTest::newRow("missing settings file")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("/nonexistent/settings.txt")}
            << QStringLiteral("não foi possível ler");
        QTest::newRow("missing option") << QStringList{QStringLiteral("--company")}
                                        << QStringLiteral("falta a opção --company");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--empresa"), QStringLiteral("5")}
                                        << QStringLiteral("empresa");
    }
    void argumentosInvalidos()
    {
        QFETCH(QStringList, trocar);
        QFETCH(QString, mensagem);
        QStringList argumentos = periodo(QStringLiteral("5"));
        const int i = argumentos.indexOf(trocar.first());
        if (i < 0)
            argumentos << trocar;
        else if (trocar.size() == 1)
            argumentos.remove(i, 2);
        else
            argumentos[i + 1] = trocar.at(1);

        const Execucao r = executar(argumentos);
        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
        QCOMPARE(QDir(pasta(5)).entryList(QDir::Files), QStringList());
    }

    // Every company: the files as expected, each path on standard output,
    // progress per company and file on standard error, status 0.
    void todasAsEmpresas()
    {
        const Execucao r = executar(periodo(QStringLiteral("0")));
        QVERIFY2(r.saida == 0, qPrintable(r.err));

        QStringList esperadas;
        for (const auto &[empresa, prefixo] : {std::pair{5, "05"}, std::pair{123, "12"}}) {
            for (const char *tipo : {"CADPROD", "CADSITE", "POSESTQ", "SELLOUT", "PDVS", "SELLOUTALL"}) {
                const QString nome = ExportFixture::nomeArquivo(QLatin1String(prefixo), QLatin1String(tipo));
                const QString caminho = QDir(pasta(empresa)).filePath(nome);
                esperadas << caminho;
                QCOMPARE(lerArquivo(caminho), lerArquivo(ExportFixture::esperado(nome)));
                QVERIFY2(r.err.contains(QStringLiteral("empresa %1: %2\n").arg(empresa).arg(nome)), qPrintable(r.err));
            }
        }
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), esperadas);
        QCOMPARE(db().value(QStringLiteral("SELECT count(*) FROM quarv_ven.historico_neogrid "
                                            "WHERE automatico = 1 AND mensagem_integracao IS NULL")).toInt(), 2);
    }

    // A failing company makes the status 1 and is named with its message;
    // the other company's files are still written and listed.
    void falhaDeUmaEmpresa()
    {
        // Company 5's warehouse is 1; company 123's stock is still read.
        db().exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION quarv_mat.estoque_atual_almoxarifado(material numeric, "
            "almoxarifado numeric, data timestamp) RETURNS numeric LANGUAGE plpgsql STABLE AS $$ "
            "BEGIN IF almoxarifado = 1 THEN RAISE EXCEPTION 'estoque indisponível'; END IF; "
            "RETURN (SELECT coalesce(sum(m.quantidade), 0) FROM quarv_mat.movimento_estoque m "
            "WHERE m.codigo_material = material AND m.codigo_almoxarifado = almoxarifado "
            "AND m.data_movimento < date_trunc('day', data) + interval '1 day'); END $$"));
        const Execucao r = executar(periodo(QStringLiteral("0")));
        QCOMPARE(r.saida, 1);
        QVERIFY2(r.err.contains(QStringLiteral("empresa 5: Erro: ")) && r.err.contains(QStringLiteral("estoque indisponível")),
                 qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("empresa 123: Erro")));
        const QStringList linhas = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), 2 + 6);
        QVERIFY(linhas.at(0).endsWith(QStringLiteral("05_ACC_CADPROD_20240131.txt")));
        QVERIFY(linhas.at(1).endsWith(QStringLiteral("05_ACC_CADSITE_20240131.txt")));
        QVERIFY(linhas.at(2).endsWith(QStringLiteral("12_ACC_CADPROD_20240131.txt")));
    }

    // A session that cannot be opened is a failure of the run: status 1.
    void conexaoRecusada()
    {
        TestDb::registerSecret(QStringLiteral("not-the-password"));
        const QString errada = m_fixture->gravarConfiguracao(
            db().settingsText(QStringLiteral("1"), TestDb::envValue(QStringLiteral("NEOGRID_PG_USER")),
                              QStringLiteral("not-the-password")),
            QStringLiteral("wrong.txt"));
        QStringList argumentos = periodo(QStringLiteral("5"));
        argumentos[1] = errada;
        const Execucao r = executar(argumentos);
        QCOMPARE(r.saida, 1);
        QVERIFY(r.err.contains(QStringLiteral("neogrid-export: ")));
        QVERIFY(!r.err.contains(QStringLiteral("not-the-password")));
    }

};

QTEST_MAIN(TestNeogridExport)
#include "test_neogrid_export.moc"
