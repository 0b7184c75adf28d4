// libpq's keyword/value text of a PostgreSQL "SERVER NAME", read into pairs:
// blanks, quoting, backslash escapes and the texts that are refused.
#include "db/ConnInfo.h"
#include "db/DbError.h"

#include <QTest>

using Pairs = QList<QPair<QString, QString>>;

class TestConnInfo : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Pairs>("pairs");
        QTest::addColumn<QString>("error"); // part of the refusal; empty: accepted

        const auto ok = [](const char *name, const QString &text, const Pairs &pairs) {
            QTest::newRow(name) << text << pairs << QString();
        };
        const auto refused = [](const char *name, const QString &text, const QString &error) {
            QTest::newRow(name) << text << Pairs() << error;
        };
        ok("empty", "", {});
        ok("only blanks", " \t\r\n ", {});
        ok("plain", "host=/tmp/x dbname=quarv", {{"host", "/tmp/x"}, {"dbname", "quarv"}});
        ok("blanks around =", "  host = /tmp/x\tport=\n5432  ", {{"host", "/tmp/x"}, {"port", "5432"}});
        ok("order and repeats kept", "dbname=a dbname=b", {{"dbname", "a"}, {"dbname", "b"}});
        ok("quoted with blanks", "dbname='my db' user=x", {{"dbname", "my db"}, {"user", "x"}});
        ok("quoted empty", "password='' host=h", {{"password", ""}, {"host", "h"}});
        ok("unquoted empty at the end", "host=", {{"host", ""}});
        ok("escaped quote in quotes", "application_name='O\\'Neil'", {{"application_name", "O'Neil"}});
        ok("escaped backslash in quotes", "sslkey='C:\\\\k\\\\a.key'", {{"sslkey", "C:\\k\\a.key"}});
        ok("escaped blank unquoted", "dbname=my\\ db", {{"dbname", "my db"}});
        ok("escaped quote unquoted", "dbname=o\\'k", {{"dbname", "o'k"}});
        ok("backslash before an ordinary letter", "dbname=\\q", {{"dbname", "q"}});
        ok("trailing backslash kept as it is", "dbname=x\\", {{"dbname", "x\\"}});
        ok("quote inside an unquoted value", "dbname=it's", {{"dbname", "it's"}});
        ok("= inside a value", "options=-c\\ a=b", {{"options", "-c a=b"}});
        ok("quoted value right before the next key", "dbname='a'host=h", {{"dbname", "a"}, {"host", "h"}});
        ok("non-ASCII", "dbname='São Paulo' application_name=ação",
           {{"dbname", "São Paulo"}, {"application_name", "ação"}});
        refused("keyword alone", "host", "falta \"=\" depois de \"host\"");
        refused("keyword then blank", "host /tmp/x", "falta \"=\" depois de \"host\"");
        refused("second keyword without =", "host=h port", "falta \"=\" depois de \"port\"");
        refused("long keyword cut", QString(100, 'k'), QString(40, 'k') + "…\"");
        refused("unclosed quote", "dbname='abc", "aspas sem fechamento");
        refused("escaped closing quote", "dbname='abc\\'", "aspas sem fechamento");
        refused("backslash at the end of quotes", "dbname='abc\\", "aspas sem fechamento");
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Pairs, pairs);
        QFETCH(QString, error);
        try {
            const Pairs parsed = db::parseConnInfo(text);
            QVERIFY2(error.isEmpty(), qPrintable("accepted: " + text));
            QCOMPARE(parsed, pairs);
        } catch (const db::DbError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable("refused: " + e.message()));
            QVERIFY2(e.message().startsWith("Texto de conexão inválido: "), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            QVERIFY(e.message().size() < 120);
        }
    }

    // What quoteConnValue writes reads back as the same value.
    void quotedValueReadsBack_data()
    {
        QTest::addColumn<QString>("value");
        int i = 0;
        for (const char *v : {"", "plain", "with blank", "O'Neil", "C:\\dir\\", "'", "\\", "\\'", "a=b c='d'", "ação"})
            QTest::addRow("value %d", ++i) << QString::fromUtf8(v);
    }
    void quotedValueReadsBack()
    {
        QFETCH(QString, value);
        QCOMPARE(db::parseConnInfo("k=" + db::quoteConnValue(value)), (Pairs{{"k", value}}));
    }
};

QTEST_MAIN(TestConnInfo)
#include "test_conn_info.moc"
