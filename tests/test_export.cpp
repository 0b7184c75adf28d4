// The export run on the test ERP: the files byte for byte against the
// expected files, which were written by hand from tests/fixtures/export_fixture.sql
// (company 5 active with every edge case, company 123 inactive, company 7
// without products; period January 2024), and the run's outcome: history rows,
// the final message (composed here, shown by the screen), failures, folders.
#include "support/ExportFixture.h"
#include "support/ScriptedDialogs.h"

#include "export/U_IntegracaoNeoGridDataModule.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

const QDate Inicio = ExportFixture::inicio();
const QDate Fim = ExportFixture::fim();
const QString TituloErro = QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!");
const QString Sucesso = QStringLiteral("Arquivos gerados com suceso!");
const QStringList Tipos = ExportFixture::tipos();
const auto nomeArquivo = &ExportFixture::nomeArquivo;
const auto esperado = &ExportFixture::esperado;

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing: ") + caminho.toUtf8() + '>';
    return f.readAll();
}

// Whole-file comparison that names the first differing line when it fails.
bool mesmoConteudo(const QByteArray &atual, const QByteArray &esperado, QString *diferenca)
{
    if (atual == esperado)
        return true;
    const QList<QByteArray> a = atual.split('\n');
    const QList<QByteArray> e = esperado.split('\n');
    for (int i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray la = a.value(i), le = e.value(i);
        if (la != le) {
            *diferenca = QStringLiteral("line %1\n   actual: %2\n expected: %3")
                             .arg(i + 1)
                             .arg(QString::fromUtf8(la.toPercentEncoding(" ;:,./-_()")),
                                  QString::fromUtf8(le.toPercentEncoding(" ;:,./-_()")));
            return false;
        }
    }
    *diferenca = QStringLiteral("files differ");
    return false;
}

#define COMPARE_FILE(atual, nomeEsperado)                                                           \
    do {                                                                                            \
        QString diff_;                                                                              \
        if (!mesmoConteudo(lerArquivo(atual), lerArquivo(esperado(nomeEsperado)), &diff_))          \
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(nomeEsperado, diff_)));                   \
    } while (false)

// The folder's file names, sorted.
QStringList arquivosEm(const QString &pasta)
{
    QStringList nomes = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    nomes.sort();
    return nomes;
}

