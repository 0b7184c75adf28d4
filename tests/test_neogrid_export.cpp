// The unattended command, run as a separate process on the test ERP with the
// export fixture: what it refuses, what it writes and prints, and its exit
// status when a company fails.
#include "support/ExportFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>
#include <utility>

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

// Records of CSV text whose records end with CR LF; fields quoted with
// doubled quotes inside may hold commas, CR and LF. Empty on malformed text
// (a bare LF or CR outside quotes, an unended quote, no CR LF at the end).
QList<QStringList> lerCsv(const QString &texto)
{
    QList<QStringList> registros;
    QStringList campos;
    QString campo;
    bool citado = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (citado) {
            if (c == u'"' && i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                campo += c;
                ++i;
            } else if (c == u'"') {
                citado = false;
            } else {
                campo += c;
            }
        } else if (c == u'"' && campo.isEmpty()) {
            citado = true;
        } else if (c == u',') {
            campos << std::exchange(campo, QString());
        } else if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n') {
            campos << std::exchange(campo, QString());
            registros << std::exchange(campos, QStringList());
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"') {
            return {};
        } else {
            campo += c;
        }
    }
    if (citado || !campo.isEmpty() || !campos.isEmpty())
        return {};
    return registros;
}

const QStringList CabecalhoCsv =
    QStringLiteral("empresa,arquivo,linhas,bytes,segundos,valores_alterados,resultado,historico").split(QLatin1Char(','));

} // namespace

class TestNeogridExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    QString m_configuracao;

    TestDb &db() const { return m_fixture->db(); }

    Execucao executar(const QStringList &argumentos, const QMap<QString, QString> &ambiente = {})
    {
        QProcess p;
        QProcessEnvironment env = ExportFixture::ambienteDoComando();
        for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
            env.insert(it.key(), it.value());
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
            QStringList escritos = QDir(pasta(empresa)).entryList(QDir::Files | QDir::Hidden);
            escritos.sort();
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
            if (falhaNaEmpresa5 && empresa == 5) {
                QCOMPARE(linha.mid(1, 5), QStringList(5, QString()));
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
        QCOMPARE(linhas.size(), 6);
        QVERIFY(linhas.at(0).endsWith(QStringLiteral("12_ACC_CADPROD_20240131.txt")));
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
