// The module's Oracle path, run on Qt's Oracle driver replayed
// (support/OciReplay): what the driver hands over becomes the right field
// types and values, and what the layer hands back (statement texts after
// Qt's placeholder rewriting, bound values and the Oracle types they are
// bound as) is what Oracle must get. The suite runs as both generations of
// the driver (with the column type code, Qt before 6.8, and without it) and
// finds nothing refused by the replay, no statement committing an open
// transaction and no write left out of one.

#include "support/OciReplay.h"

#include "data/DatabaseRoutines.h"
#include "data/DeploymentCheck.h"
#include "data/HostProgram.h"
#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "db/TypeMapping.h"
#include "db/ValueText.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleLifecycle.h"
#include "integration/IntegrationStatements.h"
#include "widgets/DataControls.h"

#include "QtCompat.h"

#include <QDir>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using db::FieldType;
using ocireplay::Answer;
using ocireplay::Call;
using ocireplay::Column;
using ocireplay::Server;
namespace oci = db::oci;

Q_DECLARE_METATYPE(db::FieldType)
Q_DECLARE_METATYPE(ocireplay::Column)
Q_DECLARE_METATYPE(QSql::NumericalPrecisionPolicy)

namespace {

Server &server() { return Server::instance(); }
db::Connection *conn() { return Global_Library->DBXConnection; }

// The transactions' beginnings and ends the driver received, in order.
QList<int> transactionEnds()
{
    QList<int> ends;
    for (const Call &c : server().calls())
        if (c.kind == Call::Begin || c.kind == Call::Commit || c.kind == Call::Rollback)
            ends << c.kind;
    return ends;
}

QList<Call> statementsContaining(const QString &fragment)
{
    QList<Call> out;
    for (const Call &c : server().statements())
        if (c.text.contains(fragment))
            out << c;
    return out;
}

const QList<Column> &historyColumns()
{
    static const QList<Column> columns = {
        Column::number("ID_HISTORICO_NEOGRID", 10).required(),
        Column::date("DATA_INTEGRACAO"),
        Column::number("CODIGO_EMPRESA", 10),
        Column::date("DATA_INICIAL"),
        Column::date("DATA_FINAL"),
        Column::number("AUTOMATICO", 1),
        Column::varchar2("CAMINHO_ARQUIVOS", 255),
        Column::clob("MENSAGEM_INTEGRACAO"),
    };
    return columns;
}

// A run of company 5 into `folder`: the statement that holds `fragment`
// fails with `failure` (none when `fragment` is empty), every other file's
// statement answers one line; the history table and its sequence answer.
void scriptRun(const QString &folder, const QString &fragment = {}, const QString &failure = {})
{
    QList<Column> selection = {Column::number("CODIGO_EMPRESA", 10).required(),
                               Column::varchar2("INTEGRACAO_NEOGRID_CAMINHO", 255)};
    QVariantList row = {"5", folder};
    for (const char *name : {"NOME_ARQUIVO_PRODUTOS", "NOME_ARQUIVO_CDS", "NOME_ARQUIVO_ESTOQUE",
                             "NOME_ARQUIVO_VENDAS", "NOME_ARQUIVO_VENDAS_RESUMO", "NOME_ARQUIVO_CLIENTES"}) {
        selection << Column::varchar2(name, 4000);
        row << QString("05_ACC_%1_20240131.txt").arg(name);
    }
    server().onText("_ACC_CADPROD_", Answer::select(selection, {row}));
    // The company's supplier exists.
    server().onText("SELECT integracao_neogrid_fornec FROM",
                    Answer::select({Column::number("INTEGRACAO_NEOGRID_FORNEC", 10)}, {{"900"}}));
    server().onText("SELECT CODIGO_FORNECEDOR FROM",
                    Answer::select({Column::number("CODIGO_FORNECEDOR", 10).required()}, {{"900"}}));
    if (!fragment.isEmpty())
        server().onText(fragment, Answer::failure(failure));
    server().onText("sq_historico_neogrid.NEXTVAL", Answer::select({Column::number("SEQUENCIAL")}, {{"77"}}));
    server().onText("from quarv_ven.historico_neogrid", Answer::select(historyColumns()));
    server().defineTable("QUARV_VEN", "HISTORICO_NEOGRID", historyColumns(), {"ID_HISTORICO_NEOGRID"});
    // Every other query of the reading is one of the files' statements.
    server().on([](const Call &c) { return c.duringTransaction && ocireplay::isSelect(c.text); },
                Answer::select({Column::varchar2("LINHA", 100)}, {{"linha"}}));
}

// The run's first file fails with `failure`.
void scriptRunWhoseFirstFileFails(const QString &folder, const QString &failure)
{
    scriptRun(folder, "e.cgc cnpj_distribuidor", failure);
}

// A table for the replay's own refusals.
const QList<Column> &strictColumns()
{
    static const QList<Column> columns = {Column::number("ID", 10).required(), Column::date("QUANDO"),
                                          Column::clob("OBS"), Column::varchar2("NOME", 10), Column::blob("FOTO")};
    return columns;
}

} // namespace

class TestOracleReplay : public QObject
{
    Q_OBJECT
    QTemporaryDir m_hostFolder;
    QList<Call> m_connectCalls;

private slots:
    void initTestCase()
    {
        QVERIFY(m_hostFolder.isValid());
        setHostProgramFolderOverride(m_hostFolder.path());
        ocireplay::registerDriver();
        qputenv("NEOGRID_DB_DRIVER", "oracle");
        qputenv("NEOGRID_ROLE_PASSWORD", "7REPLAYROLE");
        qunsetenv("NEOGRID_OCI_PREFETCH_ROWS");
        qunsetenv("NEOGRID_OCI_PREFETCH_MEMORY");
        module::load();
        // Everything the library object would hand to Qt's QOCI goes to the replay.
        conn()->setDriverName(QString::fromLatin1(ocireplay::DriverName));
        QVERIFY(conn()->dialect() == db::Dialect::Oracle);
        module::dbSync("SERVER NAME=ERPPROD\r\nUSER NAME=NEOGRID\r\nPASSWORD=secret\r\nDEFAULT COMPANY=12\r\n");
        m_connectCalls = server().calls();
    }
    void cleanupTestCase() { module::libExit(); }

    void init()
    {
        server().reset();
        db::FormatSettings::current().decimalSeparator = QLatin1Char(',');
    }
    void cleanup()
    {
        db::FormatSettings::current().decimalSeparator = QLatin1Char('.');
        // What the server would have refused, and statements whose commit
        // mode was not the transaction's, are faults of the layer.
        QStringList faults;
        for (const auto &[call, word] : server().refused())
            faults << QStringLiteral("refused: %1 (%2)").arg(call.text.left(80), word);
        for (const Call &c : server().committedInsideTransaction())
            faults << QStringLiteral("committed an open transaction: %1").arg(c.text.left(80));
        for (const Call &c : server().leftUncommitted())
            faults << QStringLiteral("left uncommitted: %1").arg(c.text.left(80));
        server().reset();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // --- the session --------------------------------------------------------------

    void afterConnectStatements()
    {
        // The prefetch options reach the driver; the role, the national
        // language settings and the company follow in this order, the company
        // bound as a floating-point number.
        QCOMPARE(m_connectCalls.size(), 4);
        QCOMPARE(int(m_connectCalls.at(0).kind), int(Call::Connect));
        QCOMPARE(m_connectCalls.at(0).text, QString("OCI_ATTR_PREFETCH_ROWS=1000;OCI_ATTR_PREFETCH_MEMORY=4194304"));
        QCOMPARE(m_connectCalls.at(1).text, QString("SET ROLE QUARV_USER IDENTIFIED BY \"7REPLAYROLE\""));
        QCOMPARE(int(m_connectCalls.at(1).kind), int(Call::Direct));
        QCOMPARE(m_connectCalls.at(2).text, QString("BEGIN QUARV.SET_NLS_PARAMETERS; END;"));
        QCOMPARE(m_connectCalls.at(3).text, QString("BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:0); END;"));
        QCOMPARE(m_connectCalls.at(3).values, QVariantList{12.0});
        QCOMPARE(m_connectCalls.at(3).bindTypes(), QList<int>{oci::Float});

        Global_Library->SetEmpresa(5);
        QCOMPARE(server().statements().size(), 1);
        QCOMPARE(server().statements().at(0).text, QString("BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:0); END;"));
        QCOMPARE(server().statements().at(0).values, QVariantList{5.0});
    }

    // A statement fails: only when the ping fails too is the session lost.
    // The failure that finds the loss says so, the next use connects again
    // with the settings, the role and the host's last company, and the
    // notification log notes it. A refusal of the server leaves the session
    // alone.
    void statementFailureAndLostSession_data()
    {
        QTest::addColumn<QString>("oracleError");
        QTest::addColumn<bool>("pingFails");
        QTest::newRow("idle time exceeded") << "ORA-02396: exceeded maximum idle time, please connect again" << true;
        QTest::newRow("end-of-file on channel") << "ORA-03113: end-of-file on communication channel" << true;
        QTest::newRow("table missing") << "ORA-00942: table or view does not exist" << false;
    }
    void statementFailureAndLostSession()
    {
        QFETCH(QString, oracleError);
        QFETCH(bool, pingFails);
        QTemporaryDir host;
        setHostProgramFolderOverride(host.path());
        Global_Library->SetEmpresa(7);
        server().reset();
        server().onText("t_lost", Answer::failure(oracleError));
        if (pingFails)
            server().on([](const Call &c) { return c.text == "SELECT 1 FROM DUAL"; },
                        Answer::failure("ORA-03114: not connected to ORACLE"));
        server().onText("t_next", Answer::select({Column::number("X")}, {{QString("1")}}));

        db::Query q(conn());
        q.setSql(QStringList{"select x from t_lost"});
        QString message;
        QString report;
        bool lost = false;
        try {
            q.open();
        } catch (const db::SessionLost &e) {
            lost = true;
            message = e.message();
            report = e.report();
        } catch (const db::DbError &e) {
            message = e.message();
        }
        QCOMPARE(lost, pingFails);
        QCOMPARE(conn()->sessionLost(), pingFails);
        QCOMPARE(message, oracleError); // the server's word, as any failure's
        if (pingFails) {
            QVERIFY2(report.startsWith("A conexão com o banco de dados foi perdida"), qPrintable(report));
            QVERIFY2(report.contains(oracleError), qPrintable(report));
        }
        QCOMPARE(statementsContaining("SELECT 1 FROM DUAL").size(), 1);

        const int before = server().calls().size();
        q.setSql(QStringList{"select x from t_next"});
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1);
        const QList<Call> next = server().calls().mid(before);
        QStringList texts;
        for (const Call &c : next)
            texts << (c.kind == Call::Connect ? QString("<connect>") : c.text);
        const QStringList expected = pingFails
            ? QStringList{"<connect>", "SET ROLE QUARV_USER IDENTIFIED BY \"7REPLAYROLE\"",
                          "BEGIN QUARV.SET_NLS_PARAMETERS; END;", "BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:0); END;",
                          "select x from t_next"}
            : QStringList{"select x from t_next"};
        QCOMPARE(texts, expected);
        if (pingFails)
            QCOMPARE(next.at(3).values, QVariantList{7.0}); // the host's company, not DEFAULT COMPANY
        const QStringList log = QDir(host.filePath("LogPDV")).entryList(QDir::Files);
        QCOMPARE(log.size(), pingFails ? 1 : 0);
        setHostProgramFolderOverride(m_hostFolder.path());
    }

