// The integration's install and uninstall scripts. The PostgreSQL twins run
// on a fresh copy of the test ERP: install can be run again (also over a
// half-made installation, and over what a FLASHBACK TABLE after uninstall
// leaves) without losing data, a failed run ends with a non-zero status,
// uninstall removes what install adds, and install works again afterwards.
// The Oracle scripts cannot run here: their shape is checked, and that they
// name the same objects as their twins (test_oracle_dialect reads their
// statements as Oracle does).
#include "support/SqlPlusScript.h"
#include "support/TestDb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

const QString OracleInstall = QStringLiteral(NEOGRID_SOURCE_DIR "/sql/oracle/install.sql");
const QString OracleUninstall = QStringLiteral(NEOGRID_SOURCE_DIR "/sql/oracle/uninstall.sql");
const QString PgInstall = QStringLiteral(NEOGRID_SOURCE_DIR "/sql/postgresql/install.sql");
const QString PgUninstall = QStringLiteral(NEOGRID_SOURCE_DIR "/sql/postgresql/uninstall.sql");

// Every object install adds, and each right it gives, as a catalog question
// that is true when the object or right is there.
const QList<QPair<QString, QString>> Objects = {
    {"column utiliza_integracao_neogrid",
     "SELECT count(*) = 1 FROM information_schema.columns WHERE table_schema = 'quarv_fis' "
     "AND table_name = 'empresa' AND column_name = 'utiliza_integracao_neogrid' AND numeric_precision = 1"},
    {"column integracao_neogrid_caminho",
     "SELECT count(*) = 1 FROM information_schema.columns WHERE table_schema = 'quarv_fis' "
     "AND table_name = 'empresa' AND column_name = 'integracao_neogrid_caminho' AND character_maximum_length = 255"},
    {"column integracao_neogrid_fornec",
     "SELECT count(*) = 1 FROM information_schema.columns WHERE table_schema = 'quarv_fis' "
     "AND table_name = 'empresa' AND column_name = 'integracao_neogrid_fornec' AND numeric_precision = 10"},
    {"table produto_neogrid", "SELECT to_regclass('quarv_ven.produto_neogrid') IS NOT NULL"},
    {"table historico_neogrid", "SELECT to_regclass('quarv_ven.historico_neogrid') IS NOT NULL"},
    {"primary key of produto_neogrid",
     "SELECT count(*) = 1 FROM pg_constraint WHERE conname = 'pk_produto_neogrid' AND contype = 'p'"},
    {"unique key of produto_neogrid",
     "SELECT count(*) = 1 FROM pg_constraint WHERE conname = 'uk_produto_neogrid' AND contype = 'u'"},
    {"check of produto_neogrid",
     "SELECT count(*) = 1 FROM pg_constraint WHERE conname = 'ck_produto_neogrid_ativa' AND contype = 'c'"},
    {"primary key of historico_neogrid",
     "SELECT count(*) = 1 FROM pg_constraint WHERE conname = 'pk_historico_neogrid' AND contype = 'p'"},
    {"index ix_historico_neogrid_empresa", "SELECT to_regclass('quarv_ven.ix_historico_neogrid_empresa') IS NOT NULL"},
    {"sequence sq_produto_neogrid", "SELECT to_regclass('quarv_ven.sq_produto_neogrid') IS NOT NULL"},
    {"sequence sq_historico_neogrid", "SELECT to_regclass('quarv_ven.sq_historico_neogrid') IS NOT NULL"},
    {"role writes produto_neogrid",
     "SELECT to_regclass('quarv_ven.produto_neogrid') IS NOT NULL AND has_table_privilege('quarv_user', "
     "'quarv_ven.produto_neogrid', 'SELECT, INSERT, UPDATE, DELETE')"},
    {"role writes historico_neogrid",
     "SELECT to_regclass('quarv_ven.historico_neogrid') IS NOT NULL AND has_table_privilege('quarv_user', "
     "'quarv_ven.historico_neogrid', 'SELECT, INSERT, UPDATE, DELETE')"},
    {"role uses sq_produto_neogrid",
     "SELECT to_regclass('quarv_ven.sq_produto_neogrid') IS NOT NULL AND has_sequence_privilege('quarv_user', "
     "'quarv_ven.sq_produto_neogrid', 'USAGE')"},
    {"role uses sq_historico_neogrid",
     "SELECT to_regclass('quarv_ven.sq_historico_neogrid') IS NOT NULL AND has_sequence_privilege('quarv_user', "
     "'quarv_ven.sq_historico_neogrid', 'USAGE')"},
    // The test ERP's role may update the whole company table already; the
    // column grant is read from the columns' own rights.
    {"role updates the company columns (column grant)",
     "SELECT count(*) = 3 FROM pg_attribute a WHERE a.attrelid = 'quarv_fis.empresa'::regclass "
     "AND a.attname IN ('utiliza_integracao_neogrid', 'integracao_neogrid_caminho', 'integracao_neogrid_fornec') "
     "AND EXISTS (SELECT 1 FROM aclexplode(a.attacl) x "
     "WHERE x.grantee = 'quarv_user'::regrole AND x.privilege_type = 'UPDATE')"},
};

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll());
}