QStringList nomes(const QString &prefixo, const QStringList &tipos)
{
    QStringList n;
    for (const QString &t : tipos)
        n << nomeArquivo(prefixo, t);
    n.sort();
    return n;
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private:
    // One fresh database with the fixture and a connected module per test.
    std::unique_ptr<ExportFixture> m_fixture;
    std::unique_ptr<ModuleSession> m_sessao;
    std::unique_ptr<ScriptedDialogs> m_dialogos;
    MensagemFinal m_final; // what the last attended run tells the user
    QString m_pasta5;
    QString m_pasta123;

    TestDb &db() const { return m_fixture->db(); }
    void definirPasta(int empresa, const QString &pasta) const { m_fixture->definirPasta(empresa, pasta); }

    // The run itself shows no box (the scripted dialogs fail the test on
    // one); an attended run's message is what its screen will show.
    QStringList gerar(int empresa, bool automatico = false, bool resumo = true,
                      const QDate &inicio = Inicio, const QDate &fim = Fim)
    {
        TF_IntegracaoNeoGridDataModule dm;
        QStringList progresso;
        dm.progresso = [&](int codigo, const QString &nome) {
            progresso << QStringLiteral("%1 %2").arg(codigo).arg(nome);
        };
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(empresa, inicio, fim, automatico, resumo);
        m_final = automatico ? MensagemFinal{} : mensagem_final(resultados);
        return progresso;
    }

    // The history rows as "company|automatico|folder|message" in the order written.
    QStringList historico()
    {
        QSqlQuery q(db().admin());
        q.exec(QStringLiteral("SELECT codigo_empresa, automatico, coalesce(caminho_arquivos, '<null>'), "
                              "coalesce(mensagem_integracao, '<null>'), data_inicial, data_final "
                              "FROM quarv_ven.historico_neogrid ORDER BY id_historico_neogrid"));
        QStringList rows;
        while (q.next()) {
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString());
            if (q.value(4).toDateTime() != QDateTime(Inicio, QTime(0, 0))
                || q.value(5).toDateTime() != QDateTime(Fim, QTime(0, 0)))
                rows.last() += QStringLiteral("|wrong period");
        }
        return rows;
    }

    // Makes the stock position fail for company 5 only (its warehouse is 1),
    // with a server error, while every other company gets its real stock.
    void estoqueFalhaNaEmpresa5()
    {
        db().exec(QStringLiteral(
            "CREATE OR REPLACE FUNCTION quarv_mat.estoque_atual_almoxarifado(material numeric, "
            "almoxarifado numeric, data timestamp) RETURNS numeric LANGUAGE plpgsql STABLE AS $$ "
            "BEGIN IF almoxarifado = 1 THEN RAISE EXCEPTION 'estoque do almoxarifado % indisponível', "
            "almoxarifado; END IF; "
            "RETURN (SELECT coalesce(sum(m.quantidade), 0) FROM quarv_mat.movimento_estoque m "
            "WHERE m.codigo_material = material AND m.codigo_almoxarifado = almoxarifado "
            "AND m.data_movimento < date_trunc('day', data) + interval '1 day'); END $$"));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("export"));
        m_pasta5 = m_fixture->pasta(5);
        m_pasta123 = m_fixture->pasta(123);
        definirPasta(123, m_pasta123 + QLatin1Char('/'));
        definirPasta(7, m_fixture->raiz());

        m_sessao = std::make_unique<ModuleSession>(db());
        ExportFixture::usarVirgulaDecimal();
        m_dialogos = std::make_unique<ScriptedDialogs>();
        m_final = MensagemFinal();
    }

    void cleanup()
    {
        m_dialogos.reset();
        m_sessao.reset();
        m_fixture.reset();
    }

    // Each company alone: six files byte for byte, one history row, the
    // success message. Company 123's code is cut to "12" and, its integration
    // being off, its files have no header lines.
    void umaEmpresa_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("prefixo");
        QTest::newRow("5, header lines") << 5 << QStringLiteral("05");
        QTest::newRow("123, no header lines") << 123 << QStringLiteral("12");
    }
    void umaEmpresa()
    {
        QFETCH(int, empresa);
        QFETCH(QString, prefixo);
        const QString pasta = empresa == 5 ? m_pasta5 : m_pasta123;

        const QStringList progresso = gerar(empresa);

        QCOMPARE(arquivosEm(pasta), nomes(prefixo, Tipos));
        for (const QString &tipo : Tipos)
            COMPARE_FILE(QDir(pasta).filePath(nomeArquivo(prefixo, tipo)), nomeArquivo(prefixo, tipo));
        QStringList progressoEsperado;
        for (const QString &tipo : Tipos)
            progressoEsperado << QStringLiteral("%1 %2").arg(empresa).arg(nomeArquivo(prefixo, tipo));
        QCOMPARE(progresso, progressoEsperado);
        QCOMPARE(historico().size(), 1);
        QVERIFY(historico().first().startsWith(QStringLiteral("%1|0|").arg(empresa)));
        QVERIFY(historico().first().endsWith(QStringLiteral("|<null>")));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.tipo, MensagemFinal::Tipo::Informacao);
        QCOMPARE(m_final.texto, Sucesso);
    }

    // Company 0: every company with a product list (5 and 123, not 7), in
    // code order, each with its history row; the data module reports each
    // company's files.
    void todasAsEmpresas()
    {
        TF_IntegracaoNeoGridDataModule dm;
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(0, Inicio, Fim, false, true);
        m_final = mensagem_final(resultados);

        QCOMPARE(resultados.size(), 2);
        QCOMPARE(resultados.at(0).codigo_empresa, 5);
        QCOMPARE(resultados.at(1).codigo_empresa, 123);
        for (const auto &r : resultados) {
            QVERIFY(r.mensagem.isEmpty());
            QCOMPARE(r.arquivos.size(), 6);
        }
        QCOMPARE(resultados.at(1).arquivos.first(),
                 QDir(m_pasta123).filePath(nomeArquivo(QStringLiteral("12"), QStringLiteral("CADPROD"))));
        for (const QString &tipo : Tipos) {
            COMPARE_FILE(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), tipo)),
                         nomeArquivo(QStringLiteral("05"), tipo));
            COMPARE_FILE(QDir(m_pasta123).filePath(nomeArquivo(QStringLiteral("12"), tipo)),
                         nomeArquivo(QStringLiteral("12"), tipo));
        }
        QCOMPARE(arquivosEm(m_fixture->raiz()), QStringList()); // company 7
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|0|%1|<null>").arg(m_pasta5),
                                           QStringLiteral("123|0|%1/|<null>").arg(m_pasta123)}));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, Sucesso);
    }

    // The stock position of company 5 fails on the server. Its product and
    // site files are complete, the earlier stock file is left as it was, no
    // partial or temporary file remains, its later files are not written;
    // company 123 is done in full; the message names the failed company.
    void falhaEmUmArquivo()
    {
        gerar(0);
        const QByteArray estoqueAnterior =
            lerArquivo(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("POSESTQ"))));
        const QString pastaNova = m_fixture->caminho(QStringLiteral("cinco-nova"));
        QVERIFY(QDir().mkpath(pastaNova));
        estoqueFalhaNaEmpresa5();
        m_dialogos->clear();

        // Over the earlier files.
        gerar(0);
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        QCOMPARE(lerArquivo(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("POSESTQ")))),
                 estoqueAnterior);
        for (const QString &tipo : Tipos)
            COMPARE_FILE(QDir(m_pasta123).filePath(nomeArquivo(QStringLiteral("12"), tipo)),
                         nomeArquivo(QStringLiteral("12"), tipo));

        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas.at(3), QStringLiteral("123|0|%1/|<null>").arg(m_pasta123));
        const QString prefixoErro = QStringLiteral("5|0|%1|").arg(m_pasta5);
        QVERIFY2(linhas.at(2).startsWith(prefixoErro + QStringLiteral("Erro: ")), qPrintable(linhas.at(2)));
        const QString mensagem = linhas.at(2).mid(prefixoErro.size());
        QVERIFY2(mensagem.contains(QStringLiteral("estoque do almoxarifado 1 indisponível")), qPrintable(mensagem));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.tipo, MensagemFinal::Tipo::Erro);
        QCOMPARE(m_final.texto, TituloErro + QStringLiteral("\rEmpresa 5: ") + mensagem);

        // Into an empty folder, company 5 alone: the message is the two-line text.
        definirPasta(5, pastaNova);
        m_dialogos->clear();
        gerar(5);
        QCOMPARE(arquivosEm(pastaNova),
                 nomes(QStringLiteral("05"), {QStringLiteral("CADPROD"), QStringLiteral("CADSITE")}));
        COMPARE_FILE(QDir(pastaNova).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("CADSITE"))),
                     nomeArquivo(QStringLiteral("05"), QStringLiteral("CADSITE")));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, TituloErro + QLatin1Char('\r') + mensagem);
    }

    // The summary file is written only on request, after the other five; an
    // earlier summary stays when a new run writes none.
    void resumo_data()
    {
        QTest::addColumn<bool>("gerarResumo");
        QTest::newRow("without summary") << false;
        QTest::newRow("with summary") << true;
    }
    void resumo()
    {
        QFETCH(bool, gerarResumo);
        const QString resumo = QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUTALL")));
        QFile antigo(resumo);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("earlier summary");
        antigo.close();

        const QStringList progresso = gerar(5, false, gerarResumo);

        QCOMPARE(progresso.size(), gerarResumo ? 6 : 5);
        QVERIFY(progresso.last().endsWith(nomeArquivo(QStringLiteral("05"), gerarResumo ? QStringLiteral("SELLOUTALL")
                                                                                       : QStringLiteral("PDVS"))));
        if (gerarResumo)
            COMPARE_FILE(resumo, nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUTALL")));
        else
            QCOMPARE(lerArquivo(resumo), QByteArray("earlier summary"));
    }

    // An unattended run shows nothing, not even a failure, and records 1.
    void automaticoNaoMostraNada()
    {
        estoqueFalhaNaEmpresa5();
        gerar(0, true);
        QCOMPARE(m_dialogos->boxes.size(), 0);
        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 2);
        QVERIFY(linhas.at(0).startsWith(QStringLiteral("5|1|")));
        QVERIFY(linhas.at(0).contains(QStringLiteral("|Erro: ")));
        QCOMPARE(linhas.at(1), QStringLiteral("123|1|%1/|<null>").arg(m_pasta123));
    }

    // A company without a product list takes no part: no file, no history
    // row, and the run still reports success.
    void listaDeProdutosVazia()
    {
        QCOMPARE(gerar(7), QStringList());
        QCOMPARE(arquivosEm(m_fixture->raiz()), QStringList());
        QCOMPARE(historico(), QStringList());
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, Sucesso);
    }

    // With and without a trailing separator the files land in the same place
    // under the same names.
    void pastaComESemSeparador_data()
    {
        QTest::addColumn<QString>("sufixo");
        QTest::newRow("without separator") << QString();
        QTest::newRow("with separator") << QStringLiteral("/");
    }
    void pastaComESemSeparador()
    {
        QFETCH(QString, sufixo);
        definirPasta(5, m_pasta5 + sufixo);
        gerar(5);
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        COMPARE_FILE(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("CADPROD"))),
                     nomeArquivo(QStringLiteral("05"), QStringLiteral("CADPROD")));
    }

    // A missing folder is not created: the company fails with the file
    // layer's message, naming the file, and the next company is done.
    void pastaInexistente()
    {
        const QString ausente = m_fixture->caminho(QStringLiteral("nao-existe"));
        definirPasta(5, ausente);
        gerar(0);
        QVERIFY(!QFileInfo::exists(ausente));
        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas.at(0).startsWith(QStringLiteral("5|0|%1|Erro: ").arg(ausente)), qPrintable(linhas.at(0)));
        QVERIFY2(linhas.at(0).contains(nomeArquivo(QStringLiteral("05"), QStringLiteral("CADPROD"))),
                 qPrintable(linhas.at(0)));
        QCOMPARE(arquivosEm(m_pasta123), nomes(QStringLiteral("12"), Tipos));
        QVERIFY(m_dialogos->boxes.isEmpty());
        QVERIFY(m_final.texto.startsWith(TituloErro + QStringLiteral("\rEmpresa 5: Erro: ")));
    }

    // A period without movements: the sales file is the header and the end
    // line, the summary the title alone.
    void periodoSemMovimento()
    {
        gerar(5, false, true, QDate(2023, 6, 1), QDate(2023, 6, 30));
        const QByteArray bom("\xEF\xBB\xBF");
        QCOMPARE(lerArquivo(QDir(m_pasta5).filePath(QStringLiteral("05_ACC_SELLOUT_20230630.txt"))),
                 bom + "H;11.222.333/0001-44;20230601;20230630\r\nE\r\n");
        QCOMPARE(lerArquivo(QDir(m_pasta5).filePath(QStringLiteral("05_ACC_SELLOUTALL_20230630.txt"))),
                 bom + QStringLiteral("Operação;Quantidade;Valor\r\n").toUtf8());
    }

    // A history row that cannot be written leaves the files and the message
    // as they are, and the failure in the day's notification log.
    void historicoNaoGravado()
    {
        db().exec(QStringLiteral("REVOKE INSERT ON quarv_ven.historico_neogrid FROM quarv_user"));
        gerar(5);
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        QCOMPARE(historico(), QStringList());
        QVERIFY(m_dialogos->boxes.isEmpty());
        QCOMPARE(m_final.texto, Sucesso);

        const QString pastaLog = m_fixture->caminho(QStringLiteral("host/LogPDV"));
        const QStringList logs = QDir(pastaLog).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QString log = QString::fromLocal8Bit(lerArquivo(QDir(pastaLog).filePath(logs.first())));
        QVERIFY2(log.contains(QStringLiteral(" - Histórico NeoGrid/Virivovo da empresa 5 não gravado: ")),
                 qPrintable(log));
    }

};

QTEST_MAIN(TestExport)
#include "test_export.moc"
