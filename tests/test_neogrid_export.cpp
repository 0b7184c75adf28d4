// The unattended command, run as a separate process on the test ERP with the
// export fixture: what it refuses, what it writes and prints, and its exit
// status when a company fails.
#include "support/Csv.h"
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"
#include "QtCompat.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>

#include <memory>
#include <utility>

namespace {

using Execucao = ExecucaoComando;

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The detail lines of a written file: its lines but the header ("H;...")
// and end ("E") lines of the layouts, and the summary's title line.
qint64 linhasDeDetalhe(const QByteArray &conteudo, bool resumo)
{
    QStringList linhas = QString::fromUtf8(conteudo.mid(3)).split(QStringLiteral("\r\n"));
    linhas.removeLast(); // after the last line end
    if (resumo)
        return linhas.size() - 1;
    qint64 quantas = 0;
    for (const QString &linha : linhas)
        if (!linha.startsWith(QLatin1String("H;")) && linha != QLatin1String("E"))
            ++quantas;
    return quantas;
}

const QStringList CabecalhoCsv =
    QStringLiteral("empresa,arquivo,linhas,bytes,segundos,valores_alterados,resultado,historico,inicio,data_inicial,"
                   "data_final")
        .split(QLatin1Char(','));

} // namespace

class TestNeogridExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    QString m_configuracao;

    TestDb &db() const { return m_fixture->db(); }

    static Execucao executar(const QStringList &argumentos, const QMap<QString, QString> &ambiente = {})
    {
        return ExportFixture::executar(argumentos, ambiente);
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

    // Each case starts from empty folders and no history, so that each runs
    // alone and in any order.
    void init()
    {
        QVERIFY(m_fixture->recriarPastas());
        db().exec(QStringLiteral("DELETE FROM quarv_ven.historico_neogrid"));
    }

    // Bad arguments end with status 2 and a message naming the problem,
    // before anything connects and nothing is written: options and their
    // values, and settings files that are not a plain file of at most 1 MB
    // (a pipe would hang the run, a device would never end).
    void argumentosInvalidos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        const QString d1 = QStringLiteral("2024-01-01"), d2 = QStringLiteral("2024-01-31");
        const auto com = [&](const QString &empresa, const QString &de, const QString &ate,
                             const QString &configuracao = QString()) {
            return QStringList{QStringLiteral("--settings"), configuracao.isNull() ? m_configuracao : configuracao,
                               QStringLiteral("--company"), empresa, QStringLiteral("--from"), de,
                               QStringLiteral("--to"), ate};
        };
        const QString cinco = QStringLiteral("5");
        const QString invalida = QStringLiteral("código de empresa inválido");
        QTest::newRow("no options at all") << QStringList() << QStringLiteral("falta a opção --settings");
        QTest::newRow("no period") << QStringList{QStringLiteral("--settings"), m_configuracao,
                                                  QStringLiteral("--company"), cinco}
                                   << QStringLiteral("falta a opção --from");
        QTest::newRow("missing --company") << QStringList{QStringLiteral("--settings"), m_configuracao,
                                                          QStringLiteral("--from"), d1, QStringLiteral("--to"), d2}
                                           << QStringLiteral("falta a opção --company");
        QTest::newRow("option without its value")
            << QStringList{QStringLiteral("--settings"), m_configuracao, QStringLiteral("--company")}
            << QStringLiteral("company");
        QTest::newRow("unknown option") << com(cinco, d1, d2) + QStringList{QStringLiteral("--empresa"), cinco}
                                        << QStringLiteral("empresa");
        QTest::newRow("company not a number") << com(QStringLiteral("abc"), d1, d2) << invalida;
        QTest::newRow("negative company") << com(QStringLiteral("-5"), d1, d2) << invalida;
        QTest::newRow("empty company") << com(QString(), d1, d2) << invalida;
        QTest::newRow("company 1e3") << com(QStringLiteral("1e3"), d1, d2) << invalida;
        QTest::newRow("company beyond an integer") << com(QStringLiteral("99999999999"), d1, d2) << invalida;
        QTest::newRow("company with blanks") << com(QStringLiteral(" 5"), d1, d2) << invalida;
        QTest::newRow("no such day") << com(cinco, QStringLiteral("2024-02-30"), d2)
                                     << QStringLiteral("data inicial inválida");
        QTest::newRow("29 February of a common year") << com(cinco, QStringLiteral("2023-02-29"), d2)
                                                      << QStringLiteral("data inicial inválida");
        QTest::newRow("local date form") << com(cinco, d1, QStringLiteral("31/01/2024"))
                                         << QStringLiteral("data final inválida");
        QTest::newRow("month 13") << com(cinco, d1, QStringLiteral("2024-13-01")) << QStringLiteral("data final inválida");
        QTest::newRow("year 0") << com(cinco, QStringLiteral("0000-01-01"), d2) << QStringLiteral("data inicial inválida");
        QTest::newRow("date with time") << com(cinco, d1, QStringLiteral("2024-01-31T00:00"))
                                        << QStringLiteral("data final inválida");
        QTest::newRow("100 kB date") << com(cinco, QString(100000, QLatin1Char('9')), d2)
                                     << QStringLiteral("data inicial inválida");
        QTest::newRow("final before initial") << com(cinco, d1, QStringLiteral("2023-12-31"))
                                              << QStringLiteral("data final é anterior");
        QTest::newRow("--wait not a number") << com(cinco, d1, d2) + QStringList{QStringLiteral("--wait"), QStringLiteral("5s")}
                                             << QStringLiteral("--wait inválido");
        QTest::newRow("--timeout past a day")
            << com(cinco, d1, d2) + QStringList{QStringLiteral("--timeout"), QStringLiteral("86401")}
            << QStringLiteral("--timeout inválido");
        QTest::newRow("--wait past a day (and past 2^32 ms)")
            << com(cinco, d1, d2) + QStringList{QStringLiteral("--wait"), QStringLiteral("4294968")}
            << QStringLiteral("--wait inválido");
        QTest::newRow("missing settings file") << com(cinco, d1, d2, QStringLiteral("/nonexistent/settings.txt"))
                                               << QStringLiteral("não foi possível ler");
        QTest::newRow("settings from /dev/zero") << com(cinco, d1, d2, QStringLiteral("/dev/zero"))
                                                 << QStringLiteral("/dev/zero não é um arquivo comum");
        const QString fifo = m_fixture->caminho(QStringLiteral("settings.fifo"));
        QFile::remove(fifo);
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        QTest::newRow("settings from a pipe") << com(cinco, d1, d2, fifo) << QStringLiteral("não é um arquivo comum");
        const QString grande = m_fixture->gravarConfiguracao(db().settingsText() + QString(1024 * 1024, QLatin1Char('#')),
                                                             QStringLiteral("settings-1mb.txt"));
        QTest::newRow("settings over 1 MB") << com(cinco, d1, d2, grande) << QStringLiteral("tem mais de 1 MB");
    }
    void argumentosInvalidos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        const Execucao r = executar(argumentos);
        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err.left(300)));
        QCOMPARE(r.out, QString());
        QCOMPARE(QDir(pasta(5)).entryList(QDir::Files), QStringList());
        QCOMPARE(db().value(QStringLiteral("SELECT count(*) FROM quarv_ven.historico_neogrid")).toInt(), 0);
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

    // --period NAME: the period is the one NAME comes to on the database
    // server's date (moved here through the session of the command), not the
    // workstation's; the dates are printed, the files are named after the
    // period's end, the movement headers and the history rows carry the
    // period and the registration headers the server's date. On the
    // fixture's own day the previous month is the fixture's period: the
    // expected files byte for byte.
    void periodoRelativo_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("deslocamento"); // quarv.clock_offset of the command's session
        QTest::addColumn<QDate>("servidor");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::newRow("previous-month on the fixture's day")
            << QStringLiteral("previous-month") << QString() << QDate(2024, 2, 1) << QDate(2024, 1, 1)
            << QDate(2024, 1, 31);
        QTest::newRow("previous-month after a leap February")
            << QStringLiteral("previous-month") << QStringLiteral("P29D") << QDate(2024, 3, 1) << QDate(2024, 2, 1)
            << QDate(2024, 2, 29);
        QTest::newRow("previous-week on a Wednesday")
            << QStringLiteral("previous-week") << QStringLiteral("P6D") << QDate(2024, 2, 7) << QDate(2024, 1, 29)
            << QDate(2024, 2, 4);
    }
    void periodoRelativo()
    {
        QFETCH(QString, nome);
        QFETCH(QString, deslocamento);
        QFETCH(QDate, servidor);
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        QVERIFY(m_fixture->recriarPastas());
        db().exec(QStringLiteral("DELETE FROM quarv_ven.historico_neogrid"));
        QMap<QString, QString> ambiente;
        if (!deslocamento.isEmpty())
            ambiente.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c quarv.clock_offset=") + deslocamento);

        const Execucao r = executar({QStringLiteral("--settings"), m_configuracao, QStringLiteral("--company"),
                                     QStringLiteral("0"), QStringLiteral("--period"), nome, QStringLiteral("--summary")},
                                    ambiente);

        QVERIFY2(r.saida == 0, qPrintable(r.err));
        const QString iso = QStringLiteral("yyyy-MM-dd");
        QVERIFY2(r.err.startsWith(QStringLiteral("período %1: %2 a %3 (data do servidor %4)\n")
                                      .arg(nome, inicio.toString(iso), fim.toString(iso), servidor.toString(iso))),
                 qPrintable(r.err));
        const QString dia = fim.toString(QStringLiteral("yyyyMMdd"));
        QStringList esperadas;
        for (const auto &[empresa, prefixo] : {std::pair{5, "05"}, std::pair{123, "12"}}) {
            QStringList nomes;
            for (const QString &tipo : ExportFixture::tipos()) {
                nomes << QStringLiteral("%1_ACC_%2_%3.txt").arg(QLatin1String(prefixo), tipo, dia);
                esperadas << QDir(pasta(empresa)).filePath(nomes.last());
            }
            const QStringList escritos = faults::namesIn(pasta(empresa), QDir::Files | QDir::Hidden);
            nomes.sort();
            QCOMPARE(escritos, nomes);
        }
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), esperadas);
        if (fim == ExportFixture::fim()) {
            for (const QString &caminho : esperadas)
                QCOMPARE(lerArquivo(caminho), lerArquivo(ExportFixture::esperado(QFileInfo(caminho).fileName())));
        } else {
            const QByteArray bom("\xEF\xBB\xBF");
            const QByteArray cadastro = lerArquivo(QDir(pasta(5)).filePath(QStringLiteral("05_ACC_CADPROD_%1.txt").arg(dia)));
            QVERIFY2(cadastro.startsWith(bom + "H;11.222.333/0001-44;" + servidor.toString(QStringLiteral("yyyyMMdd")).toLatin1()
                                         + "\r\n"),
                     cadastro.left(80).constData());
            const QByteArray vendas = lerArquivo(QDir(pasta(5)).filePath(QStringLiteral("05_ACC_SELLOUT_%1.txt").arg(dia)));
            QVERIFY2(vendas.startsWith(bom + "H;11.222.333/0001-44;" + inicio.toString(QStringLiteral("yyyyMMdd")).toLatin1()
                                       + ';' + dia.toLatin1() + "\r\n"),
                     vendas.left(80).constData());
        }
        QSqlQuery q(db().admin());
        QVERIFY(q.exec(QStringLiteral("SELECT codigo_empresa, data_inicial, data_final, "
                                      "coalesce(mensagem_integracao, '<null>') FROM quarv_ven.historico_neogrid "
                                      "ORDER BY id_historico_neogrid")));
        QStringList historico;
        while (q.next())
            historico << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(),
                                                           q.value(1).toDate().toString(iso),
                                                           q.value(2).toDate().toString(iso), q.value(3).toString());
        const QString periodo = inicio.toString(iso) + QLatin1Char(' ') + fim.toString(iso);
        QCOMPARE(historico, (QStringList{QStringLiteral("5 %1 <null>").arg(periodo),
                                         QStringLiteral("123 %1 <null>").arg(periodo)}));
    }

    // --period with a date of its own, or a name it does not know: status 2
    // with the reason, before connecting (the settings name a server that
    // cannot be reached: trying would end with 1), nothing written.
    void periodoRecusado_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        const QString combinado = QStringLiteral("--period não se combina com --from e --to");
        QTest::newRow("with --from and --to")
            << QStringList{QStringLiteral("--period"), QStringLiteral("previous-month"), QStringLiteral("--from"),
                           QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-01-31")}
            << combinado;
        QTest::newRow("with --from") << QStringList{QStringLiteral("--from"), QStringLiteral("2024-01-01"),
                                                    QStringLiteral("--period"), QStringLiteral("yesterday")}
                                     << combinado;
        QTest::newRow("with --to") << QStringList{QStringLiteral("--period"), QStringLiteral("yesterday"),
                                                  QStringLiteral("--to"), QStringLiteral("2024-01-31")}
                                   << combinado;
        QTest::newRow("unknown name") << QStringList{QStringLiteral("--period"), QStringLiteral("last-month")}
                                      << QStringLiteral("período desconhecido: \"last-month\"");
        QTest::newRow("more than 3660 days") << QStringList{QStringLiteral("--period"), QStringLiteral("last-3661-days")}
                                             << QStringLiteral("período desconhecido: \"last-3661-days\"");
        QTest::newRow("empty name") << QStringList{QStringLiteral("--period"), QString()}
                                    << QStringLiteral("período desconhecido: \"\"");
        QTest::newRow("a known name and a line break") << QStringList{QStringLiteral("--period"), QStringLiteral("last-5-days\n")}
                                                       << QStringLiteral("período desconhecido: \"last-5-days\n\"");
    }
    void periodoRecusado()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        QVERIFY(m_fixture->recriarPastas());
        const QString inalcancavel = m_fixture->gravarConfiguracao(
            db().settingsText().replace(db().serverName(), QStringLiteral("host=/nonexistent/neogrid-socket dbname=quarv")),
            QStringLiteral("unreachable.txt"));

        const Execucao r = executar(QStringList{QStringLiteral("--settings"), inalcancavel, QStringLiteral("--company"),
                                                QStringLiteral("0"), QStringLiteral("--summary")}
                                    + argumentos);

        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        for (int empresa : {5, 123})
            QCOMPARE(QDir(pasta(empresa)).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // --report: one CSV row per company and file, each figure that of the
    // file actually written (bytes, detail lines, values that held ";", CR
    // or LF: in the fixture customer 501's name), the full path, "OK" or the
    // company's message, and "OK" for its history row; the same rows as
    // lines of the report on standard error. A failing company publishes no
    // file: one row without a file carries its "Erro: ..." message.
    void relatorio_data()
    {
        QTest::addColumn<bool>("falhaNaEmpresa5");
        QTest::newRow("every company succeeds") << false;
        QTest::newRow("company 5's stock fails") << true;
    }
    void relatorio()
    {
        QFETCH(bool, falhaNaEmpresa5);
        QVERIFY(m_fixture->recriarPastas());
        const QString funcaoEstoque = db().value(QStringLiteral(
            "SELECT pg_get_functiondef('quarv_mat.estoque_atual_almoxarifado(numeric, numeric, timestamp)'"
            "::regprocedure)")).toString();
        if (falhaNaEmpresa5)
            db().exec(QStringLiteral(
                "CREATE OR REPLACE FUNCTION quarv_mat.estoque_atual_almoxarifado(material numeric, "
                "almoxarifado numeric, data timestamp) RETURNS numeric LANGUAGE plpgsql STABLE AS $$ "
                "BEGIN IF almoxarifado = 1 THEN RAISE EXCEPTION 'estoque indisponível, tente depois'; END IF; "
                "RETURN 0; END $$"));
        const QString arquivoCsv = m_fixture->caminho(QStringLiteral("relatorio.csv"));
        QFile::remove(arquivoCsv);

        const Execucao r = executar(periodo(QStringLiteral("0")) << QStringLiteral("--report") << arquivoCsv);
        db().exec(funcaoEstoque);

        QCOMPARE(r.saida, falhaNaEmpresa5 ? 1 : 0);
        const QList<QStringList> csv = lerCsv(QString::fromUtf8(lerArquivo(arquivoCsv)));
        QVERIFY2(!csv.isEmpty(), lerArquivo(arquivoCsv).constData());
        QCOMPARE(csv.first(), CabecalhoCsv);
        QVERIFY2(r.err.contains(QStringLiteral("\nrelatório:\n")), qPrintable(r.err));

        const QString nomeCliente = QStringLiteral("MERCADO BOM PREÇO FILIAL: CENTRO");
        QStringList arquivos;
        for (const QStringList &linha : csv.mid(1)) {
            QCOMPARE(linha.size(), CabecalhoCsv.size());
            const int empresa = linha.at(0).toInt();
            const QString caminho = linha.at(1);
            const QString resultado = linha.at(6);
            QVERIFY2(empresa == 5 || empresa == 123, qPrintable(linha.join(QLatin1Char(','))));
            QCOMPARE(linha.at(7), QStringLiteral("OK"));
            // Every line names its run: when it began, and its period.
            QVERIFY2(QDateTime::fromString(linha.at(8), Qt::ISODate).secsTo(QDateTime::currentDateTime()) < 600,
                     qPrintable(linha.at(8)));
            QCOMPARE(linha.mid(9), (QStringList{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")}));
            if (falhaNaEmpresa5 && empresa == 5) {
                QCOMPARE(linha.mid(1, 5), compat::repeatedList(5, QString()));
                QVERIFY2(resultado.startsWith(QStringLiteral("Erro: "))
                             && resultado.contains(QStringLiteral("estoque indisponível, tente depois")),
                         qPrintable(resultado));
                QVERIFY2(r.err.contains(QStringLiteral("neogrid-export: empresa 5: ") + resultado), qPrintable(r.err));
                QString fim = resultado;
                fim.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                QVERIFY2(r.err.contains(QStringLiteral("  empresa 5: nenhum arquivo: %1\n").arg(fim)), qPrintable(r.err));
                continue;
            }
            QCOMPARE(QFileInfo(caminho).absolutePath(), pasta(empresa));
            arquivos << caminho;
            const QByteArray conteudo = lerArquivo(caminho);
            const bool resumo = caminho.contains(QLatin1String("_SELLOUTALL_"));
            QCOMPARE(linha.at(2), QString::number(linhasDeDetalhe(conteudo, resumo)));
            QCOMPARE(linha.at(3), QString::number(QFileInfo(caminho).size()));
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]{3}$")).match(linha.at(4)).hasMatch(),
                     qPrintable(linha.at(4)));
            QCOMPARE(linha.at(5), QString::number(QString::fromUtf8(conteudo).count(nomeCliente)));
            QCOMPARE(resultado, QStringLiteral("OK"));
            const QString linhaDoRelatorio = QStringLiteral("  empresa %1: %2, %3 linhas, %4 bytes, %5 s, "
                                                            "%6 valores alterados: OK\n")
                                                 .arg(linha.at(0), QFileInfo(caminho).fileName(), linha.at(2),
                                                      linha.at(3), linha.at(4), linha.at(5));
            QVERIFY2(r.err.contains(linhaDoRelatorio), qPrintable(linhaDoRelatorio + QStringLiteral("\n") + r.err));
        }
        // Every file published, in the order written, and no other.
        QCOMPARE(arquivos, r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        QCOMPARE(arquivos.size(), falhaNaEmpresa5 ? 6 : 6 + 6);
        // The fixture's figures, once: company 5's sales file.
        if (!falhaNaEmpresa5) {
            const QString nome = ExportFixture::nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUT"));
            const QStringList &vendas5 = csv.at(4);
            QCOMPARE(vendas5.at(1), QDir(pasta(5)).filePath(nome));
            QCOMPARE(vendas5.at(2), QStringLiteral("8"));
            QCOMPARE(vendas5.at(3), QString::number(lerArquivo(ExportFixture::esperado(nome)).size()));
            QCOMPARE(vendas5.at(5), QStringLiteral("3"));
        }
    }

    // A failing company makes the status 1 and is named with its message;
    // none of its files is listed, the other company's are written and listed.
    void falhaDeUmaEmpresa()
    {
        // Company 5's warehouse is 1; company 123's stock is still read. The
        // function is put back for the tests after this one.
        const QString funcaoEstoque = db().value(QStringLiteral(
            "SELECT pg_get_functiondef('quarv_mat.estoque_atual_almoxarifado(numeric, numeric, timestamp)'"
            "::regprocedure)")).toString();
        const auto restaurar = qScopeGuard([&] { db().exec(funcaoEstoque); });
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
        QCOMPARE(linhas.size(), 6);
        QVERIFY(linhas.at(0).endsWith(QStringLiteral("12_ACC_CADPROD_20240131.txt")));
    }

    // A company whose supplier does not exist: status 1, the error names
    // the code, nothing of it is written; the other company is done.
    void fornecedorInexistente()
    {
        db().exec(QStringLiteral("UPDATE quarv_fis.empresa SET integracao_neogrid_fornec = 555 WHERE codigo_empresa = 5"));
        const auto restaurar = qScopeGuard([&] {
            db().exec(QStringLiteral("UPDATE quarv_fis.empresa SET integracao_neogrid_fornec = 900 WHERE codigo_empresa = 5"));
        });
        const Execucao r = executar(periodo(QStringLiteral("0")));
        QCOMPARE(r.saida, 1);
        QVERIFY2(r.err.contains(QStringLiteral("empresa 5: Erro: O Fornecedor Integração 555 da empresa 5 não existe")),
                 qPrintable(r.err));
        QCOMPARE(QDir(pasta(5)).entryList(QDir::Files), QStringList());
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 6);
    }

    // --report where a report must not go: the settings file, a folder, a
    // pipe, a missing folder (refused before connecting), or among a
    // company's files (refused once the companies' folders are read, before
    // anything is written). Status 2; what the path names is left as it was.
    void relatorioRecusado_data()
    {
        QTest::addColumn<QString>("relatorio");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("the settings file") << m_configuracao << QStringLiteral("é o arquivo de configuração");
        QTest::newRow("a folder") << pasta(5) << QStringLiteral("é uma pasta");
        const QString fifo = m_fixture->caminho(QStringLiteral("relatorio.fifo"));
        QFile::remove(fifo);
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        QTest::newRow("a pipe") << fifo << QStringLiteral("não é um arquivo comum");
        const QString dispositivo = m_fixture->caminho(QStringLiteral("relatorio-dispositivo.csv"));
        QFile::remove(dispositivo);
        QFile::link(QStringLiteral("/dev/null"), dispositivo);
        QTest::newRow("a link to a device") << dispositivo << QStringLiteral("é um link");
        const QString saidaPadrao = m_fixture->caminho(QStringLiteral("relatorio-saida.csv"));
        QFile::remove(saidaPadrao);
        QFile::link(QStringLiteral("/proc/self/fd/1"), saidaPadrao);
        QTest::newRow("a link to /proc/self/fd/1") << saidaPadrao << QStringLiteral("é um link");
        QTest::newRow("/dev/stdout") << QStringLiteral("/dev/stdout") << QStringLiteral("é um link");
        QTest::newRow("a new file in /dev") << QStringLiteral("/dev/neogrid-relatorio.csv")
                                            << QStringLiteral("fica numa pasta do sistema");
        const QString outro = m_fixture->caminho(QStringLiteral("nao-e-relatorio.txt"));
        QFile naoRelatorio(outro);
        naoRelatorio.open(QIODevice::WriteOnly | QIODevice::Truncate);
        naoRelatorio.write("um arquivo do operador\n");
        naoRelatorio.close();
        QTest::newRow("a file that is not a report") << outro
                                                    << QStringLiteral("já existe e não é um relatório desta exportação");
        QTest::newRow("a missing folder") << m_fixture->caminho(QStringLiteral("nao-existe/relatorio.csv"))
                                          << QStringLiteral("não existe");
        QTest::newRow("an export file's name")
            << QDir(pasta(5)).filePath(ExportFixture::nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUT")))
            << QStringLiteral("fica na pasta de exportação de uma empresa");
        QTest::newRow("under a company's folder")
            << QDir(pasta(123)).filePath(QStringLiteral("relatorios/execucao.csv"))
            << QStringLiteral("fica na pasta de exportação de uma empresa");
    }
    void relatorioRecusado()
    {
        QFETCH(QString, relatorio);
        QFETCH(QString, mensagem);
        QVERIFY(m_fixture->recriarPastas());
        db().exec(QStringLiteral("DELETE FROM quarv_ven.historico_neogrid"));
        if (relatorio.contains(QLatin1String("/relatorios/")))
            QVERIFY(QDir().mkpath(QFileInfo(relatorio).absolutePath()));
        const QByteArray configuracao = lerArquivo(m_configuracao);
        const bool fifo = QFileInfo(relatorio).fileName().endsWith(QLatin1String(".fifo"));

        const Execucao r = executar(periodo(QStringLiteral("0")) << QStringLiteral("--report") << relatorio);

        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--report recusado: ")) && r.err.contains(mensagem), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(lerArquivo(m_configuracao), configuracao);
        if (fifo) {
            struct stat st;
            QVERIFY(::lstat(QFile::encodeName(relatorio).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
        if (relatorio.contains(QLatin1String("dispositivo")))
            QCOMPARE(QFileInfo(relatorio).symLinkTarget(), QStringLiteral("/dev/null"));
        if (relatorio.contains(QLatin1String("relatorio-saida")) || relatorio == QLatin1String("/dev/stdout"))
            QVERIFY(QFileInfo(relatorio).isSymLink());
        if (relatorio.startsWith(QLatin1String("/dev/neogrid")))
            QVERIFY(!QFileInfo::exists(relatorio));
        if (relatorio.contains(QLatin1String("nao-e-relatorio")))
            QCOMPARE(lerArquivo(relatorio), QByteArray("um arquivo do operador\n"));
        QCOMPARE(QDir(pasta(5)).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(pasta(123)).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(db().value(QStringLiteral("SELECT count(*) FROM quarv_ven.historico_neogrid")).toInt(), 0);
    }

    // A report path that is a link (to a file outside, to none) is refused
    // before anything is done: the link stays, its target is neither
    // written nor created.
    void relatorioPorLink()
    {
        QVERIFY(m_fixture->recriarPastas());
        const QString alvo = m_fixture->caminho(QStringLiteral("alvo-do-relatorio.txt"));
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("intocado\n") == 9);
        f.close();
        const QString relatorio = m_fixture->caminho(QStringLiteral("relatorio-link.csv"));
        for (const QString &destino : {alvo, m_fixture->caminho(QStringLiteral("alvo-ausente.txt"))}) {
            QFile::remove(relatorio);
            QVERIFY(QFile::link(destino, relatorio));

            const Execucao r = executar(periodo(QStringLiteral("5")) << QStringLiteral("--report") << relatorio);

            QCOMPARE(r.saida, 2);
            QVERIFY2(r.err.contains(QStringLiteral("é um link")), qPrintable(r.err));
            QCOMPARE(QFileInfo(relatorio).symLinkTarget(), destino);
        }
        QCOMPARE(lerArquivo(alvo), QByteArray("intocado\n"));
        QVERIFY(!QFileInfo::exists(m_fixture->caminho(QStringLiteral("alvo-ausente.txt"))));
    }

    // Standard output holds one path per line: a path with a line break in
    // its folder's name is quoted, its break written as \n.
    void caminhoComQuebraDeLinha()
    {
        const QString quebrada = m_fixture->caminho(QStringLiteral("quebra\nde linha"));
        QVERIFY(QDir().mkpath(quebrada));
        m_fixture->definirPasta(5, quebrada);
        const auto restaurar = qScopeGuard([this] { m_fixture->definirPasta(5, pasta(5)); });

        const Execucao r = executar(periodo(QStringLiteral("5")));

        QVERIFY2(r.saida == 0, qPrintable(r.err));
        const QStringList linhas = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas.size(), ExportFixture::tipos().size());
        for (const QString &linha : linhas) {
            QString esperado = QDir(quebrada).filePath(QString());
            esperado.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            QVERIFY2(linha.startsWith(QLatin1Char('"') + esperado) && linha.endsWith(QLatin1Char('"')), qPrintable(linha));
        }
    }

    // A company named on the command line that the run does not export is a
    // failure with its reason: no such company, or no product list.
    void empresaSemExportacao_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("company without a product list")
            << QStringLiteral("7") << QStringLiteral("Erro: a empresa 7 não tem lista de produtos NeoGrid/Virivovo");
        QTest::newRow("no such company") << QStringLiteral("4242") << QStringLiteral("Erro: a empresa 4242 não existe");
    }
    void empresaSemExportacao()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, motivo);
        const Execucao r = executar(periodo(empresa));
        QCOMPARE(r.saida, 1);
        QVERIFY2(r.err.contains(QStringLiteral("neogrid-export: empresa %1: %2").arg(empresa, motivo)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("  empresa %1: nenhum arquivo: %2").arg(empresa, motivo)), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // Every end of the command leaves a report of its own run: a command
    // line refused after --report was read (a settings file that cannot be
    // read, a company that is not a number, an option it does not know)
    // replaces the earlier run's OK with one line "não executada: " and why,
    // under the company asked for (empty when it could not be read), with
    // the run's start. Status 2, nothing connected or written.
    void relatorioDeExecucaoRecusada_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("motivo");
        const auto com = [this](const QString &configuracao, const QString &empresa) {
            return QStringList{QStringLiteral("--settings"), configuracao, QStringLiteral("--company"), empresa,
                               QStringLiteral("--from"), QStringLiteral("2024-01-01"), QStringLiteral("--to"),
                               QStringLiteral("2024-01-31")};
        };
        QTest::newRow("--settings /nonexistent") << com(QStringLiteral("/nonexistent"), QStringLiteral("5"))
                                                 << QStringLiteral("5")
                                                 << QStringLiteral("não foi possível ler /nonexistent");
        QTest::newRow("a company that is not a number") << com(m_configuracao, QStringLiteral("abc")) << QString()
                                                        << QStringLiteral("código de empresa inválido: \"abc\"");
        QTest::newRow("an option it does not know")
            << com(m_configuracao, QStringLiteral("5")) + QStringList{QStringLiteral("--empresa"), QStringLiteral("5")}
            << QStringLiteral("5") << QStringLiteral("empresa");
    }
    void relatorioDeExecucaoRecusada()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, empresa);
        QFETCH(QString, motivo);
        const QString csv = m_fixture->caminho(QStringLiteral("recusada.csv"));
        QFile anterior(csv);
        QVERIFY(anterior.open(QIODevice::WriteOnly | QIODevice::Truncate));
        anterior.write(CabecalhoCsv.join(QLatin1Char(',')).toUtf8()
                       + "\r\n5,/x/05_ACC_CADPROD_20240131.txt,3,210,0.010,0,OK,OK,2024-02-01T02:00:00,2024-01-01,2024-01-31\r\n");
        anterior.close();
        const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);

        const Execucao r = executar(argumentos << QStringLiteral("--report") << csv);

        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(motivo), qPrintable(r.err));
        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(lerArquivo(csv)));
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(1).value(0), empresa);
        QVERIFY2(linhas.at(1).value(6).startsWith(QStringLiteral("não executada: ")) && linhas.at(1).value(6).contains(motivo),
                 qPrintable(linhas.at(1).join(QLatin1Char(','))));
        QVERIFY2(QDateTime::fromString(linhas.at(1).value(8), Qt::ISODate) >= inicio, qPrintable(linhas.at(1).value(8)));
        QCOMPARE(QDir(pasta(5)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(db().value(QStringLiteral("SELECT count(*) FROM quarv_ven.historico_neogrid")).toInt(), 0);
    }

    // A report of another account at the report's path (a shared folder),
    // planted set-user-id and writable by all: the new report is this
    // account's, as the umask makes it, with nothing of the planted one.
    void relatorioDeOutraConta()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another account here");
        const QString csv = m_fixture->caminho(QStringLiteral("de-outra-conta.csv"));
        QFile plantado(csv);
        QVERIFY(plantado.open(QIODevice::WriteOnly | QIODevice::Truncate));
        plantado.write(CabecalhoCsv.join(QLatin1Char(',')).toUtf8() + "\r\n");
        plantado.close();
        const QByteArray nome = QFile::encodeName(csv);
        QVERIFY(::chown(nome.constData(), 65534, 65534) == 0 && ::chmod(nome.constData(), 04666) == 0);
        const mode_t umaskAtual = ::umask(0);
        ::umask(umaskAtual);

        const Execucao r = executar(periodo(QStringLiteral("5")) << QStringLiteral("--report") << csv);

        QVERIFY2(r.saida == 0, qPrintable(r.err));
        struct stat st;
        QVERIFY(::stat(nome.constData(), &st) == 0);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_gid, ::getegid());
        QCOMPARE(int(st.st_mode & 07777), int(0666 & ~umaskAtual));
        QCOMPARE(lerCsv(QString::fromUtf8(lerArquivo(csv))).size(), 1 + 6);
    }

    // Company 0 when no company has a product list (wiped by mistake): a
    // failure with its own message, so that a daily export does not stop
    // in silence.
    void nenhumaEmpresaParaGerar()
    {
        db().exec(QStringLiteral("CREATE TABLE quarv_ven.produto_neogrid_guardado AS SELECT * FROM quarv_ven.produto_neogrid; "
                                 "DELETE FROM quarv_ven.produto_neogrid"));
        const auto restaurar = qScopeGuard([&] {
            db().exec(QStringLiteral("INSERT INTO quarv_ven.produto_neogrid SELECT * FROM quarv_ven.produto_neogrid_guardado; "
                                     "DROP TABLE quarv_ven.produto_neogrid_guardado"));
        });
        const QString csv = m_fixture->caminho(QStringLiteral("nenhuma.csv"));
        QFile::remove(csv);

        const Execucao r = executar(periodo(QStringLiteral("0")) << QStringLiteral("--report") << csv);

        QCOMPARE(r.saida, 1);
        const QString motivo = QStringLiteral("Erro: nenhuma empresa tem lista de produtos NeoGrid/Virivovo; nada foi gerado.");
        QVERIFY2(r.err.contains(QStringLiteral("neogrid-export: empresa 0: ") + motivo), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(lerArquivo(csv)));
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(linhas.at(1).mid(0, 7), (QStringList{QStringLiteral("0"), QString(), QString(), QString(), QString(),
                                                      QString(), motivo}));
    }

    // A company without a folder writes into the command's working folder
    // (as the screens do): the paths printed are full ones, with a warning.
    void pastaAtual()
    {
        QVERIFY(m_fixture->recriarPastas());
        const QString atual = m_fixture->caminho(QStringLiteral("atual"));
        QVERIFY(QDir().mkpath(atual));
        db().exec(QStringLiteral("UPDATE quarv_fis.empresa SET integracao_neogrid_caminho = NULL WHERE codigo_empresa = 5"));
        QProcess p;
        QProcessEnvironment env = ExportFixture::ambienteDoComando();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(atual);
        p.start(ExportFixture::comando(), periodo(QStringLiteral("5")));
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        m_fixture->definirPasta(5, pasta(5));

        QCOMPARE(p.exitCode(), 0);
        QStringList esperadas;
        for (const QString &tipo : ExportFixture::tipos())
            esperadas << QDir(atual).filePath(ExportFixture::nomeArquivo(QStringLiteral("05"), tipo));
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), esperadas);
        QVERIFY2(err.contains(QStringLiteral("neogrid-export: aviso: A empresa 5 não tem pasta configurada: os arquivos "
                                             "vão para a pasta atual, %1.").arg(atual)),
                 qPrintable(err));
    }

    // Standard output that cannot be written (a full disk, a reader that went
    // away) is a failure, said on standard error; the run is not killed by
    // the closed pipe and still writes its report.
    void saidaPadraoComFalha_data()
    {
        QTest::addColumn<QString>("destino");
        QTest::newRow("a full disk (/dev/full)") << QStringLiteral("full");
        QTest::newRow("a closed pipe") << QStringLiteral("pipe");
    }
    void saidaPadraoComFalha()
    {
        QFETCH(QString, destino);
        QVERIFY(m_fixture->recriarPastas());
        const QString csv = m_fixture->caminho(QStringLiteral("saida.csv"));
        QFile::remove(csv);
        const QStringList argumentos = periodo(QStringLiteral("5")) << QStringLiteral("--report") << csv;
        QProcess p;
        QProcessEnvironment env = ExportFixture::ambienteDoComando();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        if (destino == QLatin1String("full")) {
            p.setStandardOutputFile(QStringLiteral("/dev/full"));
            p.start(ExportFixture::comando(), argumentos);
        } else {
            // The reader ends before the command writes its first path.
            p.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"),
                                                        QStringLiteral("\"$0\" \"$@\" | head -c 0; exit ${PIPESTATUS[0]}"),
                                                        ExportFixture::comando()}
                                                + argumentos);
        }
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("neogrid-export: não foi possível escrever na saída padrão: ")), qPrintable(err));
        QCOMPARE(lerCsv(QString::fromUtf8(lerArquivo(csv))).size(), 1 + 6);
    }

    // The settings file holds the password: one that others may read is
    // warned about (the run goes on); so is the deployment settings file
    // when it holds the role's password.
    void configuracaoLegivelPorOutros()
    {
        const QString aberta = m_fixture->gravarConfiguracao(QString(), QStringLiteral("aberta.txt"));
        QVERIFY(QFile::setPermissions(aberta, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const Execucao r = executar({QStringLiteral("--settings"), aberta, QStringLiteral("--check")});
        QVERIFY2(r.saida == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(QStringLiteral("neogrid-export: aviso: %1 contém a senha do banco e pode ser lido por "
                                               "outros usuários").arg(aberta)),
                 qPrintable(r.err));
        const Execucao fechada = executar({QStringLiteral("--settings"), m_configuracao, QStringLiteral("--check")});
        QCOMPARE(fechada.err, QString());

        // The deployment settings beside the command, with the role's
        // password, readable by others (the environment's password is the
        // one used).
        const QString pastaCopia = m_fixture->caminho(QStringLiteral("copia-ini"));
        QVERIFY(QDir().mkpath(pastaCopia));
        const QString copia = QDir(pastaCopia).filePath(QStringLiteral("neogrid-export"));
        QVERIFY(QFile::exists(copia) || QFile::copy(ExportFixture::comando(), copia));
        const QString ini = QDir(pastaCopia).filePath(QStringLiteral("neogrid_virivovo.ini"));
        QFile arquivoIni(ini);
        QVERIFY(arquivoIni.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivoIni.write("[General]\nNEOGRID_ROLE_PASSWORD=senha_do_ini\n");
        arquivoIni.close();
        for (const bool legivel : {true, false}) {
            QVERIFY(::chmod(QFile::encodeName(ini).constData(), legivel ? 0644 : 0600) == 0);
            const Execucao r = ExportFixture::executar({QStringLiteral("--settings"), m_configuracao, QStringLiteral("--check")},
                                                       {}, copia);
            QVERIFY2(r.saida == 0, qPrintable(r.out + r.err));
            const QString aviso = QStringLiteral("neogrid-export: aviso: %1 contém a senha do papel (NEOGRID_ROLE_PASSWORD) "
                                                 "e pode ser lido por outros usuários").arg(ini);
            QVERIFY2(r.err.contains(aviso) == legivel, qPrintable(r.err));
        }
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

    // A run that cannot connect reports one row without a file, under the
    // company asked for, with the connection's error.
    void relatorioSemConexao()
    {
        TestDb::registerSecret(QStringLiteral("not-the-password"));
        const QString errada = m_fixture->gravarConfiguracao(
            db().settingsText(QStringLiteral("1"), TestDb::envValue(QStringLiteral("NEOGRID_PG_USER")),
                              QStringLiteral("not-the-password")),
            QStringLiteral("wrong.txt"));
        const QString arquivoCsv = m_fixture->caminho(QStringLiteral("sem-conexao.csv"));
        QStringList argumentos = periodo(QStringLiteral("5"));
        argumentos[1] = errada;

        const Execucao r = executar(argumentos << QStringLiteral("--report") << arquivoCsv);

        QCOMPARE(r.saida, 1);
        const QByteArray bytes = lerArquivo(arquivoCsv);
        QVERIFY(!bytes.contains("not-the-password"));
        const QList<QStringList> csv = lerCsv(QString::fromUtf8(bytes));
        QCOMPARE(csv.size(), 2);
        QCOMPARE(csv.at(0), CabecalhoCsv);
        QCOMPARE(csv.at(1).mid(0, 6), (QStringList{QStringLiteral("5"), QString(), QString(), QString(), QString(),
                                                   QString()}));
        QCOMPARE(csv.at(1).at(7), QString()); // no row was due
        const QString resultado = csv.at(1).at(6);
        QVERIFY2(resultado.startsWith(QStringLiteral("Erro: ")), qPrintable(resultado));
        QVERIFY2(r.err.contains(QStringLiteral("relatório:\n  empresa 5: nenhum arquivo: Erro: ")), qPrintable(r.err));
    }
};

QTEST_MAIN(TestNeogridExport)
#include "test_neogrid_export.moc"