    // The check where work starts: a live session costs one ping and
    // nothing else; a dead one is replaced before the work runs.
    void sessionCheckedBeforeWork_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::newRow("alive") << true;
        QTest::newRow("ended by the server") << false;
    }
    void sessionCheckedBeforeWork()
    {
        QFETCH(bool, alive);
        QTemporaryDir host;
        setHostProgramFolderOverride(host.path());
        Global_Library->SetEmpresa(9);
        server().reset();
        if (!alive)
            server().on([](const Call &c) { return c.text == "SELECT 1 FROM DUAL"; },
                        Answer::failure("ORA-00028: your session has been killed"));
        Global_Library->CheckSession();
        QStringList texts;
        for (const Call &c : server().calls())
            texts << (c.kind == Call::Connect ? QString("<connect>") : c.text);
        const QStringList expected = alive
            ? QStringList{"SELECT 1 FROM DUAL"}
            : QStringList{"SELECT 1 FROM DUAL", "<connect>", "SET ROLE QUARV_USER IDENTIFIED BY \"7REPLAYROLE\"",
                          "BEGIN QUARV.SET_NLS_PARAMETERS; END;", "BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:0); END;"};
        QCOMPARE(texts, expected);
        if (!alive)
            QCOMPARE(server().calls().last().values, QVariantList{9.0});
        QVERIFY(!conn()->sessionLost());
        QCOMPARE(QDir(host.filePath("LogPDV")).entryList(QDir::Files).size(), alive ? 0 : 1);
        setHostProgramFolderOverride(m_hostFolder.path());
    }

    // --- what QOCI reports, and what the layer makes of it -----------------------------

    void driverDescribesColumns_data()
    {
        QTest::addColumn<Column>("column");
        QTest::addColumn<QSql::NumericalPrecisionPolicy>("policy");
        QTest::addColumn<int>("metaType");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("precision");
        const auto high = QSql::HighPrecision;
        const auto low = QSql::LowPrecisionDouble;
        QTest::newRow("NUMBER(10,2)") << Column::number("N", 10, 2) << high << int(QMetaType::QString) << 10 << 2;
        QTest::newRow("NUMBER(8)") << Column::number("N", 8) << high << int(QMetaType::QString) << 8 << 0;
        QTest::newRow("NUMBER") << Column::number("N") << high << int(QMetaType::QString) << 38 << -127;
        QTest::newRow("FLOAT") << Column::floating("N") << high << int(QMetaType::QString) << 126 << -127;
        QTest::newRow("NUMBER(8), low precision") << Column::number("N", 8) << low << int(QMetaType::Double) << 8 << 0;
        QTest::newRow("VARCHAR2(60)") << Column::varchar2("T", 60) << high << int(QMetaType::QString) << 60 << 0;
        QTest::newRow("CHAR(2)") << Column::fixedChar("T", 2) << high << int(QMetaType::QString) << 2 << 0;
        QTest::newRow("DATE") << Column::date("D") << high << int(QMetaType::QDateTime) << 38 << 0;
        QTest::newRow("CLOB") << Column::clob("M") << high << int(QMetaType::QByteArray) << 38 << 0;
        QTest::newRow("BLOB") << Column::blob("B") << high << int(QMetaType::QByteArray) << 38 << 0;
        // No value type: qDecodeOCIType knows no binary floating point.
        QTest::newRow("BINARY_DOUBLE") << Column::binaryDouble("N") << high << int(QMetaType::UnknownType) << 38 << 0;
        // Text, with the fractional precision where a NUMBER has its scale.
        QTest::newRow("INTERVAL DAY TO SECOND") << Column::intervalDayToSecond("I", 2, 6) << high
                                                << int(QMetaType::QString) << 0 << 6;
    }
    void driverDescribesColumns()
    {
        // What a plain QSqlQuery gets from the driver, as qsql_oci.cpp builds it.
        QFETCH(Column, column);
        QFETCH(QSql::NumericalPrecisionPolicy, policy);
        QFETCH(int, metaType);
        QFETCH(int, length);
        QFETCH(int, precision);
        server().onText("from t", Answer::select({column.required()}));
        QSqlQuery q(conn()->sqlDatabase());
        q.setNumericalPrecisionPolicy(policy);
        QVERIFY(q.exec("select x from t"));
        const QSqlField f = q.record().field(0);
        QCOMPARE(compat::typeId(f), metaType);
        // The type code only where the driver's generation records it.
        QCOMPARE(compat::sqlTypeCode(f) == column.type, server().generation == ocireplay::Generation::WithTypeCode);
        QCOMPARE(f.length(), length);
        QCOMPARE(f.precision(), precision);
        QCOMPARE(int(f.requiredStatus()), int(QSqlField::Required));
    }

    void columnsBecomeFields_data()
    {
        QTest::addColumn<Column>("column");
        QTest::addColumn<QChar>("nlsDecimal");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QVariant>("handedOver");
        QTest::addColumn<FieldType>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        const QChar comma(','), dot('.');
        const QDateTime wall(QDate(2024, 1, 31), QTime(10, 20, 30));
        // NUMBER(p,s) by the ERP's rule, from the server's text in either
        // decimal character and without a leading zero.
        QTest::newRow("NUMBER(2)") << Column::number("N", 2) << comma << QVariant("12") << QVariant("12")
                                   << FieldType::Int8 << QVariant(qlonglong(12)) << "12";
        QTest::newRow("NUMBER(4)") << Column::number("N", 4) << comma << QVariant("-1234") << QVariant("-1234")
                                   << FieldType::Int16 << QVariant(qlonglong(-1234)) << "-1234";
        QTest::newRow("NUMBER(8)") << Column::number("N", 8) << comma << QVariant("12345678") << QVariant("12345678")
                                   << FieldType::Int32 << QVariant(qlonglong(12345678)) << "12345678";
        // An exact decimal that is whole is held as a number, with no text of
        // its own (a list of identifiers is most of a detail's memory).
        QTest::newRow("NUMBER(9)") << Column::number("N", 9) << comma << QVariant("123456789") << QVariant("123456789")
                                   << FieldType::Decimal << QVariant(qlonglong(123456789)) << "123456789";
        QTest::newRow("NUMBER(10,2) whole") << Column::number("N", 10, 2) << comma << QVariant("12345678")
                                            << QVariant("12345678") << FieldType::Decimal
                                            << QVariant(qlonglong(12345678)) << "12345678";
        QTest::newRow("NUMBER(10,2) comma") << Column::number("N", 10, 2) << comma << QVariant("12345678.25")
                                            << QVariant("12345678,25") << FieldType::Decimal
                                            << QVariant("12345678.25") << "12345678,25";
        QTest::newRow("NUMBER(10,2) point") << Column::number("N", 10, 2) << dot << QVariant("12345678.25")
                                            << QVariant("12345678.25") << FieldType::Decimal
                                            << QVariant("12345678.25") << "12345678,25";
        QTest::newRow("NUMBER(10,2) ,5") << Column::number("N", 10, 2) << comma << QVariant("0.5") << QVariant(",5")
                                         << FieldType::Decimal << QVariant("0.5") << "0,5";
        QTest::newRow("NUMBER(10,2) -.5") << Column::number("N", 10, 2) << dot << QVariant("-0.5") << QVariant("-.5")
                                          << FieldType::Decimal << QVariant("-0.5") << "-0,5";
        QTest::newRow("NUMBER(10,5)") << Column::number("N", 10, 5) << comma << QVariant("12345.12345")
                                      << QVariant("12345,12345") << FieldType::Float << QVariant(12345.12345)
                                      << "12345,12345";
        QTest::newRow("NUMBER(20,2)") << Column::number("N", 20, 2) << comma << QVariant("123456789012345678.25")
                                      << QVariant("123456789012345678,25") << FieldType::Float
                                      << QVariant(123456789012345678.25) << "1,23456789012346E17";
        QTest::newRow("NUMBER(19)") << Column::number("N", 19) << comma << QVariant("1234567890123456789")
                                    << QVariant("1234567890123456789") << FieldType::WideDecimal
                                    << QVariant("1234567890123456789") << "1234567890123456789";
        QTest::newRow("NUMBER(5,-2)") << Column::number("N", 5, -2) << comma << QVariant("1234500")
                                      << QVariant("1234500") << FieldType::Int32 << QVariant(qlonglong(1234500))
                                      << "1234500";
        // A computed number (a sum, a NEXTVAL) has no declared precision.
        QTest::newRow("NUMBER") << Column::number("N") << comma << QVariant("1.5") << QVariant("1,5")
                                << FieldType::WideDecimal << QVariant("1.5") << "1,5";
        QTest::newRow("FLOAT") << Column::floating("N") << comma << QVariant("0.125") << QVariant(",125")
                               << FieldType::Float << QVariant(0.125) << "0,125";
        QTest::newRow("NUMBER(10,2) null") << Column::number("N", 10, 2) << comma << QVariant()
                                           << compat::nullOf(QMetaType::QString) << FieldType::Decimal
                                           << QVariant() << "";
        QTest::newRow("VARCHAR2") << Column::varchar2("T", 60) << comma << QVariant("abc") << QVariant("abc")
                                  << FieldType::Text << QVariant("abc") << "abc";
        QTest::newRow("CHAR(3)") << Column::fixedChar("T", 3) << comma << QVariant("ab") << QVariant("ab ")
                                 << FieldType::Text << QVariant("ab ") << "ab ";
        QTest::newRow("DATE") << Column::date("D") << comma << QVariant(wall)
                              << QVariant(QDateTime(wall.date(), wall.time(), Qt::OffsetFromUTC, -3 * 3600))
                              << FieldType::Timestamp << QVariant(wall) << "31/01/2024 10:20:30";
        // Long text: described as a byte array, read as text.
        QTest::newRow("CLOB") << Column::clob("M") << comma << QVariant("Erro: ação") << QVariant("Erro: ação")
                              << FieldType::Memo << QVariant("Erro: ação") << "Erro: ação";
        QTest::newRow("CLOB null") << Column::clob("M") << comma << QVariant()
                                   << compat::nullOf(QMetaType::QByteArray) << FieldType::Memo << QVariant()
                                   << "";
        QTest::newRow("LONG") << Column::longText("M") << comma << QVariant("long") << QVariant("long")
                              << FieldType::Memo << QVariant("long") << "long";
        QTest::newRow("BLOB") << Column::blob("B") << comma << QVariant(QByteArray("\x01\x02", 2))
                              << QVariant(QByteArray("\x01\x02", 2)) << FieldType::Blob
                              << QVariant(QByteArray("\x01\x02", 2)) << QString::fromLatin1("\x01\x02");
    }
    void columnsBecomeFields()
    {
        QFETCH(Column, column);
        QFETCH(QChar, nlsDecimal);
        QFETCH(QVariant, cell);
        QFETCH(QVariant, handedOver);
        QFETCH(FieldType, type);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        server().session.decimalCharacter = nlsDecimal;
        // The driver's own form of the value, as the layer receives it.
        const QVariant fetched =
            ocireplay::fetch(column, cell, QSql::HighPrecision, server().session);
        QCOMPARE(compat::typeId(fetched), compat::typeId(handedOver));
        QCOMPARE(fetched.isNull(), handedOver.isNull());
        QCOMPARE(fetched, handedOver);

        // The query names the table it writes, as the module's writing
        // queries do: the catalog gives the column's type (a table of its
        // own per case, since the layer asks the catalog once per session).
        static int tables = 0;
        const QString table = QStringLiteral("T_TIPOS_%1").arg(++tables);
        server().defineTable("QUARV_VEN", table, {column});
        server().onText("from quarv_ven." + table.toLower(), Answer::select({column}, {{cell}}));
        db::Query q(conn());
        q.setSql(QStringList{"select x from quarv_ven." + table.toLower()});
        q.setUpdateTableName("quarv_ven." + table.toLower());
        q.open();
        QCOMPARE(q.field(0).dataType(), type);
        const QVariant v = q.field(0).value();
        QCOMPARE(db::isNull(v), db::isNull(value));
        if (!db::isNull(value)) {
            QCOMPARE(compat::typeId(v), compat::typeId(value));
            if (compat::typeId(value) == QMetaType::QDateTime) {
                // The wall clock as the server holds it, in the workstation's time.
                QCOMPARE(int(v.toDateTime().timeSpec()), int(Qt::LocalTime));
                QCOMPARE(v.toDateTime().date(), value.toDateTime().date());
                QCOMPARE(v.toDateTime().time(), value.toDateTime().time());
            } else {
                QCOMPARE(v, value);
            }
        }
        QCOMPARE(q.field(0).asString(), text);
    }

    // A value the driver cannot hand over whole is an error that names the
    // column and the statement, never an empty or shortened field: the
    // binary floating-point types arrive as null, an INTERVAL DAY TO SECOND
    // would pass for a number without the type code, and a NUMBER(p,s)
    // whose text passes the driver's 2p + 2 characters is cut.
    void valuesTheDriverCannotHandOverWhole_data()
    {
        QTest::addColumn<Column>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("failure"); // what the error names; empty: the value is read
        QTest::addColumn<QString>("text");
        const bool withCode = server().generation == ocireplay::Generation::WithTypeCode;
        QTest::newRow("BINARY_DOUBLE") << Column::binaryDouble("VALOR") << QVariant("1.5")
                                       << (withCode ? "como BINARY_DOUBLE" : "como tipo desconhecido") << "";
        QTest::newRow("BINARY_FLOAT") << Column::binaryFloat("VALOR") << QVariant("1.5")
                                      << (withCode ? "como BINARY_FLOAT" : "como tipo desconhecido") << "";
        QTest::newRow("INTERVAL DAY TO SECOND") << Column::intervalDayToSecond("VALOR") << QVariant("+01 02:03:04.500000")
                                                << "como INTERVAL DAY TO SECOND" << "";
        // Without the type code it is text, and is written as the server's text.
        QTest::newRow("INTERVAL YEAR TO MONTH") << Column::intervalYearToMonth("VALOR") << QVariant("+01-06")
                                                << (withCode ? "como INTERVAL YEAR TO MONTH" : "") << "+01-06";
        QTest::newRow("NUMBER(1,5) -0.00001") << Column::number("VALOR", 1, 5) << QVariant("-0.00001")
                                              << "o valor \"-,00\", cortado" << "";
        QTest::newRow("NUMBER(1,5) 0.00002") << Column::number("VALOR", 1, 5) << QVariant("0.00002")
                                             << "o valor \",000\", cortado" << "";
        QTest::newRow("NUMBER(1,5) 0") << Column::number("VALOR", 1, 5) << QVariant("0") << "" << "0";
        QTest::newRow("NUMBER(1,-3) -9000") << Column::number("VALOR", 1, -3) << QVariant("-9000")
                                            << "o valor \"-900\", cortado" << "";
        // Fills the buffer, and no value of the declaration goes on from it.
        QTest::newRow("NUMBER(1,-3) 9000") << Column::number("VALOR", 1, -3) << QVariant("9000") << "" << "9000";
        QTest::newRow("NUMBER(2,4) -0.0099") << Column::number("VALOR", 2, 4) << QVariant("-0.0099") << ""
                                             << "-0,0099";
        QTest::newRow("NUMBER(2,7) 0.0000012") << Column::number("VALOR", 2, 7) << QVariant("0.0000012")
                                               << "cortado" << "";
        // ",00001" fills it, and may be the start of ",0000123": told too.
        QTest::newRow("NUMBER(2,7) 0.00001") << Column::number("VALOR", 2, 7) << QVariant("0.00001")
                                             << "o valor \",00001\", cortado" << "";
        QTest::newRow("NUMBER(2,7) 0.0001") << Column::number("VALOR", 2, 7) << QVariant("0.0001") << ""
                                            << "0,0001";
    }
    void valuesTheDriverCannotHandOverWhole()
    {
        QFETCH(Column, column);
        QFETCH(QVariant, cell);
        QFETCH(QString, failure);
        QFETCH(QString, text);
        server().onText("from quarv_ven.medidas", Answer::select({column}, {{cell}}));
        db::Query q(conn());
        q.setObjectName("Q_Medidas");
        q.setSql(QStringList{"select valor from quarv_ven.medidas"});
        try {
            q.open();
            QVERIFY2(failure.isEmpty(), qPrintable("read as " + q.field(0).asString()));
            QCOMPARE(q.field(0).asString(), text);
        } catch (const db::DbError &e) {
            QVERIFY2(!failure.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(failure), qPrintable(e.message()));
            QVERIFY2(e.message().contains("Q_Medidas") && e.message().contains("VALOR"), qPrintable(e.message()));
            QVERIFY(!q.isActive());
        }
    }

    void serverNumberText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("point") << "12.50" << "12.5";
        QTest::newRow("comma") << "12,50" << "12.5";
        QTest::newRow("no leading zero, point") << ".5" << "0.5";
        QTest::newRow("no leading zero, comma") << ",05" << "0.05";
        QTest::newRow("negative, no leading zero") << "-,5" << "-0.5";
        QTest::newRow("blanks around") << "  7,25 " << "7.25";
        QTest::newRow("exponent") << "1,5E+20" << "150000000000000000000";
        QTest::newRow("negative exponent") << "-2.5E-3" << "-0.0025";
        QTest::newRow("minus zero") << "-0" << "0";
        // Oracle never writes group separators: a second separator is no number.
        QTest::newRow("two commas") << "1,234,567" << "";
        QTest::newRow("point and comma") << "1.234,5" << "";
        QTest::newRow("separator alone") << "," << "";
        QTest::newRow("sign alone") << "-" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letters") << "12abc" << "";
        QTest::newRow("exponent without digits") << "1E+" << "";
        QTest::newRow("exponent out of range") << "1E+999" << "";
    }
    void serverNumberText()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QCOMPARE(db::numberText(text), canonical);
    }

    void numberTextThatIsNoNumberIsRefused()
    {
        // A NUMBER column whose text the layer cannot read fails loudly.
        QCOMPARE(db::convertValue(QString("1,234,5"), FieldType::Decimal).ok(), false);
        QCOMPARE(db::convertValue(QString("12,5"), FieldType::Int32).ok(), false);
        QCOMPARE(db::convertValue(QString("12,0"), FieldType::Int32).value, QVariant(qlonglong(12)));
        QCOMPARE(db::convertValue(QString(",5"), FieldType::Float).value, QVariant(0.5));
    }

    // --- what the layer hands back: texts, bind order, bound types ----------------------

    void boundTypesPerFieldKind()
    {
        // One row with a column of each kind, every column changed: the
        // generated UPDATE binds each in the order written, then the key.
        const QList<Column> columns = {
            Column::number("ID", 10).required(),
            Column::number("FLAG", 1),
            Column::number("QTD", 8),
            Column::number("VALOR", 12, 2),
            Column::number("TAXA", 12, 6),
            Column::varchar2("NOME", 60),
            Column::date("QUANDO"),
            Column::clob("OBS"),
            Column::blob("FOTO"),
        };
        server().defineTable("QUARV_VEN", "T_KINDS", columns, {"ID"});
        server().onText("from quarv_ven.t_kinds",
                        Answer::select(columns, {{"7", "0", "10", "1.5", "0.25", "a", QDateTime(QDate(2024, 1, 1), QTime(8, 0)),
                                                  "obs", QByteArray("x")}}));
        server().onText("UPDATE \"QUARV_VEN\".\"T_KINDS\"", Answer::affected(1));
        db::Query q(conn());
        q.setSql(QStringList{"select * from quarv_ven.t_kinds"});
        q.setUpdateTableName("quarv_ven.t_kinds");
        q.open();
        q.edit();
        q.fieldByName("FLAG").setValue(1);
        q.fieldByName("QTD").setValue(20);
        q.fieldByName("VALOR").setAsString("2,75");
        q.fieldByName("TAXA").setValue(0.5);
        q.fieldByName("NOME").setValue(QString("b"));
        q.fieldByName("QUANDO").setValue(QDateTime(QDate(2024, 2, 29), QTime(9, 30)));
        q.fieldByName("OBS").setValue(QString("texto longo"));
        q.fieldByName("FOTO").setValue(QByteArray("y"));
        q.post();
        q.applyUpdates();

        const QList<Call> updates = statementsContaining("UPDATE ");
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).text,
                 QString("UPDATE \"QUARV_VEN\".\"T_KINDS\" SET \"FLAG\" = :0, \"QTD\" = :1, \"VALOR\" = :2, "
                         "\"TAXA\" = :3, \"NOME\" = :4, \"QUANDO\" = :5, \"OBS\" = :6, \"FOTO\" = :7 "
                         "WHERE \"ID\" = :8"));
        QCOMPARE(updates.at(0).values,
                 (QVariantList{qlonglong(1), qlonglong(20), 2.75, 0.5, QString("b"),
                               QDateTime(QDate(2024, 2, 29), QTime(9, 30)), QString("texto longo"), QByteArray("y"),
                               7.0}));
        QCOMPARE(updates.at(0).bindTypes(),
                 (QList<int>{oci::VarNum, oci::VarNum, oci::Float, oci::Float, oci::String, oci::TimestampTz,
                             oci::String, oci::Raw, oci::Float}));
    }

    void longTextIsBoundAsTextWhateverItWasSetAs()
    {
        // A value set from bytes still reaches the CLOB as text.
        QCOMPARE(db::bindValue(QByteArray("Erro: x"), FieldType::Memo, db::Dialect::Oracle),
                 QVariant(QString("Erro: x")));
        QCOMPARE(ocireplay::bindType(db::bindValue(QByteArray("x"), FieldType::Memo, db::Dialect::Oracle)),
                 oci::String);
        QCOMPARE(ocireplay::bindType(db::bindValue(QString("x"), FieldType::Blob, db::Dialect::Oracle)), oci::Raw);
    }

    void parametersBoundByType_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("paramType");
        QTest::addColumn<int>("bound");
        QTest::newRow("Float") << QVariant(5) << int(db::ParamType::Float) << oci::Float;
        QTest::newRow("Integer") << QVariant(5.0) << int(db::ParamType::Integer) << oci::VarNum;
        QTest::newRow("Date") << QVariant(QDate(2024, 1, 31)) << int(db::ParamType::Date) << oci::TimestampTz;
        QTest::newRow("DateTime") << QVariant(QDate(2024, 1, 31)) << int(db::ParamType::DateTime) << oci::TimestampTz;
        QTest::newRow("Text") << QVariant(12) << int(db::ParamType::Text) << oci::String;
        QTest::newRow("Any double") << QVariant(10.0) << int(db::ParamType::Any) << oci::Float;
        QTest::newRow("null") << QVariant() << int(db::ParamType::Float) << oci::String;
    }
    void parametersBoundByType()
    {
        QFETCH(QVariant, value);
        QFETCH(int, paramType);
        QFETCH(int, bound);
        server().onText("from dual", Answer::select({Column::number("X")}, {{"1"}}));
        db::Query q(conn());
        q.setSql(QStringList{"select 1 x from dual where :p is not null or :p is null"});
        q.setParam("p", value, db::ParamType(paramType));
        q.open();
        const Call call = server().statements().last();
        // Qt names each marker anew: a name used twice is bound twice.
        QCOMPARE(call.text, QString("select 1 x from dual where :0 is not null or :1 is null"));
        QCOMPARE(call.bindTypes(), (QList<int>{bound, bound}));
        QCOMPARE(db::isNull(call.values.at(0)), db::isNull(value));
    }

    void historyOfAFailedCompanyIsWritten()
    {
        // The company's first file fails on the server; its history row must
        // still reach the table, the message bound as text for the CLOB.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        scriptRunWhoseFirstFileFails(folder.path(), "ORA-00904: \"E\".\"CGC\": invalid identifier");
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> outcome = dm.gerar_arquivos(5, QDate(2024, 1, 1), QDate(2024, 1, 31), true, false);
        QCOMPARE(outcome.size(), 1);
        QCOMPARE(outcome.at(0).mensagem, QString("Erro: ORA-00904: \"E\".\"CGC\": invalid identifier"));

        const QList<Call> inserts = statementsContaining("INSERT INTO");
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts.at(0).text,
                 QString("INSERT INTO \"QUARV_VEN\".\"HISTORICO_NEOGRID\" (\"ID_HISTORICO_NEOGRID\", "
                         "\"DATA_INTEGRACAO\", \"CODIGO_EMPRESA\", \"DATA_INICIAL\", \"DATA_FINAL\", \"AUTOMATICO\", "
                         "\"CAMINHO_ARQUIVOS\", \"MENSAGEM_INTEGRACAO\") VALUES (:0, :1, :2, :3, :4, :5, :6, :7)"));
        const QVariantList v = inserts.at(0).values;
        QCOMPARE(v.at(0), QVariant(77.0));
        QCOMPARE(v.at(2), QVariant(5.0));
        QCOMPARE(v.at(3), QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0))));
        QCOMPARE(v.at(4), QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))));
        QCOMPARE(v.at(5), QVariant(qlonglong(1)));
        QCOMPARE(v.at(6), QVariant(folder.path()));
        QCOMPARE(v.at(7), QVariant(QString("Erro: ORA-00904: \"E\".\"CGC\": invalid identifier")));
        QCOMPARE(inserts.at(0).bindTypes(),
                 (QList<int>{oci::Float, oci::TimestampTz, oci::Float, oci::TimestampTz, oci::TimestampTz,
                             oci::VarNum, oci::String, oci::String}));
        // Nothing was logged as lost.
        QVERIFY(!QDir(m_hostFolder.filePath("LogPDV")).exists());

        // The files are read in one serializable transaction (the session's
        // level set before the driver begins it), every read made in its
        // mode (never committing it); the session is set back after it
        // ended, before the history row is written.
        const QList<Call> &calls = server().calls();
        const auto at = [&calls](const QString &text) {
            for (qsizetype i = 0; i < calls.size(); ++i)
                if (calls.at(i).text == text)
                    return i;
            return qsizetype(-1);
        };
        const qsizetype serializable = at("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE");
        QVERIFY(serializable >= 0);
        QCOMPARE(int(calls.at(serializable + 1).kind), int(Call::Begin));
        qsizetype end = serializable + 2;
        for (; end < calls.size() && calls.at(end).kind != Call::Rollback && calls.at(end).kind != Call::Commit; ++end)
            QVERIFY2(!calls.at(end).commitOnSuccess && calls.at(end).duringTransaction && calls.at(end).serializable,
                     qPrintable(calls.at(end).text));
        QVERIFY(end > serializable + 2); // the failing statement ran in it
        QVERIFY(end < calls.size());
        QCOMPARE(int(calls.at(end).kind), int(Call::Rollback));
        QCOMPARE(at("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED"), end + 1);
        const auto insert = std::find_if(calls.cbegin(), calls.cend(),
                                         [](const Call &c) { return c.text.startsWith(QLatin1String("INSERT INTO")); });
        QVERIFY(insert - calls.cbegin() > end + 1);
        QVERIFY(!insert->serializable);
        QVERIFY(server().sessionIsolation(conn()->sqlDatabase().driver()) == ocireplay::Isolation::ReadCommitted);
    }

    // The six files read one state of the database, through a driver that
    // begins every transaction itself (read/write) and a busy server where
    // another session commits between any two statements; the session's
    // level is set back after the reading whatever failed, before the
    // history row is written.
    void readingSeesOneStateAndLeavesTheSessionAsItWas_data()
    {
        QTest::addColumn<QString>("failingFragment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("published");
        QTest::newRow("all six files") << "" << "" << 6;
        QTest::newRow("the stock file fails") << "estoque_atual_almoxarifado"
                                              << "Erro: ORA-06575: Package or function ESTOQUE is in an invalid state"
                                              << 0;
        // Not told, as the ERP does; the files are published all the same.
        QTest::newRow("the history insert fails") << "INSERT INTO \"QUARV_VEN\".\"HISTORICO_NEOGRID\"" << "" << 6;
    }
    void readingSeesOneStateAndLeavesTheSessionAsItWas()
    {
        QFETCH(QString, failingFragment);
        QFETCH(QString, message);
        QFETCH(int, published);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        scriptRun(folder.path(), failingFragment,
                  failingFragment.isEmpty() ? QString() : message.isEmpty()
                      ? QStringLiteral("ORA-00001: unique constraint (QUARV_VEN.PK_HISTORICO_NEOGRID) violated")
                      : message.mid(6));
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> outcome = dm.gerar_arquivos(5, QDate(2024, 1, 1), QDate(2024, 1, 31), true, true);
        QCOMPARE(outcome.size(), 1);
        QCOMPARE(outcome.at(0).mensagem, message);
        QCOMPARE(int(outcome.at(0).arquivos.size()), published);
        QCOMPARE(QDir(folder.path()).entryList({"05_ACC_*"}, QDir::Files).size(), published);

        // Between the driver's BEGIN and its ROLLBACK: the files' statements,
        // none committing, all of one serializable snapshot.
        const QList<Call> &calls = server().calls();
        qsizetype begin = -1;
        for (qsizetype i = 0; i < calls.size() && begin < 0; ++i)
            if (calls.at(i).kind == Call::Begin)
                begin = i;
        QVERIFY(begin > 0);
        QCOMPARE(calls.at(begin - 1).text, QString("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE"));
        QSet<qint64> snapshots;
        qsizetype end = begin + 1;
        for (; end < calls.size() && calls.at(end).kind != Call::Rollback && calls.at(end).kind != Call::Commit; ++end) {
            QVERIFY2(!calls.at(end).commitOnSuccess && calls.at(end).serializable, qPrintable(calls.at(end).text));
            snapshots << calls.at(end).snapshot;
        }
        QCOMPARE(int(calls.at(end).kind), int(Call::Rollback));
        // Three statements a file, one for the summary; the stock file fails
        // at its second.
        QVERIFY(end - begin - 1 >= (message.isEmpty() ? 16 : 8));
        QCOMPARE(snapshots.size(), 1);
        QCOMPARE(calls.at(end + 1).text, QString("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED"));
        QVERIFY(server().sessionIsolation(conn()->sqlDatabase().driver()) == ocireplay::Isolation::ReadCommitted);
        QVERIFY(!server().serverTransactionOpen(conn()->sqlDatabase().driver()));
        const QList<Call> inserts = statementsContaining("INSERT INTO");
        QCOMPARE(inserts.size(), 1);
        QVERIFY(!inserts.at(0).serializable);
        // A history row not written is noted in the notification log.
        QDir log(m_hostFolder.filePath("LogPDV"));
        QCOMPARE(log.exists(), failingFragment.startsWith("INSERT"));
        QVERIFY(!log.exists() || log.removeRecursively());
    }

    // The driver begins a read/write transaction on the server, as QOCI's
    // OCITransStart does: SET TRANSACTION after it is not the first
    // statement of its transaction; the session's level set before it is
    // the transaction's; and a statement that commits on success ends it.
    void transactionsBegunAsTheDriverDoes()
    {
        QSqlDatabase db = conn()->sqlDatabase();
        server().onText("from t", Answer::select({Column::number("N")}, {{"1"}}));
        QVERIFY(db.transaction());
        {
            QSqlQuery q(db);
            QVERIFY(!q.exec("SET TRANSACTION READ ONLY"));
            QVERIFY(q.lastError().databaseText().startsWith("ORA-01453"));
            QVERIFY(!q.exec("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE"));
        }
        QVERIFY(db.rollback());
        QSqlQuery level(db);
        QVERIFY(level.exec("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE"));
        QVERIFY(db.transaction());
        {
            QSqlQuery a(db), b(db);
            QVERIFY(a.exec("select n from t"));
            QVERIFY(b.exec("select n from t"));
            const QList<Call> s = server().statements();
            QCOMPARE(s.at(s.size() - 1).snapshot, s.at(s.size() - 2).snapshot);
            QVERIFY(s.last().serializable);
        }
        QVERIFY(db.rollback());
        QVERIFY(level.exec("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED"));
        // Read committed: each statement its own state.
        QSqlQuery a(db), b(db);
        QVERIFY(a.exec("select n from t"));
        QVERIFY(b.exec("select n from t"));
        const QList<Call> s = server().statements();
        QVERIFY(s.at(s.size() - 1).snapshot != s.at(s.size() - 2).snapshot);
        // A result made before the transaction commits it, and so ends it:
        // the next statement reads a state of its own.
        QVERIFY(level.exec("ALTER SESSION SET ISOLATION_LEVEL = SERIALIZABLE"));
        QSqlQuery before(db);
        QVERIFY(db.transaction());
        QSqlQuery inside(db);
        QVERIFY(inside.exec("select n from t"));
        QVERIFY(before.exec("select n from t"));
        QVERIFY(!server().serverTransactionOpen(conn()->sqlDatabase().driver()));
        QVERIFY(inside.exec("select n from t"));
        const QList<Call> t = server().statements();
        QVERIFY(t.at(t.size() - 1).snapshot != t.at(t.size() - 3).snapshot);
        QVERIFY(db.rollback());
        QVERIFY(level.exec("ALTER SESSION SET ISOLATION_LEVEL = READ COMMITTED"));
        // Like QOCI the driver cancels nothing and hands out no service context.
        QVERIFY(!db.driver()->hasFeature(QSqlDriver::CancelQuery));
        QCOMPARE(QString(db.driver()->handle().typeName()), QString("OCIEnv*"));
        QVERIFY(!conn()->requestCancel());
        server().reset(); // the committing statement was the point
    }

    void companyRowUpdate()
    {
        // The console's list, edited by the detail: only the company's own
        // changed columns are written, located by its code.
        const QList<Column> columns = {
            Column::number("CODIGO_EMPRESA", 10).required(), Column::varchar2("RAZAO_SOCIAL", 60),
            Column::number("UTILIZA_INTEGRACAO_NEOGRID", 1), Column::varchar2("INTEGRACAO_NEOGRID_CAMINHO", 255),
            Column::number("INTEGRACAO_NEOGRID_FORNEC", 10), Column::varchar2("RAZAO_SOCIAL_FORNECEDOR", 60),
            Column::varchar2("DESCRICAO_EMPRESA", 70)};
        server().defineTable("QUARV_FIS", "EMPRESA",
                    {Column::number("CODIGO_EMPRESA", 10), Column::varchar2("RAZAO_SOCIAL", 60),
                     Column::number("UTILIZA_INTEGRACAO_NEOGRID", 1),
                     Column::varchar2("INTEGRACAO_NEOGRID_CAMINHO", 255),
                     Column::number("INTEGRACAO_NEOGRID_FORNEC", 10)},
                    {"CODIGO_EMPRESA"});
        server().onText("from quarv_fis.empresa e",
                        Answer::select(columns, {{"5", "ACME", "0", QVariant(), QVariant(), QVariant(), "( 05) ACME"}}));
        server().onText("UPDATE \"QUARV_FIS\".\"EMPRESA\"", Answer::affected(1));
        db::Query q(conn());
        q.setSql(IntegrationStatements::Console_MainTable);
        q.setUpdateTableName("quarv_fis.empresa");
        q.open();
        q.fieldByName("CODIGO_EMPRESA").setProviderFlags(db::ProviderFlag::InUpdate | db::ProviderFlag::InKey);
        q.edit();
        q.fieldByName("UTILIZA_INTEGRACAO_NEOGRID").setAsString("1");
        q.fieldByName("INTEGRACAO_NEOGRID_CAMINHO").setValue(QString("D:\\NeoGrid"));
        q.fieldByName("INTEGRACAO_NEOGRID_FORNEC").setAsString("12");
        q.fieldByName("RAZAO_SOCIAL_FORNECEDOR").setValue(QString("Virivovo"));
        q.applyNow(db::Query::AfterFailure::KeepEditing, [&q] { q.post(); });

        const QList<Call> updates = statementsContaining("UPDATE ");
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).text,
                 QString("UPDATE \"QUARV_FIS\".\"EMPRESA\" SET \"UTILIZA_INTEGRACAO_NEOGRID\" = :0, "
                         "\"INTEGRACAO_NEOGRID_CAMINHO\" = :1, \"INTEGRACAO_NEOGRID_FORNEC\" = :2 "
                         "WHERE \"CODIGO_EMPRESA\" = :3"));
        QCOMPARE(updates.at(0).values, (QVariantList{qlonglong(1), QString("D:\\NeoGrid"), 12.0, 5.0}));
        QCOMPARE(updates.at(0).bindTypes(), (QList<int>{oci::VarNum, oci::String, oci::Float, oci::Float}));
        // In one transaction, committed.
        QCOMPARE(transactionEnds(), (QList<int>{Call::Begin, Call::Commit}));
    }

    void productListInsertAndDelete()
    {
        const QList<Column> table = {Column::number("ID_PRODUTO_NEOGRID", 10).required(),
                                     Column::number("CODIGO_EMPRESA", 10).required(),
                                     Column::number("SEQUENCIAL_PRODUTO", 10).required(),
                                     Column::number("INTEGRACAO_ATIVA", 1).required()};
        server().defineTable("QUARV_VEN", "PRODUTO_NEOGRID", table, {"ID_PRODUTO_NEOGRID"});
        server().onText("from quarv_ven.produto_neogrid pn",
                        Answer::select(table + QList<Column>{Column::varchar2("CODIGO_PRODUTO", 20),
                                                             Column::varchar2("DESCRICAO", 100)},
                                       {{"3", "5", "900", "1", "P-900", "Produto"}}));
        server().onText("DELETE FROM \"QUARV_VEN\".\"PRODUTO_NEOGRID\"", Answer::affected(1));
        db::Query q(conn());
        q.setSql(IntegrationStatements::Detail_Q_Produtos);
        q.setUpdateTableName("quarv_ven.produto_neogrid"); // as the detail names it
        q.setParam("codigo_empresa", 5, db::ParamType::Float);
        q.open();
        const Call open = statementsContaining("from quarv_ven.produto_neogrid pn").last();
        QVERIFY2(open.text.endsWith("and pn.codigo_empresa = :0"), qPrintable(open.text));
        QCOMPARE(open.bindTypes(), QList<int>{oci::Float});

        q.append();
        q.fieldByName("ID_PRODUTO_NEOGRID").setValue(41.0);
        q.fieldByName("CODIGO_EMPRESA").setValue(q.rowValue(0, 1));
        q.fieldByName("SEQUENCIAL_PRODUTO").setValue(901.0);
        q.fieldByName("INTEGRACAO_ATIVA").setValue(1);
        q.post();
        q.moveTo(0);
        q.remove();
        q.applyUpdates();

        const QList<Call> inserts = statementsContaining("INSERT INTO");
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts.at(0).text,
                 QString("INSERT INTO \"QUARV_VEN\".\"PRODUTO_NEOGRID\" (\"ID_PRODUTO_NEOGRID\", \"CODIGO_EMPRESA\", "
                         "\"SEQUENCIAL_PRODUTO\", \"INTEGRACAO_ATIVA\") VALUES (:0, :1, :2, :3)"));
        QCOMPARE(inserts.at(0).values, (QVariantList{41.0, 5.0, 901.0, qlonglong(1)}));
        QCOMPARE(inserts.at(0).bindTypes(), (QList<int>{oci::Float, oci::Float, oci::Float, oci::VarNum}));
        const QList<Call> deletes = statementsContaining("DELETE FROM");
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.at(0).text, QString("DELETE FROM \"QUARV_VEN\".\"PRODUTO_NEOGRID\" WHERE \"ID_PRODUTO_NEOGRID\" = :0"));
        QCOMPARE(deletes.at(0).values, QVariantList{3.0});
    }

    void catalogLookUps()
    {
        // The primary-key and column look-ups of a generated statement, by
        // owner and table name in capitals; a name without owner binds a null.
        server().defineTable("QUARV_VEN", "T_CATALOGO", {Column::number("ID_CATALOGO", 10)}, {"ID_CATALOGO"});
        const db::TableInfo &info = conn()->tableInfo("quarv_ven.t_catalogo");
        QCOMPARE(info.schema, QString("QUARV_VEN"));
        QCOMPARE(info.name, QString("T_CATALOGO"));
        QCOMPARE(info.columns.size(), 1);
        QCOMPARE(info.columns.at(0).type, FieldType::Decimal); // NUMBER(10), as the catalog declares it
        QCOMPARE(info.primaryKey, QList<int>{1});
        // NUMBER(10): ten digits, whole.
        QCOMPARE(info.columns.first().precision, 10);
        QCOMPARE(info.columns.first().scale, 0);
        const QList<Call> calls = server().statements();
        QCOMPARE(calls.size(), 2);
        // The names are cast to VARCHAR2: Qt's driver binds text as national
        // characters, which would convert the dictionary's columns past their
        // indexes.
        QCOMPARE(calls.at(0).text, QString("SELECT column_id, column_name, 0 table_id, owner, table_name, data_type, "
                                           "data_precision, data_scale, char_length, data_length, char_used FROM all_tab_columns "
                                           "WHERE owner = NVL(CAST(:0 AS VARCHAR2(128)), USER) "
                                           "AND table_name = CAST(:1 AS VARCHAR2(128)) ORDER BY column_id"));
        QCOMPARE(calls.at(1).text, QString("SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols "
                                           "WHERE cons.constraint_type = 'P' AND cons.owner = cols.owner "
                                           "AND cons.constraint_name = cols.constraint_name "
                                           "AND cons.owner = NVL(CAST(:0 AS VARCHAR2(128)), USER) "
                                           "AND cons.table_name = CAST(:1 AS VARCHAR2(128)) ORDER BY cols.position"));
        for (const Call &c : calls) {
            QCOMPARE(c.values, (QVariantList{QString("QUARV_VEN"), QString("T_CATALOGO")}));
            QCOMPARE(c.bindTypes(), (QList<int>{oci::String, oci::String}));
        }

        server().reset();
        server().defineTable("", "T_SEM_DONO", {Column::number("ID", 10)}, {});
        conn()->tableInfo("t_sem_dono");
        QVERIFY(db::isNull(server().statements().at(0).values.at(0)));
    }

    // Rows read on demand come from the statement's own cursor, which other
    // statements on the session leave open: the statement runs once, and no
    // cursor of the module's own is declared.
    void rowsReadOnDemandFromTheStatementsCursor()
    {
        QList<QVariantList> rows;
        for (int i = 1; i <= 5; ++i)
            rows << QVariantList{QString::number(i)};
        server().onText("from quarv_ven.historico_neogrid", Answer::select({Column::number("ID_HISTORICO_NEOGRID", 10)}, rows));
        server().onText("SELECT Razao_social FROM", Answer::select({Column::varchar2("RAZAO_SOCIAL", 60)}, {{"Virivovo"}}));
        db::Query q(conn());
        q.setSql(QStringList{"select id_historico_neogrid from quarv_ven.historico_neogrid"});
        q.setFetchRows(2);
        q.open();
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(BuscaValor(*conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", "", 10.0),
                 QVariant("Virivovo"));
        QCOMPARE(q.fetchMore(), 2);
        QCOMPARE(q.fetchMore(), 1);
        QVERIFY(!q.canFetchMore());
        QCOMPARE(q.rowValue(4, 0).toInt(), 5);
        QCOMPARE(statementsContaining("historico_neogrid").size(), 1);
        QVERIFY(statementsContaining("CURSOR").isEmpty());
    }

    void databaseRoutines()
    {
        server().onText("SELECT Razao_social FROM", Answer::select({Column::varchar2("RAZAO_SOCIAL", 60)}, {{"Virivovo"}}));
        server().onText("SELECT id_entidade FROM", Answer::select({Column::number("ID_ENTIDADE", 10)}, {{"4711"}}));
        server().onText("NEXTVAL", Answer::select({Column::number("SEQUENCIAL")}, {{"41"}}));
        server().onText("from quarv_ven.entidade", Answer::select({Column::number("ATIVA", 1)}, {{"1"}}));
        server().onText("SYSDATE", Answer::select({Column::date("Data").required()},
                                                  {{QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16))}}));

        QCOMPARE(BuscaValor(*conn(), "QUARV_MAT.FORNECEDOR", "Razao_social", "CODIGO_FORNECEDOR", "", 10.0), QVariant("Virivovo"));
        QCOMPARE(BuscaValor(*conn(), "QUARV_MAT.FORNECEDOR", "id_entidade", "CODIGO_FORNECEDOR", "", 10.0), QVariant("4711"));
        QCOMPARE(ProximoSequencial(*conn(), " quarv_ven.sq_produto_neogrid "), 41.0);
        QCOMPARE(EntidadeAtiva(*conn(), 4711), 1);
        const QDateTime now = DataHoraServidor(*conn());
        QCOMPARE(now.date(), QDate(2024, 3, 5));
        QCOMPARE(now.time(), QTime(14, 15, 16));

        const QList<Call> calls = server().statements();
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls.at(0).text, QString("SELECT Razao_social FROM QUARV_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :0"));
        QCOMPARE(calls.at(0).bindTypes(), QList<int>{oci::Float});
        QCOMPARE(calls.at(2).text, QString("SELECT quarv_ven.sq_produto_neogrid.NEXTVAL SEQUENCIAL FROM DUAL"));
        QCOMPARE(int(calls.at(2).kind), int(Call::Direct));
        QCOMPARE(calls.at(3).text, QString(" select ativa \n   from quarv_ven.entidade \n  where id_entidade = :0 "));
        QCOMPARE(calls.at(3).values, QVariantList{4711.0});
        QCOMPARE(calls.at(4).text, QString("SELECT SYSDATE \"Data\" FROM DUAL"));
    }

    // A message longer than the history list can read is cut to 4 000
    // bytes and bound as LONG, which Oracle takes into the CLOB at that size
    // (as plain text it would refuse it, ORA-01461).
    void longHistoryMessageIsCutAndBoundAsLong()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString failure = QStringLiteral("ORA-20001: ") + QString::fromUtf8("ação ").repeated(1500) + "fim";
        scriptRunWhoseFirstFileFails(folder.path(), failure);
        TF_IntegracaoNeoGridDataModule dm(*Global_Library);
        const QList<ResultadoEmpresa> outcome = dm.gerar_arquivos(5, QDate(2024, 1, 1), QDate(2024, 1, 31), true, false);
        QCOMPARE(outcome.at(0).mensagem, QStringLiteral("Erro: ") + failure);
        const QList<Call> inserts = statementsContaining("INSERT INTO");
        QCOMPARE(inserts.size(), 1);
        const QString kept = inserts.at(0).values.at(7).toString();
        QVERIFY(kept.startsWith(QStringLiteral("Erro: ORA-20001: ação ação")));
        QVERIFY(kept.endsWith(QString::fromUtf8("… (mensagem cortada)")));
        QVERIFY(kept.toUtf8().size() <= 4000);
        QVERIFY(kept.toUtf8().size() > 3990);
        QCOMPARE(inserts.at(0).bindTypes().at(7), oci::Long);
        QVERIFY(!QDir(m_hostFolder.filePath("LogPDV")).exists());
    }

    // The replay refuses what the server refuses; the accepted forms are
    // those the layer uses.
    void strictReplay_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("asLong");
        QTest::addColumn<QString>("refusal"); // the start of Oracle's word; empty: accepted
        const QString insertObs = "INSERT INTO QUARV_VEN.T_STRICT (ID, OBS) VALUES (?, ?)";
        QTest::newRow("byte array into CLOB") << insertObs << QVariantList{1.0, QByteArray("Erro")} << false
                                              << "ORA-00932: inconsistent datatypes: expected CLOB got BINARY";
        QTest::newRow("text of 4002 bytes into CLOB") << insertObs << QVariantList{1.0, QString(2000, 'x')} << false
                                                      << "ORA-01461";
        QTest::newRow("text of 4000 bytes into CLOB") << insertObs << QVariantList{1.0, QString(1999, 'x')} << false
                                                      << "";
        QTest::newRow("LONG into CLOB") << insertObs << QVariantList{1.0, QString(8000, 'x')} << true << "";
        QTest::newRow("text into DATE") << "INSERT INTO QUARV_VEN.T_STRICT (ID, QUANDO) VALUES (?, ?)"
                                        << QVariantList{1.0, QString("2024-01-31")} << false << "ORA-01861";
        QTest::newRow("date into DATE") << "INSERT INTO QUARV_VEN.T_STRICT (ID, QUANDO) VALUES (?, ?)"
                                        << QVariantList{1.0, QDateTime(QDate(2024, 1, 31), QTime(0, 0))} << false << "";
        QTest::newRow("null into a required column") << insertObs << QVariantList{QVariant(), QString("x")} << false
                                                     << "ORA-01400";
        QTest::newRow("LONG into VARCHAR2") << "UPDATE QUARV_VEN.T_STRICT SET NOME = ? WHERE ID = ?"
                                            << QVariantList{QString("x"), 1.0} << true << "ORA-01461";
        QTest::newRow("text too long for VARCHAR2(10)") << "INSERT INTO QUARV_VEN.T_STRICT (ID, NOME) VALUES (?, ?)"
                                                        << QVariantList{1.0, QString(11, 'x')} << false << "ORA-12899";
        QTest::newRow("text with the session's decimal character into NUMBER")
            << "INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (?)" << QVariantList{QString("1,5")} << false << "";
        QTest::newRow("text with another decimal character into NUMBER")
            << "INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (?)" << QVariantList{QString("1.5")} << false << "ORA-01722";
        QTest::newRow("text into BLOB") << "INSERT INTO QUARV_VEN.T_STRICT (ID, FOTO) VALUES (?, ?)"
                                        << QVariantList{1.0, QString("x")} << false << "ORA-00932";
        QTest::newRow("a placeholder left unbound") << "SELECT 1 X FROM DUAL WHERE 1 = ? AND 2 = ?"
                                                    << QVariantList{1.0} << false << "ORA-01008";
        QTest::newRow("PostgreSQL's syntax") << "SELECT 1 X FROM DUAL LIMIT 1" << QVariantList{} << false
                                             << "ORA-00900: invalid SQL statement (OCI replay: PostgreSQL's LIMIT)";
        QTest::newRow("a write whose row count is not given")
            << "DELETE FROM QUARV_VEN.T_STRICT WHERE ID = ?" << QVariantList{1.0} << false
            << "OCI replay: no row count scripted";
    }
    void strictReplay()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(bool, asLong);
        QFETCH(QString, refusal);
        server().session.decimalCharacter = QLatin1Char(',');
        server().defineTable("QUARV_VEN", "T_STRICT", strictColumns(), {"ID"});
        server().onText("FROM DUAL WHERE", Answer::select({Column::number("X")}, {{"1"}}));
        QSqlQuery q(conn()->sqlDatabase());
        QVERIFY(q.prepare(statement));
        for (const QVariant &v : values)
            q.addBindValue(v, asLong ? QSql::In | QSql::Binary : QSql::In);
        const bool ok = q.exec();
        if (refusal.isEmpty()) {
            QVERIFY2(ok, qPrintable(q.lastError().text()));
            QVERIFY(server().refused().isEmpty());
        } else {
            QVERIFY(!ok);
            QVERIFY2(q.lastError().databaseText().startsWith(refusal), qPrintable(q.lastError().databaseText()));
        }
        server().reset(); // the refusal was the point
    }

    // Oracle counts a VARCHAR2's length in bytes unless it is declared in
    // characters (NLS_LENGTH_SEMANTICS is BYTE by default), and an accented
    // letter takes two in AL32UTF8: the catalog tells which, the screens
    // refuse what the server would, and the replay refuses it as the server.
    void byteLimits_data()
    {
        QTest::addColumn<bool>("characters");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fits");
        const QString a(QChar(0x00E3));
        for (const bool characters : {false, true}) {
            const char *semantics = characters ? "CHAR" : "BYTE";
            QTest::addRow("%s, 255 plain letters", semantics) << characters << QString(255, 'a') << true;
            QTest::addRow("%s, 256 plain letters", semantics) << characters << QString(256, 'a') << false;
            QTest::addRow("%s, 127 accents and a letter: 255 bytes", semantics)
                << characters << QString(127, a[0]) + "a" << true;
            QTest::addRow("%s, 128 accents: 256 bytes", semantics) << characters << QString(128, a[0]) << characters;
            QTest::addRow("%s, a path of 250 characters with accents", semantics)
                << characters << "D:\\Exportação\\" + QString(236, QChar(0x00E9)) << characters;
        }
    }
    void byteLimits()
    {
        QFETCH(bool, characters);
        QFETCH(QString, value);
        QFETCH(bool, fits);
        const Column path = characters ? Column::varchar2("CAMINHO", 255).inCharacters() : Column::varchar2("CAMINHO", 255);
        const QList<Column> columns = {Column::number("ID", 10).required(), path};
        static int tables = 0;
        const QString table = QStringLiteral("T_BYTES_%1").arg(++tables);
        server().defineTable("QUARV_VEN", table, columns, {"ID"});
        server().onText("from quarv_ven." + table.toLower(), Answer::select(columns, {{"1", "D:\\"}}));
        server().onText("UPDATE QUARV_VEN." + table, Answer::affected(1));
        db::Query q(conn());
        q.setSql(QStringList{"select id, caminho from quarv_ven." + table.toLower()});
        q.setUpdateTableName("quarv_ven." + table.toLower());
        q.open();
        const db::ColumnInfo *column = conn()->tableInfo("quarv_ven." + table.toLower()).columnNamed("CAMINHO");
        QVERIFY(column);
        QCOMPARE(column->length, 255);
        QCOMPARE(column->byteLength, characters ? 1020 : 255);

        const ui::ColumnLimits limits = ui::limitsOf(&q, q.fieldByName("CAMINHO"));
        QCOMPARE(ui::typedValue(q.fieldByName("CAMINHO"), value, limits).ok(), fits);

        QSqlQuery raw(conn()->sqlDatabase());
        QVERIFY(raw.prepare("UPDATE QUARV_VEN." + table + " SET CAMINHO = ? WHERE ID = ?"));
        raw.addBindValue(value);
        raw.addBindValue(1.0);
        QCOMPARE(raw.exec(), fits);
        if (!fits)
            QVERIFY2(raw.lastError().databaseText().startsWith("ORA-12899"), qPrintable(raw.lastError().databaseText()));
        server().reset(); // a refusal was the point
    }

    // A write reports the row count it is given, and the layer holds an
    // UPDATE that changed no row for a failure.
    void rowCountAsGiven()
    {
        server().defineTable("QUARV_VEN", "T_STRICT", strictColumns(), {"ID"});
        server().onText("UPDATE QUARV_VEN.T_STRICT", Answer::affected(3));
        QSqlQuery raw(conn()->sqlDatabase());
        QVERIFY(raw.exec("UPDATE QUARV_VEN.T_STRICT SET NOME = 'x' WHERE 1 = 1"));
        QCOMPARE(raw.numRowsAffected(), 3);

        server().reset();
        server().defineTable("QUARV_VEN", "T_STRICT", strictColumns(), {"ID"});
        server().onText("from quarv_ven.t_strict", Answer::select(strictColumns(), {{"7", QVariant(), QVariant(), "a", QVariant()}}));
        server().onText("UPDATE \"QUARV_VEN\".\"T_STRICT\"", Answer::affected(0));
        db::Query q(conn());
        q.setSql(QStringList{"select * from quarv_ven.t_strict"});
        q.setUpdateTableName("quarv_ven.t_strict");
        q.open();
        q.edit();
        q.fieldByName("NOME").setValue(QString("b"));
        try {
            q.applyNow(db::Query::AfterFailure::KeepEditing, [&q] { q.post(); });
            QFAIL("an UPDATE of no row was taken for a save");
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), QString("O comando UPDATE alterou 0 registros em vez de 1."));
        }
        QCOMPARE(transactionEnds(), (QList<int>{Call::Begin, Call::Rollback}));
    }

    // Guards that nest on Oracle: the inner one commits nothing of its own,
    // the outer one's COMMIT is the only one. Oracle refuses it (a deferred
    // constraint): the error is the server's, says it came from the COMMIT,
    // is no lost session (the session check still answers), and the next
    // statement runs in auto-commit as before.
    void refusedCommitOfNestedGuards()
    {
        server().defineTable("QUARV_VEN", "T_STRICT", strictColumns(), {"ID"});
        const QString refusal = QStringLiteral("ORA-02091: transaction rolled back");
        server().failNextCommit(refusal);
        const auto insert = [](int id) {
            db::Query q(conn());
            q.setSql(QStringList{QStringLiteral("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (%1)").arg(id)});
            q.execSql();
        };
        {
            db::Transaction outer(*conn());
            insert(1);
            {
                db::Transaction inner(*conn());
                insert(2);
                inner.commit();
            }
            QCOMPARE(transactionEnds(), (QList<int>{Call::Begin}));
            try {
                outer.commit();
                QFAIL("a COMMIT Oracle refused was taken as done");
            } catch (const db::SessionLost &e) {
                QFAIL(qPrintable("a refused COMMIT was taken for a lost session: " + e.details()));
            } catch (const db::DbError &e) {
                QCOMPARE(e.message(), refusal);
                QCOMPARE(e.context(), QStringList{"COMMIT"});
            }
        }
        QCOMPARE(transactionEnds(), (QList<int>{Call::Begin, Call::Commit}));
        QVERIFY(!conn()->inTransaction());
        QVERIFY(!conn()->sessionLost());
        QVERIFY(server().committedInsideTransaction().isEmpty());

        insert(3);
        const Call last = server().statements().last();
        QCOMPARE(last.text, QString("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (3)"));
        QVERIFY(last.commitOnSuccess);
        QVERIFY(!last.duringTransaction);
        QVERIFY(server().leftUncommitted().isEmpty());
    }

    // QOCI's transaction flag lives in each result: a statement whose
    // result was made before the transaction began commits it; one whose
    // result was made inside it runs uncommitted after it ended.
    void transactionFlagPerResult()
    {
        server().defineTable("QUARV_VEN", "T_STRICT", strictColumns(), {"ID"});
        QSqlDatabase db = conn()->sqlDatabase();
        QSqlQuery before(db);
        QVERIFY(db.transaction());
        QSqlQuery inside(db);
        QVERIFY(before.exec("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (1)"));
        QVERIFY(inside.exec("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (2)"));
        QVERIFY(db.commit());
        QVERIFY(inside.exec("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (3)"));
        QCOMPARE(server().committedInsideTransaction().size(), 1);
        QCOMPARE(server().committedInsideTransaction().at(0).text, QString("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (1)"));
        QCOMPARE(server().leftUncommitted().size(), 1);
        QCOMPARE(server().leftUncommitted().at(0).text, QString("INSERT INTO QUARV_VEN.T_STRICT (ID) VALUES (3)"));
        server().reset(); // the faults were the point
    }

    // A number computed by a statement (no column of a table the query
    // writes: the export's "x.estoque * 1000 quantidade_estoque") is
    // described by the driver alone: with the type code (Qt before 6.8) and
    // without it (Qt 6.8 on, where it comes as the server's text, ",5" under
    // a decimal comma) it is a wide exact decimal, and the export's lines
    // carry the same bytes whatever the generation and the session's
    // decimal character: the workstation's separator, a zero before it.
    void computedNumbersWriteOneForm_data()
    {
        QTest::addColumn<QChar>("nlsDecimal");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        const struct
        {
            const char *name, *cell, *written;
        } values[] = {
            {"fraction below one", "0.5", "0,5"},
            {"negative fraction", "-0.25", "-0,25"},
            {"with a whole part", "1234.5", "1234,5"},
            {"four decimals", "12.3456", "12,3456"},
            {"negative, four decimals", "-0.0001", "-0,0001"},
            {"large integer", "123456789012345678901234", "123456789012345678901234"},
            {"negative integer", "-41", "-41"},
            {"zero", "0", "0"},
        };
        for (const QChar nls : {QChar(','), QChar('.')})
            for (const auto &v : values)
                QTest::addRow("%s, NLS '%c'", v.name, char(nls.unicode()))
                    << nls << QString::fromLatin1(v.cell) << QString::fromLatin1(v.written);
    }
    void computedNumbersWriteOneForm()
    {
        QFETCH(QChar, nlsDecimal);
        QFETCH(QString, cell);
        QFETCH(QString, written);
        server().session.decimalCharacter = nlsDecimal;
        // Two rows: the first is read through the query's field, the second
        // straight from the driver's stream, as the export's writer reads.
        server().onText("from quarv_mat.t_calculo",
                        Answer::select({Column::number("QUANTIDADE_ESTOQUE")}, {{cell}, {cell}}));
        db::Query q(conn());
        q.setUnidirectional(true);
        q.setSql(QStringList{"select x.estoque * 1000 quantidade_estoque from quarv_mat.t_calculo x"});
        q.open();
        QCOMPARE(q.field(0).dataType(), FieldType::WideDecimal);
        QStringList lines;
        q.readTextToEnd([&](const QStringList &values) { lines << values.join(';'); });
        QCOMPARE(lines, (QStringList{written, written}));
    }

    // A history table kept from before the module's cut may hold messages
    // over 4 000 bytes: the history list opens on them, while Oracle (and
    // the replay) refuses the TO_CHAR of such a CLOB, and 4 000 characters
    // of DBMS_LOB.SUBSTR where they pass 4 000 bytes.
    void historyOpensWhateverItHolds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("outcome");
        const QString listed = IntegrationStatements::Detail_q_historico.text(db::Dialect::Oracle);
        QString toChar = listed;
        toChar.replace("dbms_lob.substr(h.mensagem_integracao, 1, 1)", "to_char(h.mensagem_integracao)");
        QString substr4000 = listed;
        substr4000.replace("dbms_lob.substr(h.mensagem_integracao, 1, 1)",
                           "dbms_lob.substr(h.mensagem_integracao, 4000, 1)");
        QVERIFY(toChar != listed && substr4000 != listed);
        const QString accents4001 = "Erro: " + QString(3998, QChar(0x00E3)); // 4 002 characters, 8 002 bytes
        const QString ascii4001 = "Erro: " + QString(3995, 'x');          // 4 001 bytes
        const QString exactly4000 = "Erro: " + QString(3994, 'x');
        QTest::newRow("list, short message") << listed << "Erro: ORA-00942" << "Erro";
        QTest::newRow("list, no message") << listed << QString() << "Ok";
        QTest::newRow("list, 4 001 bytes") << listed << ascii4001 << "Erro";
        QTest::newRow("list, accents past 4 000 bytes") << listed << accents4001 << "Erro";
        QTest::newRow("to_char, 4 000 bytes") << toChar << exactly4000 << "Erro";
        QTest::newRow("to_char, 4 001 bytes")
            << toChar << ascii4001
            << "ORA-22835: Buffer too small for CLOB to CHAR or BLOB to RAW conversion (actual: 4001, maximum: 4000)";
        QTest::newRow("substr of 4 000, accents")
            << substr4000 << accents4001 << "ORA-06502: PL/SQL: numeric or value error: character string buffer too small";
    }
    void historyOpensWhateverItHolds()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, outcome);
        QList<Column> columns = historyColumns();
        columns << Column::varchar2("TIPO_INTEGRACAO", 10) << Column::varchar2("STATUS_INTEGRACAO", 4);
        // The replay answers with what the server holds; the status is the
        // server's to compute, and the test gives the one expected.
        const QVariant stored = message.isNull() ? QVariant() : QVariant(message);
        server().onText("from quarv_ven.historico_neogrid h",
                        Answer::select(columns, {{"1", QDateTime(QDate(2024, 1, 31), QTime(8, 0)), "5", QVariant(),
                                                  QVariant(), "0", "D:\\NeoGrid", stored, "Manual",
                                                  outcome.startsWith("ORA-") ? QVariant() : QVariant(outcome)}}));
        db::Query q(conn());
        q.setSql(QStringList{text});
        q.setParam("codigo_empresa", 5, db::ParamType::Float);
        try {
            q.open();
            QCOMPARE(q.fieldByName("status_integracao").asString(), outcome);
            QCOMPARE(q.fieldByName("mensagem_integracao").asString(), message);
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), outcome);
        }
    }

    void computedNumberByGeneration()
    {
        server().onText("from dual", Answer::select({Column::number("TOTAL")}, {{"41"}}));
        db::Query q(conn());
        q.setSql(QStringList{"select count(*) total from dual"});
        q.open();
        QCOMPARE(q.field(0).dataType(), FieldType::WideDecimal);
        QCOMPARE(q.field(0).asFloat(), 41.0);
        QCOMPARE(q.field(0).asInteger(), qlonglong(41));
    }

    // --check on a server where the history table's tablespace has no
    // quota: the insert that proves the table can take a row fails with
    // Oracle's word, inside a transaction that is rolled back.
    void deploymentCheckFindsAMissingQuota()
    {
        server().on([](const Call &c) { return ocireplay::isSelect(c.text); },
                    Answer::select({Column::number("X")}, {{"1"}}));
        server().on([](const Call &c) { return c.text.startsWith("update ") || c.text.startsWith("delete "); },
                    Answer::affected(0));
        server().onText("insert into quarv_ven.historico_neogrid",
                        Answer::failure("ORA-01536: space quota exceeded for tablespace 'USERS'"));
        QString printed;
        QTextStream out(&printed);
        QVERIFY(!DeploymentCheck::check([]() -> db::Connection & { return *conn(); }, out));
        QVERIFY2(printed.contains("\nFALHA quarv_ven.historico_neogrid (insert): ORA-01536: space quota exceeded "
                                  "for tablespace 'USERS'\n"),
                 qPrintable(printed));
        QVERIFY2(printed.contains("\nOK    quarv_ven.produto_neogrid (insert)\n"), qPrintable(printed));
        // Each write in a transaction of its own, rolled back.
        QStringList trail;
        for (const Call &c : server().calls()) {
            if (c.kind == Call::Begin)
                trail << "begin";
            else if (c.kind == Call::Commit)
                trail << "commit";
            else if (c.kind == Call::Rollback)
                trail << "rollback";
            else if (c.text.startsWith("insert into quarv_ven.historico_neogrid"))
                trail << "insert";
        }
        QCOMPARE(trail.count("commit"), 0);
        QVERIFY(trail.join(' ').contains("begin insert rollback"));
        QCOMPARE(trail.count("begin"), trail.count("rollback"));
    }

    // --check where the ERP's constraints refuse the test row: the server
    // checked the right and wrote into the table's space before the
    // constraint, so the line is OK and says why the row is not there; a NOT
    // NULL the check itself breaks, or a trigger's refusal, fails it. The
    // session's NLS settings come first, with a warning when its decimal
    // character is not the workstation's.
    void deploymentCheckReadsConstraints_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("line");
        const QString ok = "OK    quarv_ven.produto_neogrid (insert): direito e cota presentes; a linha de teste foi "
                           "recusada por uma restrição do ERP: ";
        const QString failed = "FALHA quarv_ven.produto_neogrid (insert): ";
        const struct
        {
            const char *name, *refusal;
            bool ok;
        } cases[] = {
            {"foreign key", "ORA-02291: integrity constraint (QUARV_VEN.FK_PRODUTO_EMPRESA) violated - parent key not found", true},
            {"check", "ORA-02290: check constraint (QUARV_VEN.CK_PRODUTO_EMPRESA) violated", true},
            {"NOT NULL of the ERP's", "ORA-01400: cannot insert NULL into (\"QUARV_VEN\".\"PRODUTO_NEOGRID\".\"USUARIO\")", true},
            {"NOT NULL of a column written", "ORA-01400: cannot insert NULL into (\"QUARV_VEN\".\"PRODUTO_NEOGRID\".\"INTEGRACAO_ATIVA\")", false},
            {"a trigger's refusal", "ORA-20001: linha recusada ORA-06512: at \"QUARV_VEN.TRG_PRODUTO\", line 3 "
                                    "ORA-04088: error during execution of trigger 'QUARV_VEN.TRG_PRODUTO'", false},
            {"no quota", "ORA-01536: space quota exceeded for tablespace 'USERS'", false},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << QString(c.refusal) << (c.ok ? ok : failed) + c.refusal;
    }
    void deploymentCheckReadsConstraints()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, line);
        server().onText("nls_session_parameters",
                        Answer::select({Column::varchar2("PARAMETER", 30), Column::varchar2("VALUE", 64)},
                                       {{"NLS_NUMERIC_CHARACTERS", ".,"}, {"NLS_SORT", "WEST_EUROPEAN"},
                                        {"NLS_DATE_FORMAT", "DD-MON-RR"}, {"NLS_CHARACTERSET", "AL32UTF8"}}));
        server().on([](const Call &c) { return ocireplay::isSelect(c.text); },
                    Answer::select({Column::number("X")}, {{"1"}}));
        server().on([](const Call &c) { return c.text.startsWith("update ") || c.text.startsWith("delete "); },
                    Answer::affected(0));
        server().onText("insert into quarv_ven.produto_neogrid", Answer::failure(refusal));
        QString printed;
        QTextStream out(&printed);
        const bool ok = DeploymentCheck::check([]() -> db::Connection & { return *conn(); }, out);
        QCOMPARE(ok, line.startsWith("OK"));
        const QStringList lines = printed.split('\n');
        QCOMPARE(lines.mid(1, 5),
                 (QStringList{"NLS   NLS_NUMERIC_CHARACTERS = .,", "NLS   NLS_SORT = WEST_EUROPEAN",
                              "NLS   NLS_DATE_FORMAT = DD-MON-RR", "NLS   NLS_CHARACTERSET = AL32UTF8",
                              "AVISO NLS_NUMERIC_CHARACTERS: a sessão escreve números com '.' e os arquivos com ',' "
                              "(o separador decimal da estação); o resumo de vendas sairá com '.'"}));
        QVERIFY2(lines.contains(line), qPrintable(printed));
        QVERIFY2(lines.contains("OK    quarv_ven.historico_neogrid (insert)"), qPrintable(printed));
    }

    void serverErrorReachesTheCaller()
    {
        server().onText("from t_falta", Answer::failure("ORA-00942: table or view does not exist"));
        db::Query q(conn());
        q.setSql(QStringList{"select * from t_falta"});
        try {
            q.open();
            QFAIL("the failing statement was not reported");
        } catch (const db::DbError &e) {
            QCOMPARE(e.message(), QString("ORA-00942: table or view does not exist"));
        }
    }
};

QTEST_MAIN(TestOracleReplay)
#include "test_oracle_replay.moc"
