// The export run on the test ERP: the files byte for byte against the
// expected files, which were written by hand from tests/fixtures/export_fixture.sql
// (company 5 active with every edge case, company 123 inactive, company 7
// without products; period January 2024), and the run's outcome: history rows,
// the final message (composed here, shown by the screen), failures, folders.
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"
#include "support/ObservadorDeTeste.h"
#include "support/ScriptedDialogs.h"

#include "data/U_Global_Library.h"
#include "export/U_IntegracaoNeoGridDataModule.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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

#define COMPARE_FILE(atual, nomeEsperado)                                                           \
    do {                                                                                            \
        QString diff_;                                                                              \
        if (!ExportFixture::conferir(atual, nomeEsperado, &diff_))                                  \
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(nomeEsperado, diff_)));                   \
    } while (false)

// The folder's file names, sorted.
QStringList arquivosEm(const QString &pasta)
{
    return faults::namesIn(pasta, QDir::Files | QDir::Hidden | QDir::System);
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
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        QStringList progresso;
        ObservadorDeTeste observador;
        observador.aoProgresso = [&](int codigo, const QString &nome) {
            progresso << QStringLiteral("%1 %2").arg(codigo).arg(nome);
        };
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(
            {.codigo_empresa = empresa, .data_inicial = inicio, .data_final = fim, .Automatico = automatico,
             .GerarResumo = resumo},
            observador);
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
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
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

    // Asked for exactly the company given, code 0 is one company like any
    // other: none here, so nothing is written, and not every company's files.
    void soAEmpresaInformada()
    {
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> resultados =
            dm.gerar_arquivos({.codigo_empresa = 0, .data_inicial = Inicio, .data_final = Fim, .GerarResumo = true,
                               .empresas = PedidoGeracao::Empresas::SoAInformada});
        QCOMPARE(resultados.size(), 0);
        QCOMPARE(arquivosEm(m_pasta5), QStringList());
        QCOMPARE(arquivosEm(m_pasta123), QStringList());
        QCOMPARE(historico(), QStringList());

        const QList<ResultadoEmpresa> cinco =
            dm.gerar_arquivos({.codigo_empresa = 5, .data_inicial = Inicio, .data_final = Fim,
                               .empresas = PedidoGeracao::Empresas::SoAInformada});
        QCOMPARE(cinco.size(), 1);
        QCOMPARE(cinco.first().codigo_empresa, 5);
    }

    // The stock position of company 5 fails on the server. Nothing of its
    // new run is published: its earlier files stay as they were, byte for
    // byte, with nothing beside them (into an empty folder, none at all);
    // company 123 is done in full; the message names the failed company.
    void falhaEmUmArquivo()
    {
        gerar(0);
        QMap<QString, QByteArray> anteriores;
        for (const QString &nome : arquivosEm(m_pasta5))
            anteriores.insert(nome, lerArquivo(QDir(m_pasta5).filePath(nome)));
        // The earlier files are told apart from any new one.
        for (auto it = anteriores.begin(); it != anteriores.end(); ++it) {
            it.value() += "anterior";
            QFile f(QDir(m_pasta5).filePath(it.key()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        const QString pastaNova = m_fixture->caminho(QStringLiteral("cinco-nova"));
        QVERIFY(QDir().mkpath(pastaNova));
        estoqueFalhaNaEmpresa5();
        m_dialogos->clear();

        // Over the earlier files.
        gerar(0);
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        for (auto it = anteriores.cbegin(); it != anteriores.cend(); ++it)
            QCOMPARE(lerArquivo(QDir(m_pasta5).filePath(it.key())), it.value());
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
        QCOMPARE(arquivosEm(pastaNova), QStringList());
        QCOMPARE(faults::namesIn(pastaNova, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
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

    // A supplier code that names no supplier, or none at all: every detail
    // line joins the supplier, so the run publishes nothing for that company
    // (its earlier files stay), records an error that says which code, and
    // goes on with the next company.
    void fornecedorInexistente_data()
    {
        QTest::addColumn<QString>("fornecedor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("unknown code") << QStringLiteral("555")
                                      << QStringLiteral("Erro: O Fornecedor Integração 555 da empresa 5 não existe");
        QTest::newRow("no code") << QStringLiteral("NULL")
                                 << QStringLiteral("Erro: A empresa 5 não tem Fornecedor Integração informado");
    }
    void fornecedorInexistente()
    {
        QFETCH(QString, fornecedor);
        QFETCH(QString, texto);
        gerar(5);
        const QString vendas = QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUT")));
        const QByteArray anterior = lerArquivo(vendas);
        db().exec(QStringLiteral("UPDATE quarv_fis.empresa SET integracao_neogrid_fornec = %1 WHERE codigo_empresa = 5")
                      .arg(fornecedor));

        gerar(0);
        QCOMPARE(lerArquivo(vendas), anterior);
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 3);
        QVERIFY2(linhas.at(1).startsWith(QStringLiteral("5|0|%1|%2").arg(m_pasta5, texto)), qPrintable(linhas.at(1)));
        QCOMPARE(linhas.at(2), QStringLiteral("123|0|%1/|<null>").arg(m_pasta123));
        QCOMPARE(m_final.tipo, MensagemFinal::Tipo::Erro);
        QVERIFY2(m_final.texto.contains(texto), qPrintable(m_final.texto));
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
    // layer's message, naming the folder, and the next company is done.
    void pastaInexistente()
    {
        const QString ausente = m_fixture->caminho(QStringLiteral("nao-existe"));
        definirPasta(5, ausente);
        gerar(0);
        QVERIFY(!QFileInfo::exists(ausente));
        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas.at(0).startsWith(QStringLiteral("5|0|%1|Erro: ").arg(ausente)), qPrintable(linhas.at(0)));
        QVERIFY2(linhas.at(0).contains(QStringLiteral("pasta %1: ").arg(ausente)), qPrintable(linhas.at(0)));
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

    // Values holding ";", CR or LF: a customer's name (customer 503, on two
    // lines of the points of sale and four of the sales), a product's
    // description (VIR003, in both companies' product files) and company 5's
    // cgc (in its header lines). The writer removes the characters, so every
    // line keeps its layout's fields and no line is split; they sit where
    // removing them gives the fixture's own values, so the files are the
    // expected ones byte for byte. Each file counts the values it changed;
    // customer 501's name holds a ";" in the fixture itself.
    void separadoresNosValores_data()
    {
        QTest::addColumn<QString>("separador"); // as SQL; empty: the fixture as it is
        QTest::newRow("clean fixture") << QString();
        QTest::newRow(";") << QStringLiteral("';'");
        QTest::newRow("CR") << QStringLiteral("chr(13)");
        QTest::newRow("LF") << QStringLiteral("chr(10)");
        QTest::newRow("CR LF") << QStringLiteral("chr(13) || chr(10)");
    }
    void separadoresNosValores()
    {
        QFETCH(QString, separador);
        const bool sujo = !separador.isEmpty();
        if (sujo) {
            db().exec(QStringLiteral("UPDATE quarv_fin.cliente SET razao_social = 'ATACADO' || %1 || ' TRÊS IRMÃOS' "
                                     "WHERE codigo_cliente = 503").arg(separador));
            db().exec(QStringLiteral("UPDATE quarv_ven.produto SET descricao = 'ROSQUINHA DE' || %1 || ' COCO 300G' "
                                     "WHERE sequencial_produto = 103").arg(separador));
            db().exec(QStringLiteral("UPDATE quarv_fis.empresa SET cgc = '11.222.333' || %1 || '/0001-44' "
                                     "WHERE codigo_empresa = 5").arg(separador));
        }

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(0, Inicio, Fim, true, true);

        // Fields of each line kind (its first character) per file type; the
        // summary's lines have three fields each.
        const QMap<QString, QMap<QChar, int>> campos = {
            {QStringLiteral("CADPROD"), {{u'H', 3}, {u'V', 18}, {u'E', 1}}},
            {QStringLiteral("CADSITE"), {{u'H', 3}, {u'V', 8}, {u'E', 1}}},
            {QStringLiteral("POSESTQ"), {{u'H', 4}, {u'V', 9}, {u'E', 1}}},
            {QStringLiteral("SELLOUT"), {{u'H', 4}, {u'V', 21}, {u'E', 1}}},
            {QStringLiteral("PDVS"), {{u'H', 3}, {u'V', 17}, {u'E', 1}}},
        };
        // Values changed per file: company 5, then 123.
        const QList<int> alterados5 = sujo ? QList<int>{2, 1, 1, 8, 4, 0} : QList<int>{0, 0, 0, 3, 1, 0};
        const QList<int> alterados123 = sujo ? QList<int>{1, 0, 0, 1, 1, 0} : QList<int>{0, 0, 0, 1, 1, 0};

        QCOMPARE(resultados.size(), 2);
        for (const ResultadoEmpresa &r : resultados) {
            QVERIFY2(r.mensagem.isEmpty(), qPrintable(r.mensagem));
            const QString prefixo = r.codigo_empresa == 5 ? QStringLiteral("05") : QStringLiteral("12");
            const QList<int> &alterados = r.codigo_empresa == 5 ? alterados5 : alterados123;
            QCOMPARE(r.gerados.size(), Tipos.size());
            for (int i = 0; i < Tipos.size(); ++i) {
                const ArquivoGerado &a = r.gerados.at(i);
                const QString nome = nomeArquivo(prefixo, Tipos.at(i));
                QCOMPARE(QFileInfo(a.caminho).fileName(), nome);
                QVERIFY2(a.valoresAlterados == alterados.at(i),
                         qPrintable(QStringLiteral("%1: %2 values changed, %3 expected")
                                        .arg(nome).arg(a.valoresAlterados).arg(alterados.at(i))));

                const QByteArray bytes = lerArquivo(a.caminho);
                // CR and LF only as the line ends, as many lines as expected.
                QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
                QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
                QCOMPARE(bytes.count("\r\n"), lerArquivo(esperado(nome)).count("\r\n"));
                const QStringList linhas = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
                for (const QString &linha : linhas.mid(0, linhas.size() - 1)) {
                    const int quantos = Tipos.at(i) == QLatin1String("SELLOUTALL")
                        ? 3
                        : campos.value(Tipos.at(i)).value(linha.isEmpty() ? QChar() : linha.at(0), -1);
                    QVERIFY2(linha.count(QLatin1Char(';')) == quantos - 1,
                             qPrintable(QStringLiteral("%1: %2 fields expected: %3").arg(nome).arg(quantos).arg(linha)));
                }
                if (sujo)
                    COMPARE_FILE(a.caminho, nome);
            }
        }
    }

    // A final name that is a symbolic link, to a file outside the folder or
    // to none (a shared folder where others may write): the file takes the
    // link's place, and the link's target is neither written nor created.
    // Company 5 is written in full, with nothing beside its files.
    void linkSimbolico_data()
    {
        QTest::addColumn<bool>("alvoExiste");
        QTest::newRow("link to a file outside the folder") << true;
        QTest::newRow("link to a missing file") << false;
    }
    void linkSimbolico()
    {
        QFETCH(bool, alvoExiste);
        const QString alvo = m_fixture->caminho(QStringLiteral("fora-da-pasta.txt"));
        const QByteArray conteudo("conteúdo que a exportação não pode tocar\r\n");
        if (alvoExiste) {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        const QString link = QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("CADSITE")));
        QVERIFY(QFile::link(alvo, link));

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(0, Inicio, Fim, true, true);

        QCOMPARE(resultados.size(), 2);
        QCOMPARE(resultados.at(0).mensagem, QString());
        QVERIFY(!QFileInfo(link).isSymLink());
        if (alvoExiste)
            QCOMPARE(lerArquivo(alvo), conteudo);
        else
            QVERIFY(!QFileInfo::exists(alvo));
        QCOMPARE(arquivosEm(m_pasta5), nomes(QStringLiteral("05"), Tipos));
        for (const QString &tipo : Tipos)
            COMPARE_FILE(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), tipo)),
                         nomeArquivo(QStringLiteral("05"), tipo));
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|1|%1|<null>").arg(m_pasta5),
                                           QStringLiteral("123|1|%1/|<null>").arg(m_pasta123)}));
    }

    // Another company whose file names begin like company 123's ("12"),
    // writing into 123's folder however that folder is written, would have
    // each run replace the other's files: both are refused before anything
    // is written, each message names both companies, and both history rows
    // hold it. Names that begin otherwise, or a folder of its own, are fine.
    void duasEmpresasMesmosNomes_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("pasta"); // "<123>": company 123's folder
        QTest::addColumn<bool>("recusada");
        QTest::newRow("120 in 123's folder") << 120 << QStringLiteral("<123>") << true;
        QTest::newRow("12 in 123's folder, written otherwise")
            << 12 << QStringLiteral("<123>/../cento-e-vinte-e-tres/.") << true;
        QTest::newRow("129 through a link to 123's folder") << 129 << QStringLiteral("link-para-123") << true;
        QTest::newRow("121 through a bind mount of 123's folder") << 121 << QStringLiteral("montagem-de-123") << true;
        QTest::newRow("130 in 123's folder: names begin with 13") << 130 << QStringLiteral("<123>") << false;
        QTest::newRow("120 in a folder of its own") << 120 << QStringLiteral("cento-e-vinte") << false;
    }
    void duasEmpresasMesmosNomes()
    {
        QFETCH(int, empresa);
        QFETCH(QString, pasta);
        QFETCH(bool, recusada);
        if (pasta == QLatin1String("link-para-123"))
            QVERIFY(QFile::link(m_pasta123, m_fixture->caminho(pasta)));
        if (pasta == QLatin1String("cento-e-vinte"))
            QVERIFY(QDir().mkpath(m_fixture->caminho(pasta)));
        std::unique_ptr<faults::BindMount> montagem;
        if (pasta == QLatin1String("montagem-de-123")) {
            montagem = std::make_unique<faults::BindMount>(m_pasta123, m_fixture->caminho(pasta));
            if (!montagem->mounted())
                QSKIP(qPrintable(montagem->error()));
        }
        pasta = pasta.startsWith(QLatin1String("<123>")) ? pasta.replace(QStringLiteral("<123>"), m_pasta123)
                                                         : m_fixture->caminho(pasta);
        db().exec(QStringLiteral(
            "INSERT INTO quarv_fis.empresa (codigo_empresa, cgc, razao_social, nome_fantasia, uf, cidade, bairro, "
            "cep, utiliza_integracao_neogrid, integracao_neogrid_caminho, integracao_neogrid_fornec) VALUES "
            "(%1, '12.120.120/0001-20', 'FILIAL %1', 'FILIAL %1', 'MG', 'UBERLÂNDIA', 'CENTRO', '38400-000', "
            "1, NULL, 900)").arg(empresa));
        db().exec(QStringLiteral("INSERT INTO quarv_ven.parametros (codigo_empresa, almoxarifado_padrao) "
                                 "VALUES (%1, 2)").arg(empresa));
        db().exec(QStringLiteral("INSERT INTO quarv_ven.produto_neogrid (id_produto_neogrid, codigo_empresa, "
                                 "sequencial_produto, integracao_ativa) VALUES (%1, %2, 103, 1)")
                      .arg(9100 + empresa).arg(empresa));
        definirPasta(empresa, pasta);

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(0, Inicio, Fim, true, true);

        QCOMPARE(resultados.size(), 3);
        QMap<int, ResultadoEmpresa> porEmpresa;
        for (const ResultadoEmpresa &r : resultados)
            porEmpresa.insert(r.codigo_empresa, r);
        // In code order.
        QList<int> codigos{5, empresa, 123};
        std::sort(codigos.begin(), codigos.end());
        QCOMPARE(porEmpresa.keys(), codigos);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(resultados.at(i).codigo_empresa, codigos.at(i));
        QCOMPARE(porEmpresa.value(5).mensagem, QString());
        QCOMPARE(porEmpresa.value(5).arquivos.size(), Tipos.size());

        QMap<int, QString> esperadoNoHistorico{{5, QStringLiteral("<null>")}};
        if (recusada) {
            for (const auto &[esta, outra] : {std::pair{empresa, 123}, std::pair{123, empresa}}) {
                const QString mensagem = porEmpresa.value(esta).mensagem;
                QVERIFY2(mensagem.startsWith(QStringLiteral("Erro: As empresas %1 e %2 ").arg(esta).arg(outra)),
                         qPrintable(mensagem));
                QVERIFY2(mensagem.contains(QStringLiteral("(12_ACC_...)")), qPrintable(mensagem));
                QCOMPARE(porEmpresa.value(esta).arquivos, QStringList());
                esperadoNoHistorico.insert(esta, mensagem);
            }
            QCOMPARE(arquivosEm(m_pasta123), QStringList());
        } else {
            for (const int esta : {empresa, 123}) {
                QVERIFY2(porEmpresa.value(esta).mensagem.isEmpty(), qPrintable(porEmpresa.value(esta).mensagem));
                QCOMPARE(porEmpresa.value(esta).arquivos.size(), Tipos.size());
                esperadoNoHistorico.insert(esta, QStringLiteral("<null>"));
            }
            for (const QString &tipo : Tipos)
                COMPARE_FILE(QDir(m_pasta123).filePath(nomeArquivo(QStringLiteral("12"), tipo)),
                             nomeArquivo(QStringLiteral("12"), tipo));
        }
        // One row per company, in the run's order, with its outcome.
        const QStringList linhas = historico();
        QCOMPARE(linhas.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const int codigo = resultados.at(i).codigo_empresa;
            QVERIFY2(linhas.at(i).startsWith(QStringLiteral("%1|1|").arg(codigo))
                         && linhas.at(i).endsWith(QLatin1Char('|') + esperadoNoHistorico.value(codigo)),
                     qPrintable(linhas.at(i)));
        }
    }

    // A run asked to stop while it writes (the screen's "Cancelar"): the
    // company under way publishes nothing, its history row carries the
    // reason, no later company runs, and the run told its progress in lines
    // on the way.
    void paradaNoMeioDaEmpresa()
    {
        QMap<QString, QByteArray> anteriores;
        gerar(0);
        for (const QString &nome : arquivosEm(m_pasta5))
            anteriores.insert(nome, lerArquivo(QDir(m_pasta5).filePath(nome)));
        db().exec(QStringLiteral("DELETE FROM quarv_ven.historico_neogrid"));
        const QString motivo = QStringLiteral("Geração cancelada pelo usuário.");

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        QStringList andamento;
        int arquivos = 0;
        ObservadorDeTeste observador;
        observador.aoProgresso = [&](int, const QString &) { ++arquivos; };
        observador.aoAndamento = [&](int empresa, const QString &nome, qint64 linhas) {
            andamento << QStringLiteral("%1 %2 %3").arg(empresa).arg(nome).arg(linhas);
        };
        observador.aoParar = [&] { return arquivos >= 3 ? motivo : QString(); }; // as the fourth file begins
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(
            {.codigo_empresa = 0, .data_inicial = Inicio, .data_final = Fim, .GerarResumo = true}, observador);

        QCOMPARE(resultados.size(), 1);
        QCOMPARE(resultados.at(0).mensagem, QStringLiteral("Erro: ") + motivo);
        QCOMPARE(resultados.at(0).arquivos, QStringList());
        QCOMPARE(historico(), QStringList{QStringLiteral("5|0|%1|Erro: %2").arg(m_pasta5, motivo)});
        for (auto it = anteriores.cbegin(); it != anteriores.cend(); ++it)
            QCOMPARE(lerArquivo(QDir(m_pasta5).filePath(it.key())), it.value());
        QCOMPARE(faults::namesIn(m_pasta5, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), anteriores.keys());
        // Each complete file told its lines once; the stop came as the
        // fourth began.
        QStringList esperado;
        for (const QString &tipo : Tipos.mid(0, 3)) {
            const QString nome = nomeArquivo(QStringLiteral("05"), tipo);
            esperado << QStringLiteral("5 %1 %2").arg(nome).arg(lerArquivo(ExportFixture::esperado(nome)).count("\r\n"));
        }
        QCOMPARE(andamento, esperado);
    }

    // What a published file takes from the file it replaces: that file's
    // permission bits, without set-id and sticky bits, and its group where
    // the running account is in it (a pickup account may read through the
    // group), when that file is the running account's own; nothing from a
    // file of another account (one planted 6777 in a shared folder), which
    // leaves the new file as the umask makes it.
    void modoDoArquivoSubstituido_data()
    {
        QTest::addColumn<bool>("deOutraConta");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("grupoDaConta"); // the earlier file's group is one the account is in
        QTest::addColumn<int>("modoEsperado");  // -1: as the umask makes it
        QTest::addColumn<bool>("grupoEsperado"); // the new file has the earlier one's group
        QTest::newRow("own file, 0640, a group of the account") << false << 0640 << true << 0640 << true;
        QTest::newRow("own file, 6755: no set-id bit") << false << 06755 << true << 0755 << true;
        QTest::newRow("own file, a group the account is not in") << false << 0640 << false << 0640 << false;
        QTest::newRow("another account's 6777 file") << true << 06777 << true << -1 << false;
    }
    void modoDoArquivoSubstituido()
    {
        QFETCH(bool, deOutraConta);
        QFETCH(int, modo);
        QFETCH(bool, grupoDaConta);
        QFETCH(int, modoEsperado);
        QFETCH(bool, grupoEsperado);
        if (::geteuid() != 0)
            QSKIP("only root can give a file another owner or group here");
        // Root joins the group 65534 for the case, so that it is a group
        // of the account other than its own.
        std::vector<gid_t> grupos(size_t(::getgroups(0, nullptr)) + 1);
        grupos.resize(size_t(::getgroups(int(grupos.size()), grupos.data())));
        const auto restaurar = qScopeGuard([&] { QVERIFY(::setgroups(grupos.size(), grupos.data()) == 0); });
        const gid_t outroGrupo = 65534;
        std::vector<gid_t> comOutro = grupos;
        if (grupoDaConta)
            comOutro.push_back(outroGrupo);
        else
            comOutro.erase(std::remove(comOutro.begin(), comOutro.end(), outroGrupo), comOutro.end());
        QVERIFY(::setgroups(comOutro.size(), comOutro.data()) == 0);

        const QString cadastro = QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("CADPROD")));
        QFile anterior(cadastro);
        QVERIFY(anterior.open(QIODevice::WriteOnly));
        anterior.close();
        const QByteArray nome = QFile::encodeName(cadastro);
        QVERIFY(::chown(nome.constData(), deOutraConta ? 65534 : uid_t(-1), outroGrupo) == 0);
        QVERIFY(::chmod(nome.constData(), mode_t(modo)) == 0);
        const mode_t umaskAtual = ::umask(0);
        ::umask(umaskAtual);

        gerar(5);

        struct stat st;
        QVERIFY(::stat(nome.constData(), &st) == 0);
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(int(st.st_mode & 07777), modoEsperado < 0 ? int(0666 & ~umaskAtual) : modoEsperado);
        QCOMPARE(st.st_gid, grupoEsperado ? outroGrupo : ::getegid());
        COMPARE_FILE(cadastro, nomeArquivo(QStringLiteral("05"), QStringLiteral("CADPROD")));
    }

    // A rename that fails after others were done (here the last final
    // name, free when the names were checked, is taken by a folder as the
    // first file is put in place): the files already put in place get
    // their earlier ones back, so the folder holds the earlier set whole,
    // and the message and the history row say so. Nothing of the run is
    // left in the folder.
    void renomeacaoQueFalhaNoMeio()
    {
        const QDir pasta(m_pasta5);
        QMap<QString, QByteArray> anteriores;
        for (const QString &tipo : Tipos.mid(0, 5)) {
            const QString nome = nomeArquivo(QStringLiteral("05"), tipo);
            QFile f(pasta.filePath(nome));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("anterior " + nome.toUtf8());
            anteriores.insert(nome, "anterior " + nome.toUtf8());
        }
        const QString resumo = nomeArquivo(QStringLiteral("05"), QStringLiteral("SELLOUTALL"));
        anteriores.insert(resumo, QByteArrayLiteral("<dir>"));

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        int publicados = 0;
        ObservadorDeTeste observador;
        observador.aoPublicar = [&](int, const ArquivoGerado &) {
            if (++publicados == 1)
                QVERIFY(pasta.mkdir(resumo));
        };
        const QList<ResultadoEmpresa> r = dm.gerar_arquivos(
            {.codigo_empresa = 5, .data_inicial = Inicio, .data_final = Fim, .Automatico = true, .GerarResumo = true},
            observador);

        QCOMPARE(publicados, Tipos.size() - 1); // the summary is the last
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().arquivos, QStringList());
        const QString mensagem = r.first().mensagem;
        QVERIFY2(mensagem.startsWith(QStringLiteral("Erro: Não foi possível pôr o arquivo %1 no lugar: ")
                                         .arg(pasta.filePath(resumo))),
                 qPrintable(mensagem));
        QVERIFY2(mensagem.contains(QStringLiteral("voltaram a ser os anteriores: a pasta tem o conjunto anterior inteiro")),
                 qPrintable(mensagem));
        COMPARE_FOLDER(faults::folderContents(m_pasta5), anteriores);
        QCOMPARE(historico(), QStringList{QStringLiteral("5|1|%1|%2").arg(m_pasta5, mensagem)});
    }

    // A stop cancels the statement under way on the server, and the request
    // may land on the history row's insert once the run has stopped between
    // rows (here: the first insert fails as a cancelled one would): the row
    // of the stopped run is written again, not lost.
    void historicoDeUmaParadaApesarDoCancelamento()
    {
        db().exec(QStringLiteral(
            "CREATE SEQUENCE quarv_ven.tentativas_historico; "
            "CREATE FUNCTION quarv_ven.cancela_uma_vez() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
            "IF nextval('quarv_ven.tentativas_historico') = 1 THEN "
            "RAISE EXCEPTION 'canceling statement due to user request' USING ERRCODE = '57014'; END IF; "
            "RETURN NEW; END $$; "
            "CREATE TRIGGER cancela_uma_vez BEFORE INSERT ON quarv_ven.historico_neogrid "
            "FOR EACH ROW EXECUTE FUNCTION quarv_ven.cancela_uma_vez()"));
        const QString motivo = QStringLiteral("Geração cancelada pelo usuário.");
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        int arquivos = 0;
        ObservadorDeTeste observador;
        observador.aoProgresso = [&](int, const QString &) { ++arquivos; };
        observador.aoParar = [&] { return arquivos >= 2 ? motivo : QString(); };

        const QList<ResultadoEmpresa> r = dm.gerar_arquivos(
            {.codigo_empresa = 5, .data_inicial = Inicio, .data_final = Fim, .GerarResumo = true}, observador);

        QCOMPARE(r.size(), 1);
        QVERIFY2(r.first().historico && r.first().historico->isEmpty(), qPrintable(r.first().historico.value_or("<none>")));
        QCOMPARE(historico(), QStringList{QStringLiteral("5|0|%1|Erro: %2").arg(m_pasta5, motivo)});
    }

    // The six files of a company show one state of the database: a change
    // committed by another session once the run has read its first files
    // (here as the sales file begins) shows in none of them, neither in the
    // sales nor in the points-of-sale and summary files read after it. The
    // next run sees it.
    void umEstadoDoBancoPorEmpresa()
    {
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        bool mudou = false;
        ObservadorDeTeste observador;
        observador.aoProgresso = [&](int, const QString &nome) {
            if (mudou || !nome.contains(QLatin1String("_SELLOUT_")))
                return;
            db().exec(QStringLiteral("UPDATE quarv_fin.cliente SET razao_social = 'MUDOU NO MEIO'"));
            db().exec(QStringLiteral("UPDATE quarv_nfe.item_nota SET quantidade = quantidade + 1"));
            mudou = true;
        };
        const QList<ResultadoEmpresa> r = dm.gerar_arquivos(
            {.codigo_empresa = 5, .data_inicial = Inicio, .data_final = Fim, .Automatico = true, .GerarResumo = true},
            observador);
        QVERIFY(mudou);
        QCOMPARE(r.first().mensagem, QString());
        for (const QString &tipo : Tipos)
            COMPARE_FILE(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), tipo)),
                         nomeArquivo(QStringLiteral("05"), tipo));

        dm.gerar_arquivos(5, Inicio, Fim, true, true);
        QVERIFY(lerArquivo(QDir(m_pasta5).filePath(nomeArquivo(QStringLiteral("05"), QStringLiteral("PDVS"))))
                    .contains("MUDOU NO MEIO"));
    }

    // A run stopped in the middle of its renames (here by its own report of
    // the second file put in place, as if killed right then) over an
    // earlier set leaves its work folder with the list of its renames, the
    // earlier files and the four files not yet renamed. The next run of the
    // folder completes them when it can prove that nothing was put at their
    // names since; when something was (a newer file at a name still to be
    // renamed, or in place of one already renamed), it gives the names
    // already renamed their earlier files back instead, so that the folder
    // holds the earlier set and the newer file, never a mix of two runs. A
    // list in another form proves nothing: it is discarded as it is.
    void publicacaoInterrompida_data()
    {
        QTest::addColumn<QString>("depois");   // what happens before the next run
        QTest::addColumn<QString>("fim");      // completed, undone or discarded
        QTest::newRow("nothing newer: completed") << QString() << QStringLiteral("completada");
        QTest::newRow("a newer file at a name still to come: undone") << QStringLiteral("POSESTQ") << QStringLiteral("desfeita");
        QTest::newRow("a newer file over one already put in place: undone") << QStringLiteral("CADPROD") << QStringLiteral("desfeita");
        QTest::newRow("a list in another form: discarded") << QStringLiteral("lista") << QStringLiteral("descartada");
    }
    void publicacaoInterrompida()
    {
        QFETCH(QString, depois);
        QFETCH(QString, fim);
        const QDir pasta(m_pasta5);
        for (const QString &tipo : Tipos) {
            QFile f(pasta.filePath(nomeArquivo(QStringLiteral("05"), tipo)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("anterior");
        }
        {
            TF_IntegracaoNeoGridDataModule dm(*Global_Library);
            int publicados = 0;
            ObservadorDeTeste observador;
            observador.aoPublicar = [&publicados](int, const ArquivoGerado &) {
                if (++publicados == 2)
                    throw std::runtime_error("interrompida");
            };
            const QList<ResultadoEmpresa> r = dm.gerar_arquivos(
                {.codigo_empresa = 5, .data_inicial = Inicio, .data_final = Fim, .Automatico = true,
                 .GerarResumo = true},
                observador);
            QCOMPARE(r.size(), 1);
            QCOMPARE(r.first().arquivos.size(), 2); // what was put in place is reported as such
        }
        const QStringList trabalho = pasta.entryList({QStringLiteral(".neogrid-virivovo-*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(trabalho.size(), 1);
        QCOMPARE(QDir(pasta.filePath(trabalho.first())).entryList(QDir::Files).size(), 5); // four files and the list
        const QString maisNovo = depois == QLatin1String("lista") ? QString() : nomeArquivo(QStringLiteral("05"), depois);
        if (depois == QLatin1String("lista")) {
            QFile lista(pasta.filePath(trabalho.first() + QStringLiteral("/publicar")));
            QVERIFY(lista.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lista.write(nomeArquivo(QStringLiteral("05"), QStringLiteral("POSESTQ")).toUtf8() + "\n../fora.txt\n");
        } else if (!depois.isEmpty()) {
            QFile novo(pasta.filePath(maisNovo));
            QVERIFY(novo.open(QIODevice::WriteOnly | QIODevice::Truncate));
            novo.write("mais novo");
        }

        gerar(5, false, true, QDate(2023, 12, 1), QDate(2023, 12, 31));

        QCOMPARE(m_final.texto, Sucesso);
        QCOMPARE(pasta.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        for (const QString &tipo : Tipos) {
            const QString nome = nomeArquivo(QStringLiteral("05"), tipo);
            const bool publicadoAntes = tipo == QLatin1String("CADPROD") || tipo == QLatin1String("CADSITE");
            if (nome == maisNovo)
                QCOMPARE(lerArquivo(pasta.filePath(nome)), QByteArray("mais novo"));
            else if (fim == QLatin1String("completada") || (fim == QLatin1String("descartada") && publicadoAntes))
                COMPARE_FILE(pasta.filePath(nome), nome);
            else
                QCOMPARE(lerArquivo(pasta.filePath(nome)), QByteArray("anterior"));
        }
        const QString log = faults::notificationLog(m_fixture->host()).join(QLatin1Char('\n'));
        const QString mostrada = pasta.filePath(trabalho.first());
        const QString nota = fim == QLatin1String("completada")
            ? QStringLiteral("Publicação interrompida completada em %1: %2")
                  .arg(m_pasta5, nomeArquivo(QStringLiteral("05"), QStringLiteral("POSESTQ")))
            : QStringLiteral("Publicação interrompida em %1 %2 sem completar").arg(mostrada, fim);
        QVERIFY2(log.contains(nota), qPrintable(log));
    }

    // Entries of the folder that only look like a run's work folder are left
    // as they are and do not stop the run: a link under such a name, a
    // folder of this account that is not private, and the user's own
    // ".neogrid-virivovo-notes.txt", ".neogrid-virivovo-keep/" and private
    // ".neogrid-virivovo-backup/" with a file and a folder in it. A work
    // folder of another account stops the run of the folder: nothing of it
    // is completed, removed or published over (another account's killed
    // run, or one planted with a list and a forged file).
    void entradasQueNaoSaoDaGeracao()
    {
        const QDir pasta(m_pasta5);
        const auto gravar = [](const QString &caminho, const QByteArray &bytes) {
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(gravar(pasta.filePath(QStringLiteral(".neogrid-virivovo-notes.txt")), "anotações"));
        QVERIFY(pasta.mkdir(QStringLiteral(".neogrid-virivovo-keep")));
        QVERIFY(gravar(pasta.filePath(QStringLiteral(".neogrid-virivovo-keep/guardado.txt")), "guardado"));
        QVERIFY(pasta.mkdir(QStringLiteral(".neogrid-virivovo-Aberta")));
        QVERIFY(QFile::setPermissions(pasta.filePath(QStringLiteral(".neogrid-virivovo-Aberta")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(gravar(pasta.filePath(QStringLiteral(".neogrid-virivovo-Aberta/publicar")), "x\n"));
        QVERIFY(QFile::link(m_fixture->raiz(), pasta.filePath(QStringLiteral(".neogrid-virivovo-Link12"))));
        // The user's own private folder under a work folder's name, with a
        // file and a folder in it: it has no run's mark, so it is not one.
        const QString guardada = pasta.filePath(QStringLiteral(".neogrid-virivovo-backup"));
        QVERIFY(pasta.mkdir(QStringLiteral(".neogrid-virivovo-backup")) && QDir(guardada).mkdir(QStringLiteral("fotos")));
        QVERIFY(gravar(guardada + QStringLiteral("/contrato.pdf"), "%PDF-1.4 contrato"));
        QVERIFY(gravar(guardada + QStringLiteral("/fotos/1.jpg"), "foto"));
        QVERIFY(::chmod(QFile::encodeName(guardada).constData(), 0700) == 0);
        const QMap<QString, QByteArray> antes = faults::folderContents(m_pasta5);

        gerar(5);

        QCOMPARE(m_final.texto, Sucesso);
        QMap<QString, QByteArray> agora = faults::folderContents(m_pasta5);
        for (const QString &tipo : Tipos)
            agora.remove(nomeArquivo(QStringLiteral("05"), tipo));
        QCOMPARE(agora, antes);
        QCOMPARE(lerArquivo(pasta.filePath(QStringLiteral(".neogrid-virivovo-keep/guardado.txt"))), QByteArray("guardado"));
        COMPARE_FOLDER(faults::folderContents(guardada), (QMap<QString, QByteArray>{
                                                             {QStringLiteral("contrato.pdf"), "%PDF-1.4 contrato"},
                                                             {QStringLiteral("fotos"), "<dir>"}}));
        QCOMPARE(lerArquivo(guardada + QStringLiteral("/fotos/1.jpg")), QByteArray("foto"));
        QVERIFY2(faults::notificationLog(m_fixture->host())
                     .join(QLatin1Char('\n'))
                     .contains(QStringLiteral("%1 não é uma pasta de trabalho de uma geração (ela não tem a marca de "
                                              "uma): deixada como está.")
                                   .arg(guardada)),
                 qPrintable(faults::notificationLog(m_fixture->host()).join(QLatin1Char('\n'))));

        // Another account's work folder, with a list and a forged file.
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another account here");
        const QString alheia = pasta.filePath(QStringLiteral(".neogrid-virivovo-zzzzzz"));
        QVERIFY(pasta.mkdir(QStringLiteral(".neogrid-virivovo-zzzzzz")));
        const QString forjado = nomeArquivo(QStringLiteral("05"), QStringLiteral("CADSITE"));
        QVERIFY(gravar(alheia + QLatin1Char('/') + forjado, "forjado"));
        // And a link, under a name of the list, to a file with a password.
        const QString segredo = m_fixture->caminho(QStringLiteral("configuracao-secreta.txt"));
        QVERIFY(gravar(segredo, "PASSWORD=segredo"));
        QVERIFY(::chmod(QFile::encodeName(segredo).constData(), 0600) == 0);
        const QString pdvs = nomeArquivo(QStringLiteral("05"), QStringLiteral("PDVS"));
        QVERIFY(gravar(alheia + QStringLiteral("/publicar"), forjado.toUtf8() + "\n" + pdvs.toUtf8() + "\n"));
        QVERIFY(QFile::link(segredo, alheia + QLatin1Char('/') + pdvs));
        for (const QString &c : {alheia + QStringLiteral("/publicar"), alheia + QLatin1Char('/') + forjado, alheia})
            QVERIFY(::chown(QFile::encodeName(c).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(alheia).constData(), 0700) == 0);
        const QMap<QString, QByteArray> antesDaAlheia = faults::folderContents(m_pasta5);

        gerar(5);

        QCOMPARE(m_final.tipo, MensagemFinal::Tipo::Erro);
        QVERIFY2(m_final.texto.contains(QStringLiteral("A publicação interrompida em %1 pertence a outra conta").arg(alheia)),
                 qPrintable(m_final.texto));
        QCOMPARE(faults::folderContents(m_pasta5), antesDaAlheia);
        QCOMPARE(lerArquivo(alheia + QLatin1Char('/') + forjado), QByteArray("forjado"));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(segredo).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QCOMPARE(lerArquivo(segredo), QByteArray("PASSWORD=segredo"));
    }

    // The comparison with an expected file and its update mode: an expected
    // file changes only when NEOGRID_UPDATE_EXPECTED=1 asks for it, and never
    // to a file that the run did not write.
    void conferirComEsperado_data()
    {
        QTest::addColumn<bool>("escrito");       // the run wrote its file, holding "H;1"
        QTest::addColumn<QByteArray>("esperado"); // the expected file; null: none
        QTest::addColumn<QByteArray>("atualizar"); // NEOGRID_UPDATE_EXPECTED; null: unset
        QTest::addColumn<bool>("confere");
        QTest::addColumn<QByteArray>("depois"); // the expected file afterwards; null: none
        const QByteArray um = "\xEF\xBB\xBFH;1\r\nE\r\n", dois = "\xEF\xBB\xBFH;2\r\nE\r\n";
        QTest::newRow("same") << true << um << QByteArray() << true << um;
        QTest::newRow("differs") << true << dois << QByteArray() << false << dois;
        QTest::newRow("differs, another value") << true << dois << QByteArray("yes") << false << dois;
        QTest::newRow("differs, update") << true << dois << QByteArray("1") << true << um;
        QTest::newRow("same, update") << true << um << QByteArray("1") << true << um;
        QTest::newRow("no expected file") << true << QByteArray() << QByteArray() << false << QByteArray();
        QTest::newRow("no expected file, update") << true << QByteArray() << QByteArray("1") << true << um;
        QTest::newRow("not written, update") << false << dois << QByteArray("1") << false << dois;
    }
    void conferirComEsperado()
    {
        QFETCH(bool, escrito);
        QFETCH(QByteArray, esperado);
        QFETCH(QByteArray, atualizar);
        QFETCH(bool, confere);
        QFETCH(QByteArray, depois);
        const QByteArray antes = qgetenv("NEOGRID_UPDATE_EXPECTED");
        const bool havia = qEnvironmentVariableIsSet("NEOGRID_UPDATE_EXPECTED");
        const auto restaurar = qScopeGuard([&] {
            if (havia)
                qputenv("NEOGRID_UPDATE_EXPECTED", antes);
            else
                qunsetenv("NEOGRID_UPDATE_EXPECTED");
        });
        if (atualizar.isNull())
            qunsetenv("NEOGRID_UPDATE_EXPECTED");
        else
            qputenv("NEOGRID_UPDATE_EXPECTED", atualizar);

        const QString atual = m_fixture->caminho(QStringLiteral("atual.txt"));
        const QString caminhoEsperado = m_fixture->caminho(QStringLiteral("esperado.txt"));
        const auto gravar = [](const QString &caminho, const QByteArray &bytes) {
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        if (escrito)
            QVERIFY(gravar(atual, "\xEF\xBB\xBFH;1\r\nE\r\n"));
        if (!esperado.isNull())
            QVERIFY(gravar(caminhoEsperado, esperado));

        QString diferenca;
        QCOMPARE(ExportFixture::conferirCom(atual, caminhoEsperado, &diferenca), confere);
        if (depois.isNull())
            QVERIFY(!QFile::exists(caminhoEsperado));
        else
            QCOMPARE(lerArquivo(caminhoEsperado), depois);
        if (!confere && escrito && !esperado.isNull())
            QVERIFY2(diferenca.startsWith(QStringLiteral("line 1\n")), qPrintable(diferenca));
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