// The script without its "--" comments.
QString withoutComments(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    return out;
}

// The integration's own names a script mentions, in lower case.
QSet<QString> namesIn(const QString &path)
{
    QSet<QString> out;
    static const QRegularExpression name(QStringLiteral("\\b\\w*neogrid\\w*\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    auto it = name.globalMatch(withoutComments(readText(path)));
    while (it.hasNext())
        out.insert(it.next().captured(0).toLower());
    return out;
}

} // namespace

class TestInstallScripts : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;

    // The names of the objects and rights that are there.
    QStringList present() const
    {
        QStringList out;
        for (const auto &[name, question] : Objects)
            if (m_db->value(question).toBool())
                out << name;
        return out;
    }
    static QStringList all()
    {
        QStringList out;
        for (const auto &o : Objects)
            out << o.first;
        return out;
    }

private slots:
    // Each case on a database of its own, so that each runs alone and in any
    // order. The template holds the ERP with install.sql already run once.
    void init()
    {
        m_db = std::make_unique<TestDb>(QStringLiteral("install"));
    }
    void cleanup()
    {
        m_db.reset();
    }

    void uninstallRemovesWhatInstallAdds()
    {
        QCOMPARE(present(), all());
        m_db->execFile(PgUninstall);
        QCOMPARE(present(), QStringList());
        // The ERP's own columns and rows stay.
        QVERIFY(m_db->value(QStringLiteral("SELECT count(*) = 8 FROM information_schema.columns WHERE "
                                           "table_schema = 'quarv_fis' AND table_name = 'empresa'")).toBool());
        QVERIFY(m_db->value(QStringLiteral("SELECT has_table_privilege('quarv_user', 'quarv_fis.empresa', "
                                           "'SELECT, UPDATE')")).toBool());
        // Run again over nothing.
        m_db->execFile(PgUninstall);
        QCOMPARE(present(), QStringList());
    }

    void installOnAnErpWithoutTheObjects()
    {
        m_db->execFile(PgUninstall);
        QCOMPARE(present(), QStringList());
        m_db->execFile(PgInstall);
        QCOMPARE(present(), all());
    }

    // A second run changes nothing and keeps every row and sequence value.
    void installAgainKeepsTheData()
    {
        m_db->exec(QStringLiteral(
            "INSERT INTO quarv_fis.empresa (codigo_empresa, razao_social, utiliza_integracao_neogrid, "
            "integracao_neogrid_caminho, integracao_neogrid_fornec) VALUES (5, 'CINCO', 1, '/tmp/x', 900);"
            "INSERT INTO quarv_ven.produto_neogrid VALUES (nextval('quarv_ven.sq_produto_neogrid'), 5, 100, 1);"
            "INSERT INTO quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa, mensagem_integracao) "
            "VALUES (nextval('quarv_ven.sq_historico_neogrid'), 5, 'Erro: teste');"
            "SELECT setval('quarv_ven.sq_produto_neogrid', 41)"));
        const QString data = QStringLiteral(
            "SELECT (SELECT utiliza_integracao_neogrid || integracao_neogrid_caminho || integracao_neogrid_fornec "
            "FROM quarv_fis.empresa WHERE codigo_empresa = 5) || '/' || "
            "(SELECT string_agg(id_produto_neogrid || ':' || sequencial_produto, ',') FROM quarv_ven.produto_neogrid) "
            "|| '/' || (SELECT string_agg(mensagem_integracao, ',') FROM quarv_ven.historico_neogrid) || '/' || "
            "(SELECT last_value FROM quarv_ven.sq_produto_neogrid) || '/' || "
            "(SELECT last_value FROM quarv_ven.sq_historico_neogrid)");
        const QString before = m_db->value(data).toString();
        QCOMPARE(before, QStringLiteral("1/tmp/x900/1:100/Erro: teste/41/1"));

        m_db->execFile(PgInstall);
        m_db->execFile(PgInstall);

        QCOMPARE(present(), all());
        QCOMPARE(m_db->value(data).toString(), before);
    }

    // After a run that stopped half-way, or objects lost since, a new run
    // makes what is missing and leaves the rest.
    void installCompletesAHalfMadeInstallation()
    {
        m_db->exec(QStringLiteral("INSERT INTO quarv_fis.empresa (codigo_empresa, razao_social) VALUES (5, 'CINCO');"
                                  "INSERT INTO quarv_ven.produto_neogrid VALUES (1, 5, 100, 1)"));
        m_db->exec(QStringLiteral("DROP SEQUENCE quarv_ven.sq_historico_neogrid;"
                                  "DROP INDEX quarv_ven.ix_historico_neogrid_empresa;"
                                  "ALTER TABLE quarv_fis.empresa DROP COLUMN integracao_neogrid_fornec;"
                                  "REVOKE ALL ON quarv_ven.produto_neogrid FROM quarv_user"));
        QVERIFY(present() != all());
        m_db->execFile(PgInstall);
        QCOMPARE(present(), all());
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM quarv_ven.produto_neogrid")).toInt(), 1);
    }

    // What FLASHBACK TABLE ... TO BEFORE DROP leaves after an uninstall:
    // the tables with their rows and their index under another name, the
    // sequences gone. A new install gives a schema whose next inserts
    // succeed: no second index, sequences past the rows' keys.
    void installRepairsWhatAFlashbackLeaves()
    {
        m_db->exec(QStringLiteral(
            "INSERT INTO quarv_ven.produto_neogrid VALUES (500, 5, 200, 1);"
            "INSERT INTO quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa) VALUES (700, 5);"
            "DROP SEQUENCE quarv_ven.sq_produto_neogrid;"
            "DROP SEQUENCE quarv_ven.sq_historico_neogrid;"
            "ALTER INDEX quarv_ven.ix_historico_neogrid_empresa RENAME TO \"BIN$nFmb3TQ0Qz2==$0\""));
        m_db->execFile(PgInstall);

        const QString indexes = QStringLiteral(
            "SELECT count(*) FROM pg_index i WHERE i.indrelid = 'quarv_ven.historico_neogrid'::regclass "
            "AND string_to_array(i.indkey::text, ' ')::int2[] = ARRAY[(SELECT attnum FROM pg_attribute WHERE attrelid = i.indrelid "
            "AND attname = 'codigo_empresa'), (SELECT attnum FROM pg_attribute WHERE attrelid = i.indrelid "
            "AND attname = 'data_integracao')]::int2[]");
        QCOMPARE(m_db->value(indexes).toInt(), 1);
        QCOMPARE(m_db->value(QStringLiteral("SELECT nextval('quarv_ven.sq_produto_neogrid')")).toInt(), 501);
        QCOMPARE(m_db->value(QStringLiteral("SELECT nextval('quarv_ven.sq_historico_neogrid')")).toInt(), 701);
        // The module's inserts: a new product and a new history row.
        m_db->exec(QStringLiteral(
            "INSERT INTO quarv_ven.produto_neogrid VALUES (nextval('quarv_ven.sq_produto_neogrid'), 5, 201, 1);"
            "INSERT INTO quarv_ven.historico_neogrid (id_historico_neogrid, codigo_empresa) "
            "VALUES (nextval('quarv_ven.sq_historico_neogrid'), 5)"));
        for (const char *right : {"role uses sq_produto_neogrid", "role uses sq_historico_neogrid",
                                  "role writes produto_neogrid", "role writes historico_neogrid"})
            QVERIFY2(present().contains(QLatin1String(right)), right);

        // Run again: the sequences stay where they are.
        m_db->execFile(PgInstall);
        QCOMPARE(m_db->value(indexes).toInt(), 1);
        QCOMPARE(m_db->value(QStringLiteral("SELECT last_value FROM quarv_ven.sq_produto_neogrid")).toInt(), 502);
        m_db->exec(QStringLiteral("ALTER INDEX quarv_ven.\"BIN$nFmb3TQ0Qz2==$0\" RENAME TO ix_historico_neogrid_empresa"));
        QCOMPARE(present(), all());
    }

    // A run that fails stops with a non-zero status and leaves nothing of
    // itself: here a table holds the name of a sequence.
    void aFailedInstallFailsAndChangesNothing()
    {
        m_db->exec(QStringLiteral("ALTER TABLE quarv_fis.empresa DROP COLUMN integracao_neogrid_fornec;"
                                  "DROP SEQUENCE quarv_ven.sq_historico_neogrid;"
                                  "CREATE TABLE quarv_ven.sq_historico_neogrid (x integer)"));
        QString failure;
        try {
            m_db->execFile(PgInstall);
        } catch (const std::runtime_error &e) {
            failure = QString::fromUtf8(e.what());
        }
        QVERIFY2(failure.contains(QLatin1String("ERROR")), qPrintable(failure));
        QVERIFY(!m_db->value(Objects.at(2).second).toBool()); // the column it would have added first

        m_db->exec(QStringLiteral("DROP TABLE quarv_ven.sq_historico_neogrid"));
        m_db->execFile(PgInstall);
        QCOMPARE(present(), all());
    }

    void installAgainAfterUninstall()
    {
        m_db->execFile(PgUninstall);
        QCOMPARE(present(), QStringList());
        m_db->execFile(PgInstall);
        QCOMPARE(present(), all());
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM quarv_ven.produto_neogrid")).toInt(), 0);
        QCOMPARE(m_db->value(QStringLiteral("SELECT nextval('quarv_ven.sq_produto_neogrid')")).toInt(), 1);
    }

    // Oracle and PostgreSQL scripts name the same objects.
    void twinsNameTheSameObjects_data()
    {
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QString>("postgresql");
        QTest::newRow("install") << OracleInstall << PgInstall;
        QTest::newRow("uninstall") << OracleUninstall << PgUninstall;
    }
    void twinsNameTheSameObjects()
    {
        QFETCH(QString, oracle);
        QFETCH(QString, postgresql);
        const QSet<QString> o = namesIn(oracle);
        const QSet<QString> p = namesIn(postgresql);
        QVERIFY(o.contains(QStringLiteral("historico_neogrid")));
        QSet<QString> onlyOracle = o - p;
        QSet<QString> onlyPg = p - o;
        QVERIFY2(onlyOracle.isEmpty() && onlyPg.isEmpty(),
                 qPrintable(QStringLiteral("only in Oracle: %1; only in PostgreSQL: %2")
                                .arg(QStringList(onlyOracle.begin(), onlyOracle.end()).join(QLatin1Char(' ')),
                                     QStringList(onlyPg.begin(), onlyPg.end()).join(QLatin1Char(' ')))));
    }

    // The Oracle scripts can be run again: every statement that makes or
    // removes an object sits in a PL/SQL block that first looks for it in
    // the ALL_* views; at the top level only grants are left. The first
    // error ends the run, and the script ends with EXIT.
    void oracleScriptsCanRunAgain_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("grants");
        QTest::newRow("install") << OracleInstall << 4 << 5;
        QTest::newRow("uninstall") << OracleUninstall << 3 << 0;
    }
    void oracleScriptsCanRunAgain()
    {
        QFETCH(QString, path);
        QFETCH(int, blocks);
        QFETCH(int, grants);
        const QStringList statements = sqlPlusStatements(path);
        QVERIFY(statements.size() >= 3);
        // Any failure ends the run with a non-zero status (Unix takes an
        // exit code modulo 256, so SQL.SQLCODE would end some with 0).
        QCOMPARE(statements.at(0), QStringLiteral("WHENEVER SQLERROR EXIT FAILURE ROLLBACK"));
        QCOMPARE(statements.at(1), QStringLiteral("WHENEVER OSERROR EXIT FAILURE ROLLBACK"));
        QCOMPARE(statements.last(), QStringLiteral("EXIT"));
        int blockCount = 0;
        int grantCount = 0;
        static const QRegularExpression ddl(QStringLiteral("\\b(CREATE|ALTER|DROP)\\s+(TABLE|INDEX|SEQUENCE)\\b"));
        for (const QString &s : statements) {
            if (s.startsWith(QLatin1String("DECLARE")) || s.startsWith(QLatin1String("BEGIN"))) {
                ++blockCount;
                QVERIFY2(s.contains(QLatin1String("EXECUTE IMMEDIATE")), qPrintable(s));
                QVERIFY2(s.contains(QRegularExpression(QStringLiteral("FROM ALL_(TAB_COLUMNS|TABLES|IND_COLUMNS|SEQUENCES)"))),
                         qPrintable(s));
                QVERIFY2(s.contains(QRegularExpression(QStringLiteral("IF v_count [=>] 0 THEN"))), qPrintable(s));
            } else if (s.startsWith(QLatin1String("GRANT "))) {
                ++grantCount;
            } else {
                QVERIFY2(!s.contains(ddl), qPrintable(QStringLiteral("outside a block: ") + s));
                QVERIFY2(s.startsWith(QLatin1String("WHENEVER ")) || s.startsWith(QLatin1String("SET "))
                             || s.startsWith(QLatin1String("ALTER SESSION SET ")) || s == QLatin1String("EXIT"),
                         qPrintable(QStringLiteral("unexpected at the top level: ") + s));
            }
        }
        QCOMPARE(blockCount, blocks);
        QCOMPARE(grantCount, grants);
        // The scripts' DDL waits for the ERP's sessions' locks on the
        // company table (ORA-00054 at once otherwise): the timeout is set
        // before the first statement that alters a table.
        const qsizetype timeout = statements.indexOf(QStringLiteral("ALTER SESSION SET DDL_LOCK_TIMEOUT = 300;"));
        qsizetype firstAlter = -1;
        for (qsizetype i = 0; i < statements.size() && firstAlter < 0; ++i)
            if (statements.at(i).contains(QLatin1String("ALTER TABLE ")))
                firstAlter = i;
        QVERIFY(timeout >= 0);
        QVERIFY(firstAlter > timeout);
    }

    // The Oracle install is right after its own recovery path (FLASHBACK
    // TABLE after uninstall): it finds the index by its columns, whatever
    // its name, and makes each sequence past its table's highest key.
    void oracleInstallAfterFlashback()
    {
        const QStringList statements = sqlPlusStatements(OracleInstall);
        QString index, sequences;
        for (const QString &s : statements) {
            if (s.contains(QLatin1String("CREATE INDEX")))
                index = s;
            if (s.contains(QLatin1String("CREATE SEQUENCE")))
                sequences = s;
        }
        QVERIFY(index.contains(QLatin1String("FROM ALL_IND_COLUMNS")));
        QVERIFY(index.contains(QLatin1String("COLUMN_POSITION = 1 THEN COLUMN_NAME END) = 'CODIGO_EMPRESA'")));
        QVERIFY(index.contains(QLatin1String("COLUMN_POSITION = 2 THEN COLUMN_NAME END) = 'DATA_INTEGRACAO'")));
        QVERIFY(!index.contains(QLatin1String("INDEX_NAME =")));
        QVERIFY(sequences.contains(QLatin1String("'SELECT NVL(MAX(' || p_column || '), 0) FROM QUARV_VEN.' || p_table INTO v_max")));
        QVERIFY(sequences.contains(QLatin1String("' START WITH ' || TO_CHAR(v_max + 1)")));
        QVERIFY(sequences.contains(QLatin1String("IF v_next <= v_max THEN")));
        QVERIFY(!sequences.contains(QLatin1String("START WITH 1 ")));
        QVERIFY(sequences.contains(QLatin1String("sequence_past_keys('SQ_PRODUTO_NEOGRID', 'PRODUTO_NEOGRID', 'ID_PRODUTO_NEOGRID')")));
        QVERIFY(sequences.contains(QLatin1String("sequence_past_keys('SQ_HISTORICO_NEOGRID', 'HISTORICO_NEOGRID', 'ID_HISTORICO_NEOGRID')")));
    }
};

QTEST_MAIN(TestInstallScripts)
#include "test_install_scripts.moc"
