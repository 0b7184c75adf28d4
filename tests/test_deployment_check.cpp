// neogrid-export --check, run as a separate process: on the demo database
// every line is OK; after an object is dropped or the role loses a right, the
// line of that object names the server's reason and the status is 1.
#include "support/FaultSupport.h"
#include "support/TestDb.h"

#include "data/DeploymentCheck.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct Execucao
{
    int saida = -1;
    QStringList linhas; // standard output
    QString err;
};

} // namespace

class TestDeploymentCheck : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_pasta;

    QString configuracao(const TestDb &db) const
    {
        const QString caminho = m_pasta->filePath(db.name() + QStringLiteral(".txt"));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(caminho));
        f.write(db.settingsText().toLocal8Bit());
        return caminho;
    }

    // The workstation's locale: its decimal separator is the files'.
    Execucao executar(const QStringList &argumentos, const QString &senhaDoPapel = QString(),
                      const QString &localidade = QStringLiteral("pt_BR.UTF-8"))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!senhaDoPapel.isEmpty())
            env.insert(QStringLiteral("NEOGRID_ROLE_PASSWORD"), senhaDoPapel);
        env.insert(QStringLiteral("LC_ALL"), localidade);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(NEOGRID_EXPORT_PATH), argumentos);
        if (!p.waitForFinished(120000))
            p.kill();
        Execucao r;
        r.saida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.linhas = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    Execucao verificar(const TestDb &db, const QString &senhaDoPapel = QString(),
                       const QString &localidade = QStringLiteral("pt_BR.UTF-8"))
    {
        return executar({QStringLiteral("--settings"), configuracao(db), QStringLiteral("--check")}, senhaDoPapel,
                        localidade);
    }

    // The lines of the session and the objects, without the NLS settings
    // and their warning.
    static QStringList semNls(const QStringList &linhas)
    {
        QStringList out;
        for (const QString &l : linhas)
            if (!l.startsWith(QStringLiteral("NLS   ")) && !l.startsWith(QStringLiteral("AVISO ")))
                out << l;
        return out;
    }

    // Every name the check prints, in order: the session first.
    static QStringList nomes()
    {
        QStringList out{DeploymentCheck::sessionName()};
        for (const auto &item : DeploymentCheck::items())
            out << QString::fromUtf8(item.name);
        return out;
    }

