// Nonsense from the outside, on the real test server: settings texts as the
// host may pass them, periods and folder texts the file system refuses.
// Each is handled as the module's rules say or refused with a clear message;
// none crashes, none leaves a half-written file. The unattended command's
// options are tested with the command (test_neogrid_export), the
// "DEFAULT COMPANY" values with the session (test_session).
#include "support/ExportFixture.h"
#include "support/FaultSupport.h"
#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleLifecycle.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <memory>

#include <dlfcn.h>

namespace {

// A message a person can read: not empty, not an echo of a huge input,
// valid UTF-8, free of passwords.
bool mensagemClara(const QByteArray &mensagem, QString *porque)
{
    if (mensagem.isEmpty())
        *porque = QStringLiteral("empty message");
    else if (mensagem.size() > 1000)
        *porque = QStringLiteral("message of %1 bytes").arg(mensagem.size());
    else if (QString::fromUtf8(mensagem).toUtf8() != mensagem)
        *porque = QStringLiteral("message is not UTF-8");
    else if (!faults::secretsIn(QString::fromUtf8(mensagem)).isEmpty())
        *porque = QStringLiteral("message holds a password");
    else
        return true;
    return false;
}

#define VERIFY_CLEAR(mensagem)                                                                               \
    do {                                                                                                     \
        QString porque_;                                                                                     \
        if (!mensagemClara((mensagem), &porque_))                                                            \
            QFAIL(qPrintable(porque_ + QStringLiteral(": ") + QString::fromUtf8((mensagem).left(300))));     \
    } while (false)

// The module's shared library as the host holds it: loaded by path, its C
// entries looked up by name; LibExit and unloaded when the object goes.
class ModuloCarregado
{
public:
    ModuloCarregado()
    {
        m_lib = dlopen(NEOGRID_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_lib)
            return;
        DBSyncXE = reinterpret_cast<void (*)(void *, void *, const char *)>(dlsym(m_lib, "DBSyncXE"));
        LibExit = reinterpret_cast<void (*)()>(dlsym(m_lib, "LibExit"));
        NeoGridLastError = reinterpret_cast<const char *(*)()>(dlsym(m_lib, "NeoGridLastError"));
    }
    ~ModuloCarregado()
    {
        if (LibExit)
            LibExit();
        if (m_lib)
            dlclose(m_lib);
    }
    ModuloCarregado(const ModuloCarregado &) = delete;
    ModuloCarregado &operator=(const ModuloCarregado &) = delete;

    bool ok() const { return DBSyncXE && LibExit && NeoGridLastError; }

    void (*DBSyncXE)(void *, void *, const char *) = nullptr;
    void (*LibExit)() = nullptr;
    const char *(*NeoGridLastError)() = nullptr;

private:
    void *m_lib = nullptr;
};

const QDate Inicio = ExportFixture::inicio();
const QDate Fim = ExportFixture::fim();

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExportFixture> m_fixture;
    QString m_pasta5;
    QString m_pasta123;

    int sessoesDoModulo() const { return faults::sessoesDoModulo(db()); }

    TestDb &db() const { return m_fixture->db(); }
    void definirPasta(int empresa, const QString &pasta) const { m_fixture->definirPasta(empresa, pasta); }

