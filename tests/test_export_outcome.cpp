// The message an attended generation ends with, composed from the companies'
// outcomes: success unless a company failed; a one-company run keeps the
// ERP's two-line text, a longer run names each failed company.
#include "export/ExportOutcome.h"

#include <QTest>

namespace {

ResultadoEmpresa ok(int empresa)
{
    return {empresa, QString(), {QStringLiteral("/saida/arquivo.txt")}};
}

ResultadoEmpresa falhou(int empresa, const QString &mensagem)
{
    return {empresa, mensagem, {}};
}

} // namespace

Q_DECLARE_METATYPE(ResultadoEmpresa)
Q_DECLARE_METATYPE(MensagemFinal::Tipo)

class TestExportOutcome : public QObject
{
    Q_OBJECT

private slots:
    void mensagemFinal_data()
    {
        QTest::addColumn<QList<ResultadoEmpresa>>("resultados");
        QTest::addColumn<MensagemFinal::Tipo>("tipo");
        QTest::addColumn<QString>("texto");
        const auto sucesso = MensagemFinal::Tipo::Informacao;
        const auto erro = MensagemFinal::Tipo::Erro;

        QTest::newRow("no company took part") << QList<ResultadoEmpresa>() << sucesso
                                              << QStringLiteral("Arquivos gerados com suceso!");
        QTest::newRow("one company, ok") << QList<ResultadoEmpresa>{ok(5)} << sucesso
                                         << QStringLiteral("Arquivos gerados com suceso!");
        QTest::newRow("one company, failed")
            << QList<ResultadoEmpresa>{falhou(5, QStringLiteral("Erro: tabela inexistente"))} << erro
            << QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!\rErro: tabela inexistente");
        QTest::newRow("two companies, both ok") << QList<ResultadoEmpresa>{ok(5), ok(123)} << sucesso
                                                << QStringLiteral("Arquivos gerados com suceso!");
        QTest::newRow("two companies, the first failed")
            << QList<ResultadoEmpresa>{falhou(5, QStringLiteral("Erro: disco cheio")), ok(123)} << erro
            << QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!\rEmpresa 5: Erro: disco cheio");
        QTest::newRow("two companies, the last failed")
            << QList<ResultadoEmpresa>{ok(5), falhou(123, QStringLiteral("Erro: disco cheio"))} << erro
            << QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!\rEmpresa 123: Erro: disco cheio");
        QTest::newRow("three companies, two failed")
            << QList<ResultadoEmpresa>{falhou(5, QStringLiteral("Erro: a")), ok(7), falhou(123, QStringLiteral("Erro: b"))}
            << erro
            << QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!\rEmpresa 5: Erro: a\rEmpresa 123: Erro: b");
        // A server's message is taken as it stands, placeholders included.
        QTest::newRow("message with a placeholder")
            << QList<ResultadoEmpresa>{falhou(5, QStringLiteral("Erro: 100% de %1")), ok(123)} << erro
            << QStringLiteral("Erro na geração dos Arquivos NeoGrid/Virivovo!\rEmpresa 5: Erro: 100% de %1");
    }
    void mensagemFinal()
    {
        QFETCH(QList<ResultadoEmpresa>, resultados);
        QFETCH(MensagemFinal::Tipo, tipo);
        QFETCH(QString, texto);

        const MensagemFinal mensagem = mensagem_final(resultados);

        QCOMPARE(mensagem.tipo, tipo);
        QCOMPARE(mensagem.texto, texto);
    }
};

QTEST_GUILESS_MAIN(TestExportOutcome)
#include "test_export_outcome.moc"