private slots:
    void initTestCase()
    {
        m_pasta = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pasta->isValid());
    }

    // The day of installation on the demo database: every line OK, status
    // 0, and nothing changed on the server.
    void passaNoBancoDeDemonstracao()
    {
        TestDb db(QStringLiteral("checkdemo"));
        db.execFile(QStringLiteral(NEOGRID_SOURCE_DIR "/testerp/demo.sql"),
                    {{QStringLiteral("output_dir"), m_pasta->path()},
                     {QStringLiteral("login_user"), TestDb::envValue(QStringLiteral("NEOGRID_PG_USER"))}});
        const QString estado = QStringLiteral(
            "SELECT (SELECT count(*) FROM quarv_ven.produto_neogrid) || '/' || "
            "(SELECT count(*) FROM quarv_ven.historico_neogrid) || '/' || "
            "(SELECT last_value || ':' || is_called FROM quarv_ven.sq_produto_neogrid) || '/' || "
            "(SELECT last_value || ':' || is_called FROM quarv_ven.sq_historico_neogrid)");
        const QString antes = db.value(estado).toString();

        const Execucao r = verificar(db);

        QVERIFY2(r.saida == 0, qPrintable(r.linhas.join(QLatin1Char('\n')) + r.err));
        QStringList esperadas;
        for (const QString &nome : nomes())
            esperadas << QStringLiteral("OK    ") + nome;
        // The session's settings after its line: the test ERP's numeric
        // characters are Brazilian, as the workstation's, so no warning.
        QCOMPARE(r.linhas.mid(1, 2), (QStringList{QStringLiteral("NLS   NLS_NUMERIC_CHARACTERS = ,."),
                                                  QStringLiteral("NLS   NLS_SORT = BINARY")}));
        QVERIFY2(r.linhas.at(3).startsWith(QStringLiteral("NLS   NLS_DATE_FORMAT = ISO")), qPrintable(r.linhas.at(3)));
        QCOMPARE(r.linhas.at(4), QStringLiteral("NLS   NLS_CHARACTERSET = UTF8"));
        QCOMPARE(semNls(r.linhas), esperadas);
        QCOMPARE(r.linhas.size(), esperadas.size() + 4);
        QVERIFY(r.linhas.size() > 30);
        QCOMPARE(db.value(estado).toString(), antes);
        QVERIFY(faults::secretsIn(r.linhas.join(QLatin1Char('\n')) + r.err).isEmpty());
    }

    // A workstation whose decimal separator is not the session's is warned:
    // the sales summary's sums are written by the server. Still status 0.
    void avisaDoSeparadorDecimal()
    {
        TestDb db(QStringLiteral("checknls"));
        const Execucao r = verificar(db, QString(), QStringLiteral("C"));
        QVERIFY2(r.saida == 0, qPrintable(r.linhas.join(QLatin1Char('\n')) + r.err));
        QCOMPARE(r.linhas.at(5), QStringLiteral("AVISO NLS_NUMERIC_CHARACTERS: a sessão escreve números com ',' e os "
                                                "arquivos com '.' (o separador decimal da estação); o resumo de "
                                                "vendas sairá com ','"));
        QCOMPARE(semNls(r.linhas).size(), nomes().size());
    }

    // The test row of a write may break the ERP's own rules (a foreign key
    // to the company, a check, a NOT NULL column the module does not know):
    // the server refused it after the right and the space were there, and
    // the line says so and stays OK. A trigger's own refusal proves nothing
    // and fails the line.
    void restricoesDoErp_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("motivo");
        const QString produtos = QStringLiteral("quarv_ven.produto_neogrid (insert)");
        const QString historico = QStringLiteral("quarv_ven.historico_neogrid (insert)");
        QTest::newRow("foreign key to the company")
            << QStringLiteral("ALTER TABLE quarv_ven.produto_neogrid ADD CONSTRAINT produto_neogrid_empresa_fk "
                              "FOREIGN KEY (codigo_empresa) REFERENCES quarv_fis.empresa (codigo_empresa)")
            << produtos << true << QStringLiteral("violates foreign key constraint \"produto_neogrid_empresa_fk\"");
        QTest::newRow("check")
            << QStringLiteral("ALTER TABLE quarv_ven.historico_neogrid ADD CONSTRAINT historico_empresa_ck "
                              "CHECK (codigo_empresa > 0)")
            << historico << true << QStringLiteral("violates check constraint \"historico_empresa_ck\"");
        QTest::newRow("NOT NULL column the module does not write")
            << QStringLiteral("ALTER TABLE quarv_ven.produto_neogrid ADD COLUMN usuario_inclusao text NOT NULL")
            << produtos << true << QStringLiteral("null value in column \"usuario_inclusao\"");
        QTest::newRow("a trigger's own refusal")
            << QStringLiteral("CREATE FUNCTION quarv_ven.recusa() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$BEGIN RAISE EXCEPTION 'linha recusada pelo ERP'; END$$; "
                              "CREATE TRIGGER recusa BEFORE INSERT ON quarv_ven.historico_neogrid "
                              "FOR EACH ROW EXECUTE FUNCTION quarv_ven.recusa()")
            << historico << false << QStringLiteral("linha recusada pelo ERP");
    }
    void restricoesDoErp()
    {
        QFETCH(QString, sql);
        QFETCH(QString, nome);
        QFETCH(bool, ok);
        QFETCH(QString, motivo);
        TestDb db(QStringLiteral("checkrules"));
        db.exec(sql);

        const Execucao r = verificar(db);

        QCOMPARE(r.saida, ok ? 0 : 1);
        const QStringList linhas = semNls(r.linhas);
        const QStringList todos = nomes();
        QCOMPARE(linhas.size(), todos.size());
        for (int i = 0; i < todos.size(); ++i) {
            if (todos.at(i) != nome) {
                QCOMPARE(linhas.at(i), QStringLiteral("OK    ") + todos.at(i));
                continue;
            }
            const QString inicio = ok ? QStringLiteral("OK    %1: direito e cota presentes; a linha de teste foi "
                                                       "recusada por uma restrição do ERP: ").arg(nome)
                                      : QStringLiteral("FALHA %1: ").arg(nome);
            QVERIFY2(linhas.at(i).startsWith(inicio), qPrintable(linhas.at(i)));
            QVERIFY2(linhas.at(i).contains(motivo), qPrintable(linhas.at(i)));
        }
    }

    // Triggers fire on the test row and on the updates and deletes that
    // touch none; what an audit trigger writes goes with the rollback (on
    // Oracle, not when the trigger commits on its own: see docs/dba-guide.md).
    void gatilhoDeAuditoriaNaoDeixaRastro()
    {
        TestDb db(QStringLiteral("checkaudit"));
        db.exec(QStringLiteral(
            "CREATE TABLE quarv_ven.auditoria (tabela text, operacao text); "
            "CREATE FUNCTION quarv_ven.audita() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS "
            "$$BEGIN INSERT INTO quarv_ven.auditoria VALUES (TG_TABLE_NAME, TG_OP); RETURN NULL; END$$; "
            "CREATE TRIGGER audita AFTER INSERT OR UPDATE OR DELETE ON quarv_ven.produto_neogrid "
            "FOR EACH STATEMENT EXECUTE FUNCTION quarv_ven.audita(); "
            "CREATE TRIGGER audita AFTER INSERT ON quarv_ven.historico_neogrid "
            "FOR EACH ROW EXECUTE FUNCTION quarv_ven.audita()"));

        const Execucao r = verificar(db);

        QVERIFY2(r.saida == 0, qPrintable(r.linhas.join(QLatin1Char('\n')) + r.err));
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM quarv_ven.auditoria")).toInt(), 0);
    }

    // What is missing fails its own line with the server's reason; every
    // other line stays OK.
    void falhaNaLinhaDoObjeto_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("falhas");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("history table dropped")
            << QStringLiteral("DROP TABLE quarv_ven.historico_neogrid")
            << QStringList{QStringLiteral("quarv_ven.historico_neogrid (select)"),
                           QStringLiteral("quarv_ven.historico_neogrid (insert)")}
            << QStringLiteral("relation \"quarv_ven.historico_neogrid\" does not exist");
        QTest::newRow("insert on the product list revoked")
            << QStringLiteral("REVOKE INSERT ON quarv_ven.produto_neogrid FROM quarv_user")
            << QStringList{QStringLiteral("quarv_ven.produto_neogrid (insert)")}
            << QStringLiteral("permission denied for table produto_neogrid");
        QTest::newRow("delete on the product list revoked")
            << QStringLiteral("REVOKE DELETE ON quarv_ven.produto_neogrid FROM quarv_user")
            << QStringList{QStringLiteral("quarv_ven.produto_neogrid (delete)")}
            << QStringLiteral("permission denied for table produto_neogrid");
        QTest::newRow("update of the company row revoked")
            << QStringLiteral("REVOKE UPDATE ON quarv_fis.empresa FROM quarv_user")
            << QStringList{QStringLiteral("quarv_fis.empresa (update das colunas da integração)")}
            << QStringLiteral("permission denied for table empresa");
        QTest::newRow("company column dropped")
            << QStringLiteral("ALTER TABLE quarv_fis.empresa DROP COLUMN integracao_neogrid_fornec")
            << QStringList{QStringLiteral("quarv_fis.empresa.integracao_neogrid_fornec"),
                           QStringLiteral("quarv_fis.empresa (update das colunas da integração)")}
            << QStringLiteral("column \"integracao_neogrid_fornec\" does not exist");
        QTest::newRow("history sequence dropped")
            << QStringLiteral("DROP SEQUENCE quarv_ven.sq_historico_neogrid")
            << QStringList{QStringLiteral("quarv_ven.sq_historico_neogrid")}
            << QStringLiteral("não existe, ou o papel QUARV_USER não tem direito de uso");
        QTest::newRow("product sequence revoked")
            << QStringLiteral("REVOKE USAGE, SELECT ON SEQUENCE quarv_ven.sq_produto_neogrid FROM quarv_user")
            << QStringList{QStringLiteral("quarv_ven.sq_produto_neogrid")}
            << QStringLiteral("não existe, ou o papel QUARV_USER não tem direito de uso");
        QTest::newRow("stock function revoked")
            << QStringLiteral("REVOKE EXECUTE ON FUNCTION quarv_mat.estoque_atual_almoxarifado(numeric, numeric, "
                              "timestamp) FROM quarv_user")
            << QStringList{QStringLiteral("quarv_mat.estoque_atual_almoxarifado")}
            << QStringLiteral("permission denied for function estoque_atual_almoxarifado");
        QTest::newRow("digits function revoked")
            << QStringLiteral("REVOKE EXECUTE ON FUNCTION quarv.so_numero(text) FROM quarv_user")
            << QStringList{QStringLiteral("quarv.so_numero")}
            << QStringLiteral("permission denied for function so_numero");
        QTest::newRow("customers revoked")
            << QStringLiteral("REVOKE SELECT ON quarv_fin.cliente FROM quarv_user")
            << QStringList{QStringLiteral("quarv_fin.cliente")}
            << QStringLiteral("permission denied for table cliente");
    }
    void falhaNaLinhaDoObjeto()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, falhas);
        QFETCH(QString, motivo);
        TestDb db(QStringLiteral("checkfault"));
        db.exec(sql);

        const Execucao r = verificar(db);

        QCOMPARE(r.saida, 1);
        const QStringList todos = nomes();
        const QStringList linhas = semNls(r.linhas);
        QCOMPARE(linhas.size(), todos.size());
        for (int i = 0; i < todos.size(); ++i) {
            const QString &linha = linhas.at(i);
            if (falhas.contains(todos.at(i))) {
                QVERIFY2(linha.startsWith(QStringLiteral("FALHA ") + todos.at(i) + QStringLiteral(": ")),
                         qPrintable(linha));
                QVERIFY2(linha.contains(motivo), qPrintable(linha));
            } else {
                QCOMPARE(linha, QStringLiteral("OK    ") + todos.at(i));
            }
        }
    }

    // Without the role nothing else can be checked: one line, status 1, and
    // the password given is nowhere.
    void papelRecusado()
    {
        TestDb db(QStringLiteral("checkrole"));
        const QString errada = QStringLiteral("1ERRADA0CHECK0ROLE0PASSWORD99");
        TestDb::registerSecret(errada);

        const Execucao r = verificar(db, errada);

        QCOMPARE(r.saida, 1);
        QCOMPARE(r.linhas.size(), 1);
        QVERIFY2(r.linhas.first().startsWith(QStringLiteral("FALHA ") + DeploymentCheck::sessionName() + QStringLiteral(": ")),
                 qPrintable(r.linhas.first()));
        QVERIFY2(r.linhas.first().contains(QStringLiteral("ORA-01979")), qPrintable(r.linhas.first()));
        const QStringList vazados = faults::secretsIn(r.linhas.join(QLatin1Char('\n')) + r.err, {errada});
        QVERIFY2(vazados.isEmpty(), qPrintable(vazados.join(QStringLiteral(", "))));
    }

    void argumentosInvalidos_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("no settings") << QStringList{QStringLiteral("--check")} << QStringLiteral("falta a opção --settings");
        QTest::newRow("with a company")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("x.txt"), QStringLiteral("--check"),
                           QStringLiteral("--company"), QStringLiteral("1")}
            << QStringLiteral("--check não se combina com --company");
        QTest::newRow("missing settings file")
            << QStringList{QStringLiteral("--settings"), QStringLiteral("/nonexistent/settings.txt"),
                           QStringLiteral("--check")}
            << QStringLiteral("não foi possível ler");
    }
    void argumentosInvalidos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        const Execucao r = executar(argumentos);
        QCOMPARE(r.saida, 2);
        QVERIFY2(r.err.contains(mensagem), qPrintable(r.err));
        QCOMPARE(r.linhas, QStringList());
    }
};

QTEST_MAIN(TestDeploymentCheck)
#include "test_deployment_check.moc"
