#include "support/TestDb.h"

#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/BackgroundRead.h"
#include "db/PackedRows.h"
#include "db/Query.h"
#include "db/TypeMapping.h"
#include "db/ValueText.h"
#include "QtCompat.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWidget>

using db::FieldType;
using db::ProviderFlag;
using db::Query;

Q_DECLARE_METATYPE(db::FieldType)

class TestQuery : public QObject
{
    Q_OBJECT
    TestDb *m_db = nullptr;
    ModuleSession *m_session = nullptr;

    db::Connection *conn() { return Global_Library->DBXConnection; }
    QVariant adminValue(const QString &sql) { return m_db->value(sql); }

private slots:
    void initTestCase()
    {
        m_db = new TestDb("query");
        m_db->exec(
            "create table quarv_ven.t_tipos (n2 numeric(2), n4 numeric(4), n8 numeric(8), n9 numeric(9),"
            " n10_2 numeric(10,2), n10_5 numeric(10,5), n20_2 numeric(20,2), n19 numeric(19), n numeric,"
            " d timestamp(0), t varchar(10), m text);"
            "insert into quarv_ven.t_tipos values (12, 1234, 12345678, 123456789, 12345678.25, 12345.12345,"
            " 123456789012345678.25, 1234567890123456789, 1.50, '2024-01-31 10:20:30', 'abc', 'long');"
            "create table quarv_ven.t_cache (id numeric(10) primary key, nome varchar(20), valor numeric(10,2),"
            " ref numeric(10), obs text);"
            "create table quarv_ven.t_ref (ref numeric(10) primary key, descricao varchar(20));"
            "grant select, insert, update, delete on quarv_ven.t_tipos, quarv_ven.t_cache, quarv_ven.t_ref to quarv_user;");
        m_session = new ModuleSession(*m_db);
    }
    void cleanupTestCase()
    {
        delete m_session;
        delete m_db;
    }
    // Every case starts from the same rows, so that each runs alone and in
    // any order.
    void init()
    {
        m_db->exec("delete from quarv_ven.t_cache; delete from quarv_ven.t_ref;"
                   "insert into quarv_ven.t_ref values (1, 'um'), (2, 'dois');"
                   "insert into quarv_ven.t_cache values (1, 'a', 1.50, 1, null), (2, 'b', 2.00, 2, null),"
                   " (3, 'c', 3, 1, null);");
    }
    void cleanup()
    {
        db::FormatSettings::current().decimalSeparator = QLatin1Char('.');
    }

