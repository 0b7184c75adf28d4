// Explicit transactions on the session: a COMMIT the server refuses, a
// session the server ends before the COMMIT, and guards that nest.
#include "support/TestDb.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "QtCompat.h"

#include <QTest>

#include <memory>
#include <stdexcept>

class TestTransaction : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<LibrarySession> m_session;

    db::Connection &conn() { return m_session->connection(); }
    QString nome(int id) { return m_db->value(QString("select nome from quarv_ven.t_trans where id = %1").arg(id)).toString(); }

    // An UPDATE of row `id` through the session.
    void update(int id, const QString &nome)
    {
        db::Query q(&conn());
        q.setSql(QStringList{"update quarv_ven.t_trans set nome = :nome where id = :id"});
        q.setParam("nome", nome, db::ParamType::Text);
        q.setParam("id", id, db::ParamType::Integer);
        q.execSql();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>("trans");
        // The reference is checked at COMMIT only: a row that breaks it makes
        // the COMMIT itself fail.
        m_db->exec("create table quarv_ven.t_pai (id integer primary key);"
                   "create table quarv_ven.t_trans (id integer primary key, nome varchar(20),"
                   " pai integer references quarv_ven.t_pai deferrable initially deferred);"
                   "grant select, insert, update, delete on quarv_ven.t_pai, quarv_ven.t_trans to quarv_user;");
        m_session = std::make_unique<LibrarySession>(*m_db);
    }
    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }
    void init()
    {
        m_db->exec("delete from quarv_ven.t_trans; delete from quarv_ven.t_pai;"
                   "insert into quarv_ven.t_pai values (1);"
                   "insert into quarv_ven.t_trans values (1, 'um', 1), (2, 'dois', null);");
    }
    // A case that fails half-way leaves no transaction to the next.
    void cleanup()
    {
        if (conn().inTransaction())
            conn().rollback();
    }

    // The server refuses the COMMIT (a deferred reference): commit() throws
    // the server's message with "COMMIT" as its place, nothing of the
    // transaction stays, and the session goes on as before.
    void refusedCommitRaisesAndTheSessionGoesOn()
    {
        int committed = 0, rolledBack = 0;
        connect(&conn(), &db::Connection::transactionCommitted, this, [&] { ++committed; });
        connect(&conn(), &db::Connection::transactionRolledBack, this, [&] { ++rolledBack; });
        {
            db::Transaction t(conn());
            update(1, "antes do erro");
            update(2, "órfão");
            db::Query orphan(&conn());
            orphan.setSql(QStringList{"update quarv_ven.t_trans set pai = 99 where id = 2"});
            orphan.execSql();
            try {
                t.commit();
                QFAIL("a COMMIT the server refused was taken as done");
            } catch (const db::SessionLost &e) {
                QFAIL(qPrintable("a refused COMMIT was taken for a lost session: " + e.details()));
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains("foreign key"), qPrintable(e.details()));
                QCOMPARE(e.context(), QStringList{"COMMIT"});
            }
        }
        disconnect(&conn(), nullptr, this, nullptr);
        QCOMPARE(committed, 0);
        QCOMPARE(rolledBack, 1);
        QVERIFY(!conn().inTransaction());
        QVERIFY(!conn().sessionLost());
        QCOMPARE(nome(1), QString("um"));
        QCOMPARE(nome(2), QString("dois"));

        // Usable at once, in auto-commit and in a new transaction.
        update(1, "depois");
        QCOMPARE(nome(1), QString("depois"));
        db::Transaction again(conn());
        update(2, "de novo");
        again.commit();
        QCOMPARE(nome(2), QString("de novo"));
    }

    // A statement the server refuses inside a transaction leaves no
    // prepared statement behind once the transaction is rolled back, in a
    // refused update as in a refused insert.
    void refusedStatementLeavesNoPreparedStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("update, text too long") << "update quarv_ven.t_trans set nome = :nome where id = :id";
        QTest::newRow("insert, key taken") << "insert into quarv_ven.t_trans (id, nome) values (:id, :nome)";
    }
    void refusedStatementLeavesNoPreparedStatement()
    {
        QFETCH(QString, sql);
        const auto prepared = [&] {
            db::Query q(&conn());
            q.setSql(QStringList{"select count(*) from pg_prepared_statements"});
            q.open();
            return q.field(0).asInteger();
        };
        const qlonglong before = prepared();
        conn().startTransaction();
        db::Query q(&conn());
        q.setSql(QStringList{sql});
        q.setParam("nome", QString(30, QLatin1Char('x')), db::ParamType::Text);
        q.setParam("id", 1, db::ParamType::Integer);
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.execSql());
        conn().rollback();
        QCOMPARE(prepared(), before);
    }

    // The server ends the session inside a transaction: the COMMIT fails as
    // a lost session, and the work is not replayed in a new session; the
    // next use after the transaction connects again.
    void lostSessionAtCommit()
    {
        {
            db::Transaction t(conn());
            update(1, "perdido");
            m_db->endModuleSessions();
            try {
                t.commit();
                QFAIL("a COMMIT on an ended session was taken as done");
            } catch (const db::SessionLost &e) {
                QCOMPARE(e.context(), QStringList{"COMMIT"});
            }
            QVERIFY(conn().sessionLost());
            QVERIFY(!conn().inTransaction());
        }
        QCOMPARE(nome(1), QString("um"));
        update(2, "nova sessão");
        QVERIFY(!conn().sessionLost());
        QCOMPARE(nome(2), QString("nova sessão"));
    }

    // A statement that finds the session gone inside a transaction: the rest
    // of the transaction fails too instead of running, one statement at a
    // time, in a new session; the guard's end lets the session be replaced.
    void lostSessionInsideATransactionIsNotReplacedUnderIt()
    {
        {
            db::Transaction t(conn());
            update(1, "antes");
            m_db->endModuleSessions();
            QVERIFY_THROWS_EXCEPTION(db::SessionLost, update(1, "na perda"));
            QVERIFY_THROWS_EXCEPTION(db::DbError, update(2, "depois da perda"));
            QVERIFY(conn().sessionLost());
        }
        QCOMPARE(nome(1), QString("um"));
        QCOMPARE(nome(2), QString("dois"));
        update(2, "nova sessão");
        QCOMPARE(nome(2), QString("nova sessão"));
    }

    // The nesting rules, each from an outer guard with an UPDATE in it:
    // what the inner guard does, and what is on the server at the end.
    void nesting_data()
    {
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerThrows");  // instead of committing
        QTest::addColumn<QString>("commitError"); // of the outer commit(); empty: none
        QTest::addColumn<QString>("kept");      // row 1's name at the end
        // The inner guard joins and never commits: the outer scope's failure
        // still takes its UPDATE back.
        QTest::newRow("inner committed, outer throws") << true << true << QString() << "um";
        QTest::newRow("inner committed, outer commits") << true << false << QString() << "externo";
        // A failed inner part marks the whole for rollback.
        QTest::newRow("inner failed, outer commits") << false << false
                                                     << "A transação foi desfeita porque uma parte dela falhou."
                                                     << "um";
        QTest::newRow("inner failed, outer throws") << false << true << QString() << "um";
    }
    void nesting()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerThrows);
        QFETCH(QString, commitError);
        QFETCH(QString, kept);
        QString error;
        try {
            db::Transaction outer(conn());
            QVERIFY(outer.outermost());
            QCOMPARE(conn().transactionDepth(), 1);
            update(1, "externo");
            {
                db::Transaction inner(conn());
                QVERIFY(!inner.outermost());
                QCOMPARE(conn().transactionDepth(), 2);
                update(2, "interno");
                if (innerCommits) {
                    inner.commit();
                    // Nothing is committed yet: the server still shows the old rows.
                    QVERIFY(conn().inTransaction());
                    QCOMPARE(nome(2), QString("dois"));
                }
            }
            QCOMPARE(conn().transactionDepth(), 1);
            QCOMPARE(conn().rollbackOnly(), !innerCommits);
            if (outerThrows)
                throw std::runtime_error("the outer scope fails");
            outer.commit();
        } catch (const db::DbError &e) {
            error = e.message();
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(error, commitError);
        QVERIFY(!conn().inTransaction());
        QCOMPARE(conn().transactionDepth(), 0);
        QVERIFY(!conn().rollbackOnly());
        QCOMPARE(nome(1), kept);
        QCOMPARE(nome(2), kept == "externo" ? QString("interno") : QString("dois"));
    }

    // Only the outermost level ends the transaction: a commit while an
    // inner guard is open is refused, and the open guards roll it back.
    void commitWithAnInnerGuardOpenIsRefused()
    {
        {
            db::Transaction outer(conn());
            db::Transaction inner(conn());
            update(1, "cedo");
            QVERIFY_THROWS_EXCEPTION(db::DbError, outer.commit());
            QVERIFY_THROWS_EXCEPTION(db::DbError, conn().commit());
            QVERIFY(conn().inTransaction());
        }
        QVERIFY(!conn().inTransaction());
        QCOMPARE(nome(1), QString("um"));
    }

    // Writing a dataset's changes "now" inside a transaction joins it: the
    // rows stay in the change log until the transaction's owner commits, and
    // a rollback leaves them to be applied again.
    void applyNowInsideATransactionJoinsIt()
    {
        db::Query q(&conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_trans where id = 1"});
        q.open();
        {
            db::Transaction outer(conn());
            q.edit();
            q.fieldByName("nome").setValue(QString("gravado"));
            q.applyNow(db::Query::AfterFailure::KeepEditing);
            QVERIFY(q.updatesPending());
            QCOMPARE(nome(1), QString("um"));
        }
        QCOMPARE(nome(1), QString("um"));
        QVERIFY(q.updatesPending());
        q.applyNow(db::Query::AfterFailure::KeepEditing);
        QVERIFY(!q.updatesPending());
        QCOMPARE(nome(1), QString("gravado"));
    }
};

QTEST_MAIN(TestTransaction)
#include "test_transaction.moc"
