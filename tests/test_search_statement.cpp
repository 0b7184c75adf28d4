// The search statement built from its parts, without a connection: the
// lines of both dialects with and without a condition and an ordering, the
// quoting of odd column names, the bound values, and the record form's
// title-ordering rule on any dataset's lines.

#include "db/SearchStatement.h"

#include <QTest>

using db::Dialect;

Q_DECLARE_METATYPE(db::Dialect)

namespace {

const QString Base = QStringLiteral("select codigo \"Código\" from quarv.teste where x = :codigo_empresa");
const QString Where = QStringLiteral("/* Clausula WHERE */");
const QString Order = QStringLiteral("/* Clausula ORDER BY */");

} // namespace

class TestSearchStatement : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("expected");

        const QString cond = QStringLiteral("Upper(\"Nome\") LIKE :valor_pesquisa");
        const QString by = QStringLiteral("\"Nome\"");
        for (const Dialect d : {Dialect::Oracle, Dialect::PostgreSQL}) {
            const QString close = d == Dialect::Oracle ? QStringLiteral(")") : QStringLiteral(") pesquisa");
            const QString head = QStringLiteral("SELECT * FROM (");
            const char *name = d == Dialect::Oracle ? "oracle" : "postgresql";
            QTest::addRow("%s, bare", name) << d << QString() << QString()
                                            << QStringList{head, Base, close, Where, Order};
            QTest::addRow("%s, condition", name)
                << d << cond << QString() << QStringList{head, Base, close, Where, "WHERE " + cond, Order};
            QTest::addRow("%s, ordering", name)
                << d << QString() << by << QStringList{head, Base, close, Where, Order, "ORDER BY " + by};
            QTest::addRow("%s, both", name)
                << d << cond << by
                << QStringList{head, Base, close, Where, "WHERE " + cond, Order, "ORDER BY " + by};
        }
    }

    void lines()
    {
        QFETCH(Dialect, dialect);
        QFETCH(QString, where);
        QFETCH(QString, order);
        QFETCH(QStringList, expected);
        const db::SearchStatement statement{Base, where, {}, order};
        QCOMPARE(statement.lines(dialect), expected);
    }

    void orderByColumn_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "codigo" << "\"codigo\"";
        QTest::newRow("mixed case kept") << "Razão Social" << "\"Razão Social\"";
        QTest::newRow("reserved word") << "ORDER" << "\"ORDER\"";
        QTest::newRow("double quote doubled") << "a\"b" << "\"a\"\"b\"";
        // A name that tries to close the quotes and run a sub-select stays one name.
        QTest::newRow("sub-select stays a name")
            << "Nome\", (select count(*) from quarv.usuario), \"Nome"
            << "\"Nome\"\", (select count(*) from quarv.usuario), \"\"Nome\"";
    }

    void orderByColumn()
    {
        QFETCH(QString, column);
        QFETCH(QString, quoted);
        for (const Dialect d : {Dialect::Oracle, Dialect::PostgreSQL})
            QCOMPARE(db::SearchStatement::orderByColumn(d, column), quoted);
    }

    // A value of the same name (in any letter case) replaces the earlier
    // one; the caller's values stay beside it.
    void parametersReplaceByName()
    {
        db::SearchStatement statement{Base, QString(), {{QStringLiteral("codigo_empresa"), 5}}, QString()};
        statement.setParameter(QStringLiteral("valor_pesquisa"), QStringLiteral("BA%"));
        statement.setParameter(QStringLiteral("VALOR_PESQUISA"), QStringLiteral("CA%"));
        QCOMPARE(statement.parameters.size(), 2);
        QCOMPARE(statement.parameters[0].name, QStringLiteral("codigo_empresa"));
        QCOMPARE(statement.parameters[0].value.toInt(), 5);
        QCOMPARE(statement.parameters[1].value.toString(), QStringLiteral("CA%"));
    }

    void titleOrder_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");
        const QString select = QStringLiteral("select id, nome from t");
        QTest::newRow("no marker: both markers added")
            << QStringList{select} << "id" << QStringList{select, Where, Order, "ORDER BY \"id\""};
        QTest::newRow("marker and what follows replaced")
            << QStringList{select, Where, "where id > 0", Order, "ORDER BY 1", "-- rest"} << "nome"
            << QStringList{select, Where, "where id > 0", Order, "ORDER BY \"nome\""};
        QTest::newRow("the last marker counts")
            << QStringList{select, Order, "ORDER BY 1", Order, "ORDER BY 2"} << "id"
            << QStringList{select, Order, "ORDER BY 1", Order, "ORDER BY \"id\""};
        QTest::newRow("marker inside a line")
            << QStringList{select, "x " + Order + " y", "ORDER BY 1"} << "id"
            << QStringList{select, Order, "ORDER BY \"id\""};
        QTest::newRow("marker on the first line counts as absent")
            << QStringList{Order + " " + select} << "id"
            << QStringList{Order + " " + select, Where, Order, "ORDER BY \"id\""};
        QTest::newRow("odd name quoted")
            << QStringList{select} << "a\"b" << QStringList{select, Where, Order, "ORDER BY \"a\"\"b\""};
    }

    void titleOrder()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        for (const Dialect d : {Dialect::Oracle, Dialect::PostgreSQL})
            QCOMPARE(db::withTitleOrder(lines, field, d), expected);
        // Applied twice, the statement still holds one marker and one ordering.
        const QStringList twice = db::withTitleOrder(db::withTitleOrder(lines, field, Dialect::Oracle), field,
                                                     Dialect::Oracle);
        QCOMPARE(twice, expected);
    }
};

QTEST_MAIN(TestSearchStatement)
#include "test_search_statement.moc"