    void positionalParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two") << "a = :x and b = :Y_1" << "a = ? and b = ?" << QStringList{"x", "Y_1"};
        QTest::newRow("numeric name") << "k = :1" << "k = ?" << QStringList{"1"};
        QTest::newRow("quoted text") << "a = ':x' and b = :y" << "a = ':x' and b = ?" << QStringList{"y"};
        QTest::newRow("quoted identifier") << "select 1 \":x\"" << "select 1 \":x\"" << QStringList{};
        QTest::newRow("cast and assignment") << "a::int := :v" << "a::int := ?" << QStringList{"v"};
        QTest::newRow("comments") << "-- :a\n/* :b */ :c" << "-- :a\n/* :b */ ?" << QStringList{"c"};
        QTest::newRow("repeated") << ":a + :a" << "? + ?" << QStringList{"a", "a"};
    }
    void positionalParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const db::PositionalSql p = db::toPositional(sql);
        QCOMPARE(p.text, text);
        QCOMPARE(p.names, names);
    }

    void typeMapping_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("NUMBER(2)") << "n2" << FieldType::Int8 << "12";
        QTest::newRow("NUMBER(4)") << "n4" << FieldType::Int16 << "1234";
        QTest::newRow("NUMBER(8)") << "n8" << FieldType::Int32 << "12345678";
        QTest::newRow("NUMBER(9)") << "n9" << FieldType::Decimal << "123456789";
        QTest::newRow("NUMBER(10,2)") << "n10_2" << FieldType::Decimal << "12345678,25";
        QTest::newRow("NUMBER(10,5)") << "n10_5" << FieldType::Float << "12345,12345";
        QTest::newRow("NUMBER(20,2)") << "n20_2" << FieldType::Float << "1,23456789012346E17";
        QTest::newRow("NUMBER(19)") << "n19" << FieldType::WideDecimal << "1234567890123456789";
        QTest::newRow("NUMBER") << "n" << FieldType::WideDecimal << "1,5";
        QTest::newRow("DATE") << "d" << FieldType::Timestamp << "31/01/2024 10:20:30";
        QTest::newRow("VARCHAR2") << "t" << FieldType::Text << "abc";
        QTest::newRow("CLOB") << "m" << FieldType::Memo << "long";
    }
    void typeMapping()
    {
        QFETCH(QString, field);
        QFETCH(FieldType, type);
        QFETCH(QString, text);
        db::FormatSettings::current().decimalSeparator = QLatin1Char(',');
        Query q(conn());
        q.setSql(QStringList{"select * from quarv_ven.t_tipos"});
        q.open();
        QCOMPARE(q.fieldByName(field).dataType(), type);
        QCOMPARE(q.fieldByName(field).asString(), text);
        db::FormatSettings::current().decimalSeparator = QLatin1Char('.');
    }

    void mapNumberRule_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("s");
        QTest::addColumn<FieldType>("type");
        QTest::newRow("1,0") << 1 << 0 << FieldType::Int8;
        QTest::newRow("3,0") << 3 << 0 << FieldType::Int16;
        QTest::newRow("5,0") << 5 << 0 << FieldType::Int32;
        QTest::newRow("18,0") << 18 << 0 << FieldType::Decimal;
        QTest::newRow("18,4") << 18 << 4 << FieldType::Decimal;
        QTest::newRow("18,5") << 18 << 5 << FieldType::Float;
        QTest::newRow("19,1") << 19 << 1 << FieldType::Float;
        QTest::newRow("38,0") << 38 << 0 << FieldType::WideDecimal;
    }
    void mapNumberRule()
    {
        QFETCH(int, p);
        QFETCH(int, s);
        QFETCH(FieldType, type);
        QCOMPARE(db::mapNumber(p, s), type);
    }

    void nullAndEmptyTextStayApart()
    {
        Query q(conn());
        q.setSql(QStringList{"select cast(null as varchar) a, cast('' as varchar) b"});
        q.open();
        QVERIFY(q.fieldByName("a").isNull());
        QVERIFY(!q.fieldByName("b").isNull());
        QCOMPARE(q.fieldByName("B").asString(), QString()); // names without regard to case
    }

    void parametersByType()
    {
        Query q(conn());
        q.setSql(QStringList{"select cast(:d as date) + 1 as amanha, cast(:n as numeric) * 2 as dobro, :t::text || 'x' as txt"});
        q.setParam("d", QDate(2024, 2, 28), db::ParamType::Date);
        q.setParam("N", 2.5, db::ParamType::Float);
        q.setParam("t", QString("O'Neil"), db::ParamType::Text);
        q.open();
        QCOMPARE(q.fieldByName("amanha").asDateTime().date(), QDate(2024, 2, 29));
        QCOMPARE(q.fieldByName("dobro").asFloat(), 5.0);
        QCOMPARE(q.fieldByName("txt").asString(), QString("O'Neilx"));
    }

    void cachedInsertUpdateDelete()
    {
        Query q(conn());
        q.setSql(QStringList{"select c.*, r.descricao from quarv_ven.t_cache c, quarv_ven.t_ref r",
                             "where r.ref = c.ref order by c.id"});
        q.open();
        QCOMPARE(q.updateTableName(), QString("quarv_ven.t_cache"));
        QCOMPARE(q.recordCount(), 3);

        // Update of the changed column only, key from the table's primary key.
        q.moveTo(1);
        q.edit();
        q.fieldByName("nome").setValue(QString("B2"));
        q.fieldByName("descricao").setValue(QString("never written"));
        q.post();
        QVERIFY(q.updatesPending());
        QCOMPARE(adminValue("select nome from quarv_ven.t_cache where id = 2").toString(), QString("b"));

        // Somebody else changes another column meanwhile: it must survive.
        m_db->exec("update quarv_ven.t_cache set valor = 99 where id = 2");

        q.append();
        q.fieldByName("id").setValue(10);
        q.fieldByName("nome").setValue(QString("novo"));
        q.fieldByName("ref").setValue(2);
        q.post();

        q.moveTo(0);
        q.remove();
        QCOMPARE(q.changeCount(), 3);

        q.applyUpdates();
        q.commitUpdates();
        QVERIFY(!q.updatesPending());

        QCOMPARE(adminValue("select nome || '/' || valor from quarv_ven.t_cache where id = 2").toString(), QString("B2/99.00"));
        QCOMPARE(adminValue("select descricao from quarv_ven.t_ref where ref = 2").toString(), QString("dois"));
        QCOMPARE(adminValue("select nome from quarv_ven.t_cache where id = 10").toString(), QString("novo"));
        QCOMPARE(adminValue("select count(*) from quarv_ven.t_cache where id = 1").toInt(), 0);
    }

    void keyFromFlags()
    {
        // With the key marked on a field, that field locates the row.
        Query q(conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache where id = 3"});
        q.open();
        q.fieldByName("nome").setProviderFlags(ProviderFlag::InUpdate | ProviderFlag::InKey);
        q.fieldByName("id").setProviderFlags(ProviderFlag::InUpdate);
        q.edit();
        q.fieldByName("id").setValue(30);
        q.post();
        q.applyUpdates();
        q.commitUpdates();
        QCOMPARE(adminValue("select id from quarv_ven.t_cache where nome = 'c'").toInt(), 30);
    }

    void fieldsWithoutUpdateFlagAreNotWritten()
    {
        Query q(conn());
        q.setSql(QStringList{"select id, nome, valor from quarv_ven.t_cache where id = 3"});
        q.open();
        q.fieldByName("valor").setProviderFlags({});
        q.edit();
        q.fieldByName("valor").setValue(7);
        q.fieldByName("nome").setValue(QString("c2"));
        q.post();
        q.applyUpdates();
        q.commitUpdates();
        QCOMPARE(adminValue("select nome || '/' || valor from quarv_ven.t_cache where id = 3").toString(), QString("c2/3.00"));
    }

    void applyFailureKeepsTheLog()
    {
        Query q(conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache order by id"});
        q.open();
        q.append();
        q.fieldByName("id").setValue(2); // duplicate key
        q.fieldByName("nome").setValue(QString("dup"));
        q.post();
        q.append();
        q.fieldByName("id").setValue(50);
        q.fieldByName("nome").setValue(QString("ok"));
        q.post();
        try {
            q.applyUpdates();
            QFAIL("a duplicate key was applied");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains("duplicate key"), qPrintable(e.message()));
            // The message is the server's alone; where it failed is its context.
            QVERIFY2(!e.message().contains("INSERT"), qPrintable(e.message()));
            QCOMPARE(e.context().value(0), QString("INSERT em quarv_ven.t_cache"));
            QVERIFY2(e.details().startsWith(e.message() + " [INSERT em quarv_ven.t_cache"), qPrintable(e.details()));
            QCOMPARE(QString::fromUtf8(e.what()), e.details());
        }
        // No error limit: the change after the failing one was still tried.
        QCOMPARE(adminValue("select count(*) from quarv_ven.t_cache where id = 50").toInt(), 1);
        QVERIFY(q.updatesPending());
        q.cancelUpdates();
        QVERIFY(!q.updatesPending());
        QCOMPARE(q.recordCount(), 3); // ids 1, 2 and 3: both new rows dropped
    }

    void transactionRollbackAndCommit()
    {
        Query q(conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache where id = 1"});
        q.open();
        conn()->startTransaction();
        QVERIFY(conn()->inTransaction());
        q.edit();
        q.fieldByName("nome").setValue(QString("rolled back"));
        q.post();
        q.applyUpdates();
        conn()->rollback();
        QVERIFY(!conn()->inTransaction());
        QCOMPARE(adminValue("select nome from quarv_ven.t_cache where id = 1").toString(), QString("a"));

        // The change is still in the log and reaches the server again.
        conn()->startTransaction();
        q.applyUpdates();
        conn()->commit();
        q.commitUpdates();
        QCOMPARE(adminValue("select nome from quarv_ven.t_cache where id = 1").toString(), QString("rolled back"));
    }

    void appliedChangeIsNotSentTwice()
    {
        // Auto-commit: an applied insert stays in the log until committed,
        // and a later apply sends only the newer change.
        Query q(conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache order by id"});
        q.open();
        q.append();
        q.fieldByName("id").setValue(60);
        q.fieldByName("nome").setValue(QString("x"));
        q.post();
        q.applyUpdates();
        q.edit();
        q.fieldByName("nome").setValue(QString("y"));
        q.post();
        q.applyUpdates();
        QCOMPARE(adminValue("select nome from quarv_ven.t_cache where id = 60").toString(), QString("y"));
    }

    void updateOfAVanishedRowFails()
    {
        Query q(conn());
        q.setObjectName("Q_vanished");
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache where id = 2"});
        q.open();
        m_db->exec("delete from quarv_ven.t_cache where id = 2");
        q.edit();
        q.fieldByName("nome").setValue(QString("z"));
        q.post();
        try {
            q.applyUpdates();
            QFAIL("an update of a vanished row was taken as done");
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), QString("O comando UPDATE alterou 0 registros em vez de 1."));
            QCOMPARE(e.context(), (QStringList{"UPDATE em quarv_ven.t_cache", "Q_vanished"}));
        }
        QVERIFY(q.updatesPending());
    }

    // A row that fails while the rows are read fails the open as a whole:
    // the dataset stays closed and empty, and the next open() runs the
    // statement again instead of returning at once with part of the rows.
    void openAfterAFetchErrorHoldsNothing_data()
    {
        QTest::addColumn<bool>("unidirectional");
        QTest::addColumn<int>("goodRows"); // what a second, good statement then reads
        QTest::newRow("rows kept") << false << 5;
        QTest::newRow("streaming") << true << 1;
    }
    void openAfterAFetchErrorHoldsNothing()
    {
        QFETCH(bool, unidirectional);
        QFETCH(int, goodRows);
        Query q(conn());
        q.setObjectName("Q_division");
        q.setUnidirectional(unidirectional);
        // Rows 1 and 2 come before the division by zero of row 3 (streaming:
        // the first row is read by open() itself, so it fails at once).
        q.setSql(QStringList{unidirectional ? "select 1/(1-g) x from generate_series(1,5) g"
                                            : "select 1/(3-g) x from generate_series(1,5) g"});
        int opened = 0;
        q.afterOpen = [&](Query &) { ++opened; };
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                q.open();
                QFAIL("a division by zero was read as rows");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains("division by zero"), qPrintable(e.details()));
                QCOMPARE(e.context(), QStringList{"Q_division"});
            }
            QVERIFY(!q.isActive());
            QCOMPARE(q.recordCount(), 0);
            QCOMPARE(q.fieldCount(), 0);
            QCOMPARE(q.state(), Query::State::Inactive);
        }
        QCOMPARE(opened, 0);
        QVERIFY(!conn()->sessionLost());

        q.setSql(QStringList{"select g x from generate_series(1,5) g"});
        q.open();
        QVERIFY(q.isActive());
        QCOMPARE(q.recordCount(), goodRows);
        QCOMPARE(opened, 1);
    }

    // An after-open handler that fails undoes the open too.
    void failedAfterOpenHandlerClosesTheDataset()
    {
        Query q(conn());
        q.setSql(QStringList{"select id from quarv_ven.t_cache"});
        q.afterOpen = [](Query &opened) { opened.fieldByName("nao_existe"); };
        QVERIFY_THROWS_EXCEPTION(db::FieldNotFound, q.open());
        QVERIFY(!q.isActive());
        QCOMPARE(q.recordCount(), 0);
        q.afterOpen = nullptr;
        q.open();
        QCOMPARE(q.recordCount(), 3);
    }

    void streamingReadsEveryRowOnce()
    {
        Query q(conn());
        q.setUnidirectional(true);
        q.setSql(QStringList{"select g from generate_series(1, 5) g"});
        q.open();
        int sum = 0;
        while (!q.eof()) {
            sum += int(q.field(0).asInteger());
            q.next();
        }
        QCOMPARE(sum, 15);
        QVERIFY(q.recordCount() <= 1);
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.first());
    }

    // Reading to the end as text gives each value as its field writes it,
    // numbers in every form the server sends, with either decimal separator,
    // and leaves the query at its end.
    void textToEndAsTheFieldsWriteIt_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("point") << ".";
        QTest::newRow("comma") << ",";
    }
    void textToEndAsTheFieldsWriteIt()
    {
        QFETCH(QString, separator);
        db::FormatSettings::current().decimalSeparator = separator.at(0);
        const QStringList sql{
            "select n, n * 1000 milhar, cast(n as numeric(30,2)) dois, cast(n / 1e7 as numeric(18,4)) quatro,",
            "       cast(n as float8) f, t, i, d",
            "  from (values (12000.0000, 'a;b', 1, timestamp '2024-01-31 10:20:30'),",
            "               (2000.5000, '', 2, null), (0.5, null, null, timestamp '2024-02-29 00:00:00'),",
            "               (-0.5, 'ç', -3, null), (-12.250, 'x', 0, null), (0, 'y', 4, null),",
            "               (0.000, 'z', 5, null), (-0.000, 'w', 6, null), (100, 'v', 7, null),",
            "               (1e20, 'u', 8, null), (123456789012345678.10, 't', 9, null),",
            "               (null, 's', 10, null)) v(n, t, i, d)"};
        QStringList byFields;
        {
            Query q(conn());
            q.setSql(sql);
            q.open();
            for (; !q.eof(); q.next()) {
                QStringList row;
                for (int i = 0; i < q.fieldCount(); ++i)
                    row << q.field(i).asString();
                byFields << row.join('|');
            }
        }
        QCOMPARE(byFields.size(), 12);
        QVERIFY2(byFields.contains(QString("2000.5|2000500|2000.5|0.0002|2000.5||2|").replace('.', separator)),
                 qPrintable(byFields.join('\n')));

        for (const bool unidirectional : {true, false}) {
            Query q(conn());
            q.setUnidirectional(unidirectional);
            q.setSql(sql);
            q.open();
            QStringList byText;
            q.readTextToEnd([&](const QStringList &values) { byText << values.join('|'); });
            QCOMPARE(byText, byFields);
            QVERIFY(q.eof());
        }
    }

    // Rows held packed give back every value as it went in: its type, null
    // and empty text apart, a typed null, a date and time as the same
    // instant, numbers of every size; a value the row before holds too is
    // held once, and a text is seen without a copy.
    void packedRowsGiveBackWhatTheyGot_data()
    {
        QTest::addColumn<QVariant>("value");
        const QDateTime local(QDate(2024, 3, 10), QTime(23, 59, 58, 7));
        QTest::newRow("null") << QVariant();
        QTest::newRow("typed null") << compat::nullOf(QMetaType::QString);
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("text") << QVariant(QString("Açúcar ; \"x\"\n"));
        QTest::newRow("long text") << QVariant(QString(70000, QLatin1Char('x')));
        QTest::newRow("small integer") << QVariant(qlonglong(-128));
        QTest::newRow("integer") << QVariant(qlonglong(2147483647));
        QTest::newRow("large integer") << QVariant(qlonglong(-9223372036854775807LL));
        QTest::newRow("decimal as text") << QVariant(QString("-12.5"));
        QTest::newRow("double") << QVariant(0.1 + 0.2);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("local date and time") << QVariant(local);
        QTest::newRow("UTC date and time") << QVariant(local.toUTC());
        QTest::newRow("an offset date and time") << QVariant(local.toOffsetFromUtc(3600));
        QTest::newRow("bytes") << QVariant(QByteArray("\0\1\2", 3));
        QTest::newRow("no bytes") << QVariant(QByteArray(""));
        QTest::newRow("a date") << QVariant(QDate(2024, 2, 29));
    }
    void packedRowsGiveBackWhatTheyGot()
    {
        QFETCH(QVariant, value);
        db::PackedRows rows;
        const QVector<QVariant> row{QVariant(qlonglong(1)), value, QVariant(QString("depois"))};
        std::vector<db::PackedRows::Handle> handles;
        for (int i = 0; i < 3; ++i)
            handles.push_back(rows.append(row.constData(), int(row.size())));
        for (const db::PackedRows::Handle h : handles) {
            const QVariant back = rows.value(h, 1);
            QCOMPARE(back.isValid(), value.isValid());
            QCOMPARE(compat::typeId(back), compat::typeId(value));
            QCOMPARE(db::isNull(back), db::isNull(value));
            QCOMPARE(back, value);
            if (compat::typeId(value) == QMetaType::QDateTime)
                QCOMPARE(back.toDateTime().toString(Qt::ISODateWithMs), value.toDateTime().toString(Qt::ISODateWithMs));
            QCOMPARE(rows.value(h, 2), QVariant(QString("depois")));
            QStringView text;
            const bool isText = compat::typeId(value) == QMetaType::QString && !value.toString().isNull();
            QCOMPARE(rows.text(h, 1, &text), isText);
            if (isText)
                QCOMPARE(text.toString(), value.toString());
        }
    }
    void packedRowsHoldARepeatedValueOnce()
    {
        const QString folder = QStringLiteral("/srv/neogrid/exportacao/distribuidora/alfa");
        db::PackedRows same;
        db::PackedRows different;
        for (int i = 0; i < 20000; ++i) {
            const QVector<QVariant> a{QVariant(qlonglong(i)), QVariant(folder)};
            const QVector<QVariant> b{QVariant(qlonglong(i)), QVariant(folder + QString::number(i % 2))};
            same.append(a.constData(), 2);
            different.append(b.constData(), 2);
        }
        QVERIFY2(same.bytes() * 3 < different.bytes(), qPrintable(QString("%1, %2").arg(same.bytes()).arg(different.bytes())));
    }

    // A dataset's rows as read are packed; a row that changes, is deleted
    // or comes back keeps its values and its place, as the change log says.
    void packedRowsChangeAndComeBack()
    {
        Query q(conn());
        q.setSql(QStringList{"select id, nome, valor, obs from quarv_ven.t_cache order by id"});
        q.setUpdateTableName("quarv_ven.t_cache");
        q.open();
        const auto names = [&q] {
            QStringList n;
            for (int r = 0; r < q.recordCount(); ++r)
                n << q.rowValue(r, 1).toString();
            return n;
        };
        q.moveTo(1);
        q.edit();
        q.fieldByName("nome").setValue(QString("B2"));
        q.post();
        QCOMPARE(q.currentOldValue(1), QVariant(QString("b")));
        q.moveTo(0);
        q.remove();
        QCOMPARE(names(), (QStringList{"B2", "c"}));
        q.cancelUpdates();
        QCOMPARE(names(), (QStringList{"a", "b", "c"}));
        QCOMPARE(q.rowValue(0, 2), QVariant(QString("1.5")));
        QVERIFY(db::isNull(q.rowValue(0, 3)));
        QStringView text;
        QVERIFY(q.rowText(2, 1, &text));
        QCOMPARE(text.toString(), QString("c"));
        QVERIFY(!q.rowText(2, 0, &text));
        QVERIFY(!q.rowText(2, 3, &text)); // a null
    }

    // A dataset that reads on demand in the background: its first batch at
    // open, the next as asked (the batch after it already read), every row
    // to the end between events, on a session other than the module's.
    void readsInTheBackground()
    {
        m_db->exec("insert into quarv_ven.t_cache select n, 'n' || n, n, null, null from generate_series(10, 2509) n");
        Query q(conn());
        q.setObjectName("Q_fundo");
        q.setSql(QStringList{"select id, nome, pg_backend_pid() sessao from quarv_ven.t_cache order by id"});
        q.setFetchRows(100);
        q.setReadInBackground(true);
        q.open();
        QVERIFY(q.readsInBackground());
        QCOMPARE(q.recordCount(), 100);
        db::Query pid(conn());
        pid.setSql(QStringList{"select pg_backend_pid()"});
        pid.open();
        QVERIFY(q.fieldByName("sessao").asInteger() != pid.field(0).asInteger());
        QSignalSpy arrived(&q, &Query::rowsArrived);
        QSignalSpy ended(&q, &Query::readEnded);
        q.fetchMore(); // the next batch: at once when it was read ahead, else soon
        QTRY_COMPARE(q.recordCount(), 200);
        QCOMPARE(arrived.first().at(0).toInt(), 100);
        q.fetchAllLater();
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(q.recordCount(), 2503);
        QVERIFY(!q.canFetchMore());
        QVERIFY(!q.readFailure());
        QCOMPARE(q.rowValue(2502, 1), QVariant(QString("n2509")));
        q.last();
        QCOMPARE(q.fieldByName("id").asInteger(), 2509);
    }

    // Inside a transaction, or where no second session connects (a limit of
    // sessions per user, a server that refuses it), the dataset reads on
    // its own connection, as it always did.
    void readsHereWhenItCannotReadApart_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("inside a transaction") << "transaction";
        QTest::newRow("no second session connects") << "no session";
    }
    void readsHereWhenItCannotReadApart()
    {
        QFETCH(QString, why);
        Query q(conn());
        q.setSql(QStringList{"select id from quarv_ven.t_cache order by id"});
        q.setFetchRows(2);
        q.setReadInBackground(true);
        const auto restore = qScopeGuard([&] {
            q.close();
            if (why == "transaction")
                conn()->rollback();
            else
                conn()->setSessionFactory([] { return Global_Library->NovaSessao(); });
        });
        if (why == "transaction") {
            conn()->startTransaction();
        } else {
            conn()->setSessionFactory([] {
                std::unique_ptr<db::Connection> session = Global_Library->NovaSessao();
                session->setDatabase(session->database() + QStringLiteral("_que_nao_existe"));
                return session;
            });
        }
        q.open();
        QVERIFY(!q.readsInBackground());
        QCOMPARE(q.recordCount(), 2);
        QVERIFY(q.fetchAll());
        QCOMPARE(q.recordCount(), 3);
    }

    // A statement the server refuses fails open() with the server's word;
    // one the server holds (a table locked) is given up with Esc, which ends
    // open() silently, and the read's session goes; a read that fails after
    // open() ends the list where it is and tells why.
    void backgroundReadFailures()
    {
        {
            Query q(conn());
            q.setObjectName("Q_falha");
            q.setSql(QStringList{"select id, 1/(id - id) from quarv_ven.t_cache"});
            q.setFetchRows(10);
            q.setReadInBackground(true);
            try {
                q.open();
                QFAIL("a division by zero opened");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains("division by zero"), qPrintable(e.details()));
            }
            QVERIFY(!q.isActive());
        }
        {
            QSqlDatabase locker = m_db->locker();
            QSqlQuery lock(locker);
            QVERIFY(lock.exec("begin"));
            QVERIFY(lock.exec("lock table quarv_ven.t_cache in access exclusive mode"));
            Query q(conn());
            q.setSql(QStringList{"select id from quarv_ven.t_cache"});
            q.setFetchRows(10);
            q.setReadInBackground(true);
            QWidget window;
            window.show();
            QTimer probe;
            probe.setInterval(20);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                if (db::isWaitingForServer()
                    && adminValue("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt() > 0)
                    QTest::keyClick(&window, Qt::Key_Escape);
            });
            probe.start();
            QVERIFY_THROWS_EXCEPTION(db::Abort, q.open());
            probe.stop();
            QVERIFY(!q.isActive());
            // The read was cancelled on the server: nothing waits on the lock.
            QTRY_COMPARE(adminValue("select count(*) from pg_stat_activity where wait_event_type = 'Lock'").toInt(), 0);
            QVERIFY(lock.exec("rollback"));
        }
        {
            // The read's session ended by the server after the first batch.
            m_db->exec("insert into quarv_ven.t_cache select n, 'n' || n, n, null, null from generate_series(10, 30) n");
            Query q(conn());
            q.setSql(QStringList{"select id, pg_backend_pid() sessao from quarv_ven.t_cache order by id"});
            q.setFetchRows(5);
            q.setReadInBackground(true);
            QSignalSpy ended(&q, &Query::readEnded);
            q.open();
            QCOMPARE(q.recordCount(), 5);
            m_db->exec(QString("select pg_terminate_backend(%1)").arg(q.fieldByName("sessao").asInteger()));
            q.fetchAllLater();
            QTRY_COMPARE(ended.size(), 1);
            QVERIFY(q.readFailure());
            QVERIFY(q.recordCount() < 24);
            QVERIFY(q.isActive());
            QVERIFY(!q.canFetchMore());
        }
    }

    void editingNeedsEditState()
    {
        Query q(conn());
        q.setSql(QStringList{"select id, nome from quarv_ven.t_cache order by id"});
        q.open();
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.fieldByName("nome").setValue(QString("x")));
        QVERIFY_THROWS_EXCEPTION(db::FieldNotFound, q.fieldByName("nao_existe"));
        q.edit();
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.fieldByName("id").setAsString("abc"));
        q.cancel();
    }
};

QTEST_MAIN(TestQuery)
#include "test_query.moc"
