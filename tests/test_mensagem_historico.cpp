// The history row's message bound: never more than the history list's
// to_char can read (4 000 bytes in the database), cut at a character
// boundary, with a visible mark. No server is needed.
#include "export/MensagemHistorico.h"

#include <QTest>

namespace {

const QString Marca = QString::fromUtf8(MensagemHistorico::MarcaCorte);

QString vezes(const QString &texto, int n)
{
    return texto.repeated(n);
}

} // namespace

class TestMensagemHistorico : public QObject
{
    Q_OBJECT

private slots:
    void bytesNoBanco_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("bytes");
        QTest::newRow("vazio") << QString() << 0;
        QTest::newRow("ASCII") << QString("Erro: ORA-01536") << 15;
        QTest::newRow("acentos, 2 bytes") << QString::fromUtf8("ção") << 5;
        QTest::newRow("reticências, 3 bytes") << QString::fromUtf8("…") << 3;
        QTest::newRow("fora do plano básico, 6 bytes") << QString::fromUtf8("\xF0\x9F\x98\x80") << 6;
        QTest::newRow("substituto sozinho, 3 bytes") << QString(QChar(0xD83D)) << 3;
    }
    void bytesNoBanco()
    {
        QFETCH(QString, texto);
        QFETCH(int, bytes);
        QCOMPARE(MensagemHistorico::bytesNoBanco(texto), bytes);
    }

    // Each case: the message, and the text kept before the mark (empty when
    // the message is kept whole).
    void limitar_data()
    {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("mantido");
        const int espaco = MensagemHistorico::LimiteBytes - MensagemHistorico::bytesNoBanco(Marca);
        QTest::newRow("curta") << QString("Erro: ORA-00942: table or view does not exist") << QString();
        QTest::newRow("exatamente 4000 bytes") << vezes("x", 4000) << QString();
        QTest::newRow("2000 caracteres de 2 bytes") << vezes(QString::fromUtf8("ç"), 2000) << QString();
        QTest::newRow("4001 bytes") << vezes("x", 4001) << vezes("x", espaco);
        QTest::newRow("muito longa") << vezes("Erro: ", 10000) << vezes("Erro: ", 10000).left(espaco);
        // The cut falls inside a 2-byte character: it is left out whole.
        QTest::newRow("corte no meio de um caractere")
            << QString("x") + vezes(QString::fromUtf8("ç"), 2500)
            << QString("x") + vezes(QString::fromUtf8("ç"), (espaco - 1) / 2);
        // A surrogate pair is never split in two.
        const QString rosto = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("par substituto") << vezes("ab", 1988) + vezes(rosto, 10)
                                        << vezes("ab", 1988) + vezes(rosto, (espaco - 3976) / 6);
    }
    void limitar()
    {
        QFETCH(QString, mensagem);
        QFETCH(QString, mantido);
        const QString gravada = MensagemHistorico::limitar(mensagem);
        QVERIFY(MensagemHistorico::bytesNoBanco(gravada) <= MensagemHistorico::LimiteBytes);
        if (mantido.isEmpty()) {
            QCOMPARE(gravada, mensagem);
        } else {
            QCOMPARE(gravada, mantido + Marca);
            QVERIFY(!gravada.at(mantido.size() - 1).isHighSurrogate());
            // Nothing that fit was left out.
            QVERIFY(MensagemHistorico::bytesNoBanco(gravada) > MensagemHistorico::LimiteBytes - 6);
        }
    }
};

QTEST_MAIN(TestMensagemHistorico)
#include "test_mensagem_historico.moc"
