#include "support/TestDb.h"

#include "data/DatabaseRoutines.h"
#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "QtCompat.h"

#include <QTest>

// The routines run on the connection they are given: here a library object
// of the test's own, while the module itself is never loaded.
class TestDatabaseRoutines : public QObject
{
    Q_OBJECT
    TestDb *m_db = nullptr;
    LibrarySession *m_session = nullptr;

    db::Connection &conn() { return m_session->connection(); }

private slots:
    void initTestCase()
    {
        m_db = new TestDb("routines");
        m_db->exec("insert into quarv_ven.entidade (id_entidade, ativa) values (70, 1), (71, 0), (72, null);"
                   "insert into quarv_mat.fornecedor (codigo_fornecedor, cgc, razao_social, id_entidade) values "
                   "(10, '11.222.333/0001-44', 'Virivovo Alimentos', 70),"
                   "(11, null, null, 71),"
                   "(12, '1', 'Dup A', 72), (13, '1', 'Dup B', 72);"
                   "create sequence quarv_ven.sq_teste start 41;"
                   "grant usage, select on sequence quarv_ven.sq_teste to quarv_user;");
        m_session = new LibrarySession(*m_db);
        QVERIFY(Global_Library == nullptr);
    }
    void init()
    {
        // Each case starts from the sequence's first value, whatever ran before.
        m_db->exec("alter sequence quarv_ven.sq_teste restart with 41");
    }
    void cleanupTestCase()
    {
        delete m_session;
        delete m_db;
    }

    void buscaValor()
    {
        const QVariant name = BuscaValor(conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", "", 10.0);
        QCOMPARE(name.toString(), QString("Virivovo Alimentos"));

        const QVariant entity = BuscaValor(conn(), "QUARV_MAT.FORNECEDOR", "id_entidade", "CODIGO_FORNECEDOR", "", 10.0);
        QCOMPARE(compat::typeId(entity), int(QMetaType::QString));
        QCOMPARE(entity.toString(), QString("70"));

        // No row: null. A null column: empty text, not null.
        QVERIFY(BuscaValor(conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", "", 999.0).isNull());
        const QVariant empty = BuscaValor(conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", "", 11.0);
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toString(), QString(""));

        // The extra condition narrows the rows.
        QCOMPARE(BuscaValor(conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "cgc", "razao_social like '%B'", QString("1")).toString(),
                 QString("Dup B"));
    }

    void buscaValorSplicesOnlyIdentifiers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("key");
        QTest::newRow("sub-select as column") << "QUARV_MAT.FORNECEDOR" << "(select 1)" << "CODIGO_FORNECEDOR";
        QTest::newRow("two tables") << "QUARV_MAT.FORNECEDOR, QUARV_VEN.ENTIDADE" << "Razao_social"
                                    << "CODIGO_FORNECEDOR";
        QTest::newRow("comment in key") << "QUARV_MAT.FORNECEDOR" << "Razao_social" << "1 = 1 --";
    }
    void buscaValorSplicesOnlyIdentifiers()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, key);
        QVERIFY_THROWS_EXCEPTION(db::DbError, BuscaValor(conn(), table, column, key, "", 10.0));
    }

    void proximoSequencial()
    {
        QCOMPARE(ProximoSequencial(conn(), "  quarv_ven.sq_teste "), 41.0);
        QCOMPARE(ProximoSequencial(conn(), "quarv_ven.sq_teste"), 42.0);
        try {
            ProximoSequencial(conn(), "  quarv_ven.sq_nao_existe  ");
            QFAIL("a missing sequence gave a value");
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), QString("Sequence quarv_ven.sq_nao_existe não existe!"));
        }
    }

    void proximoSequencialOnClosedConnection()
    {
        // A connection closed by the module is one more failure to reword;
        // the cause stays in the error's context.
        conn().close();
        try {
            ProximoSequencial(conn(), "quarv_ven.sq_teste");
            QFAIL("a closed connection gave a value");
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), QString("Sequence quarv_ven.sq_teste não existe!"));
            QVERIFY2(e.details().contains("não está aberta"), qPrintable(e.details()));
        }
        conn().open();
    }

    void proximoSequencialLetsALostSessionThrough()
    {
        // A session the server ended is no missing sequence: it reaches the
        // caller as a lost session, and the next use connects again.
        m_db->endModuleSessions();
        try {
            ProximoSequencial(conn(), "quarv_ven.sq_teste");
            QFAIL("a lost session gave a value");
        } catch (const db::SessionLost &e) {
            QVERIFY2(!e.message().contains("não existe"), qPrintable(e.message()));
            QVERIFY(conn().sessionLost());
        } catch (const db::DbError &e) {
            QFAIL(qPrintable("not reported as a lost session: " + e.details()));
        }
        QVERIFY(ProximoSequencial(conn(), "quarv_ven.sq_teste") > 0);
        QVERIFY(!conn().sessionLost());
    }

    void dataHoraServidor()
    {
        const QDateTime server = DataHoraServidor(conn());
        QVERIFY(server.isValid());
        QCOMPARE(server.time().msec(), 0);
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 5);
    }

    void entidadeAtiva_data()
    {
        QTest::addColumn<double>("id");
        QTest::addColumn<int>("ativa");
        QTest::newRow("active") << 70.0 << 1;
        QTest::newRow("inactive") << 71.0 << 0;
        QTest::newRow("null flag") << 72.0 << 0;
        QTest::newRow("no entity") << 999.0 << 0;
    }
    void entidadeAtiva()
    {
        QFETCH(double, id);
        QFETCH(int, ativa);
        QCOMPARE(EntidadeAtiva(conn(), id), ativa);
    }

    void registroAlterado()
    {
        QVERIFY(!RegistroAlterado(nullptr));

        db::Query q(&conn());
        q.setSql(QStringList{"select codigo_fornecedor, cgc, razao_social from quarv_mat.fornecedor where codigo_fornecedor = :c"});
        q.setParam("c", 11.0, db::ParamType::Float);
        QVERIFY(!RegistroAlterado(&q)); // closed
        q.open();
        QVERIFY(!RegistroAlterado(&q)); // browse

        // null to empty text: both read as empty text.
        q.edit();
        q.fieldByName("cgc").setValue(QString(""));
        QVERIFY(!RegistroAlterado(&q));
        q.fieldByName("cgc").setValue(QString("x"));
        QVERIFY(RegistroAlterado(&q));
        q.cancel();

        q.append();
        QVERIFY(!RegistroAlterado(&q));
        q.fieldByName("razao_social").setValue(QString("novo"));
        QVERIFY(RegistroAlterado(&q));
        q.cancel();

        // Open but empty, whatever the state.
        q.close();
        q.setParam("c", 999.0, db::ParamType::Float);
        q.open();
        QVERIFY(!RegistroAlterado(&q));
    }

    void registroAlteradoLongText()
    {
        db::Query q(&conn());
        q.setSql(QStringList{"select id_historico_neogrid, mensagem_integracao from quarv_ven.historico_neogrid"});
        m_db->exec("insert into quarv_ven.historico_neogrid (id_historico_neogrid, mensagem_integracao) values (1, 'x')");
        q.open();
        q.edit();
        QVERIFY(!RegistroAlterado(&q));
        // A long-text field shows a change by its own flag, even to the same value.
        q.fieldByName("mensagem_integracao").setValue(QString("x"));
        QVERIFY(RegistroAlterado(&q));
        q.cancel();
    }
};

QTEST_MAIN(TestDatabaseRoutines)
#include "test_database_routines.moc"