    QStringList historico() const { return faults::historico(db()); }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<ExportFixture>(QStringLiteral("badinput"));
        m_pasta5 = m_fixture->pasta(5);
        m_pasta123 = m_fixture->pasta(123);
    }

    void cleanupTestCase()
    {
        module::libExit();
        m_fixture.reset();
    }

    void init()
    {
        QVERIFY(m_fixture->recriarPastas());
        db().exec(QStringLiteral("DELETE FROM quarv_ven.historico_neogrid"));
        // No case finds the session of the one before it (the loaded
        // library's cases count the module's sessions).
        module::libExit();
    }

    // Settings texts handed to DBSyncXE of the loaded library, as bytes the
    // host may pass. The call always returns; a failed one leaves a clear
    // reason in NeoGridLastError() and no session; the text ends at its
    // first NUL; lines end at CR, LF or CR LF; lines without "=" or with
    // other names are ignored. The module stays usable afterwards.
    void textoDeConfiguracao_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<bool>("conecta");
        QTest::addColumn<QString>("motivo"); // part of the error, when there is one to expect

        const QByteArray servidor = "SERVER NAME=" + db().serverName().toLocal8Bit();
        const QByteArray usuario = "USER NAME=" + TestDb::envValue(QStringLiteral("NEOGRID_PG_USER")).toLocal8Bit();
        const QByteArray senha = "PASSWORD=" + TestDb::envValue(QStringLiteral("NEOGRID_PG_PASSWORD")).toLocal8Bit();
        const QByteArray valido = servidor + "\r\n" + usuario + "\r\n" + senha + "\r\n";

        QByteArray lixo;
        QRandomGenerator gerador(20240131);
        while (lixo.size() < 4096) {
            const char c = char(gerador.bounded(1, 256)); // any byte but NUL, which would end the text
            lixo += c;
        }
        const QByteArray megabyte(1 << 20, 'x');

        QTest::newRow("binary garbage") << lixo << false << QString();
        QTest::newRow("binary garbage around the keys") << lixo + "\n" + valido + "\n" + lixo << true << QString();
        QTest::newRow("no = anywhere") << QByteArray("SERVER NAME\r\nUSER NAME neogrid\r\nPASSWORD\r\n") << false
                                       << QString();
        QTest::newRow("only CR") << QByteArray(1000, '\r') << false << QString();
        QTest::newRow("lone CR as line end") << servidor + "\r" + usuario + "\r" + senha << true << QString();
        QTest::newRow("a 1 MB line between the keys") << servidor + "\n" + megabyte + "\n" + usuario + "\n" + senha
                                                      << true << QString();
        QTest::newRow("a 1 MB user name") << servidor + "\r\nUSER NAME=" + megabyte + "\r\n" + senha << false
                                          << QString();
        QTest::newRow("a 1 MB server name") << "SERVER NAME=" + megabyte + "\r\n" + usuario + "\r\n" + senha
                                            << false << QString();
        // What follows a NUL never reaches the module: here the password.
        QTest::newRow("NUL before the password")
            << servidor + "\r\n" + usuario + "\r\n" + QByteArray(1, '\0') + senha << false
            << QStringLiteral("password");
        QTest::newRow("garbage after a NUL") << valido + QByteArray(1, '\0') + "PASSWORD=wrong\r\n" + lixo << true
                                             << QString();
    }
    void textoDeConfiguracao()
    {
        QFETCH(QByteArray, texto);
        QFETCH(bool, conecta);
        QFETCH(QString, motivo);
        QTRY_COMPARE(sessoesDoModulo(), 0); // the last row's session has gone
        ModuloCarregado modulo;
        QVERIFY2(modulo.ok(), dlerror());

        modulo.DBSyncXE(nullptr, nullptr, texto.constData());
        const QByteArray erro = modulo.NeoGridLastError();
        if (conecta) {
            QVERIFY2(erro.isEmpty(), erro.left(300).constData());
            QCOMPARE(sessoesDoModulo(), 1);
        } else {
            VERIFY_CLEAR(erro);
            if (!motivo.isEmpty())
                QVERIFY2(QString::fromUtf8(erro).contains(motivo), erro.constData());
            QCOMPARE(sessoesDoModulo(), 0);
        }

        // Still usable: a good text connects.
        const QByteArray bom = db().settingsText().toLocal8Bit();
        modulo.DBSyncXE(nullptr, nullptr, bom.constData());
        QVERIFY2(QByteArray(modulo.NeoGridLastError()).isEmpty(), modulo.NeoGridLastError());
        QTRY_COMPARE(sessoesDoModulo(), 1);
    }

    // Periods no screen would pass. Reversed ones and the ends of the
    // calendar are periods like others: every file is written, named after
    // the final date, the period in the movement headers as given. A
    // cleared date is no period: the run refuses it before writing anything
    // (a file with an empty date in its header would pass for a good one).
    void periodos_data()
    {
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::newRow("reversed") << Fim << Inicio;
        QTest::newRow("far past") << QDate(1, 1, 1) << QDate(1, 1, 31);
        QTest::newRow("far future") << QDate(9999, 12, 1) << QDate(9999, 12, 31);
        QTest::newRow("whole calendar") << QDate(1, 1, 1) << QDate(9999, 12, 31);
        QTest::newRow("initial date cleared") << QDate() << Fim;
        QTest::newRow("final date cleared") << Inicio << QDate();
    }
    void periodos()
    {
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        module::load();
        module::dbSync(db().settingsText());
        const QStringList pastas{m_pasta5, m_pasta123};
        const QStringList prefixos{QStringLiteral("05"), QStringLiteral("12")};

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        QList<ResultadoEmpresa> resultados;
        QString recusa;
        try {
            resultados = dm.gerar_arquivos(0, inicio, fim, true, true);
        } catch (const std::exception &e) {
            recusa = QString::fromUtf8(e.what());
        }

        if (!inicio.isValid() || !fim.isValid()) {
            for (const QString &pasta : pastas)
                COMPARE_FOLDER(faults::folderContents(pasta), (QMap<QString, QByteArray>()));
            QVERIFY2(!recusa.isEmpty(),
                     qPrintable(QStringLiteral("the run took the cleared date; company 5 came to \"%1\"")
                                    .arg(resultados.value(0).mensagem)));
            VERIFY_CLEAR(recusa.toUtf8());
            QVERIFY2(recusa.contains(QStringLiteral("data"), Qt::CaseInsensitive), qPrintable(recusa));
            QCOMPARE(historico(), QStringList());
            return;
        }
        QVERIFY2(recusa.isEmpty(), qPrintable(recusa));
        QCOMPARE(resultados.size(), 2);
        const QString dia = fim.toString(QStringLiteral("yyyyMMdd"));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(resultados.at(i).mensagem, QString());
            const auto conteudo = faults::folderContents(pastas.at(i));
            QCOMPARE(conteudo.size(), 6);
            for (auto it = conteudo.cbegin(); it != conteudo.cend(); ++it) {
                QVERIFY2(it.key().startsWith(prefixos.at(i)) && it.key().endsWith(QLatin1Char('_') + dia + QStringLiteral(".txt")),
                         qPrintable(it.key()));
                QVERIFY(it.value().startsWith("\xEF\xBB\xBF"));
                QVERIFY(it.value().endsWith("\r\n"));
            }
        }
        // Company 5 has header lines: the movement header carries the period.
        const QByteArray vendas = faults::readFile(QDir(m_pasta5).filePath(QStringLiteral("05_ACC_SELLOUT_%1.txt").arg(dia)));
        const QByteArray cabecalho = QStringLiteral(";%1;%2\r\n").arg(inicio.toString(QStringLiteral("yyyyMMdd")), dia).toUtf8();
        QVERIFY2(vendas.left(vendas.indexOf('\n') + 1).endsWith(cabecalho), vendas.left(200).constData());
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|"), QStringLiteral("123|")}));
    }

    // Folder texts the file system refuses: a name longer than it allows,
    // and a folder under a regular file. Company 5's history row holds
    // "Erro: " with the system's reason and nothing is written for it;
    // company 123 is done.
    void pastaRecusada_data()
    {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("motivo");
        // 200 characters fit the folder column; in UTF-8 they are 400 bytes.
        QTest::newRow("name of 400 bytes") << QStringLiteral("/%1").arg(QString(200, QChar(0x00E7)))
                                           << faults::systemError(ENAMETOOLONG);
        QTest::newRow("under a regular file") << QStringLiteral("/arquivo-comum/pasta")
                                              << faults::systemError(ENOTDIR);
    }
    void pastaRecusada()
    {
        QFETCH(QString, pasta);
        QFETCH(QString, motivo);
        const QString base = m_fixture->caminho(QStringLiteral("recusadas"));
        QVERIFY(QDir(base).removeRecursively());
        QVERIFY(QDir().mkpath(base));
        QFile comum(base + QStringLiteral("/arquivo-comum"));
        QVERIFY(comum.open(QIODevice::WriteOnly));
        comum.write("conteúdo anterior");
        comum.close();
        const auto antes = faults::folderContents(base);
        definirPasta(5, base + pasta);
        module::load();
        module::dbSync(db().settingsText());

        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> resultados = dm.gerar_arquivos(0, Inicio, Fim, true, true);

        QCOMPARE(resultados.size(), 2);
        const QString mensagem = resultados.at(0).mensagem;
        QVERIFY2(mensagem.startsWith(QStringLiteral("Erro: ")) && mensagem.contains(motivo), qPrintable(mensagem));
        COMPARE_FOLDER(faults::folderContents(base), antes);
        QCOMPARE(resultados.at(1).mensagem, QString());
        QCOMPARE(faults::folderContents(m_pasta123).size(), 6);
        QCOMPARE(historico(), (QStringList{QStringLiteral("5|") + mensagem, QStringLiteral("123|")}));
    }
};

QTEST_MAIN(TestBadInput)
#include "test_bad_input.moc"
