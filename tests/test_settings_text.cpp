#include "host/SettingsText.h"

#include <QTest>

class TestSettingsText : public QObject
{
    Q_OBJECT
private slots:
    void value_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("crlf") << "SERVER NAME=orcl\r\nUSER NAME=u\r\n" << "USER NAME" << "u";
        QTest::newRow("lf only") << "SERVER NAME=orcl\nUSER NAME=u\n" << "USER NAME" << "u";
        QTest::newRow("lone cr") << "SERVER NAME=orcl\rUSER NAME=u" << "USER NAME" << "u";
        QTest::newRow("lower-case key") << "server name=orcl" << "SERVER NAME" << "orcl";
        QTest::newRow("blank before = is another key") << "SERVER NAME =orcl" << "SERVER NAME" << "";
        QTest::newRow("blanks in value kept") << "PASSWORD= a b " << "PASSWORD" << " a b ";
        QTest::newRow("first = only") << "PASSWORD=a=b" << "PASSWORD" << "a=b";
        QTest::newRow("first match wins") << "USER NAME=first\r\nUSER NAME=second" << "USER NAME" << "first";
        QTest::newRow("missing key") << "USER NAME=u" << "DEFAULT COMPANY" << "";
        QTest::newRow("empty value") << "DEFAULT COMPANY=" << "DEFAULT COMPANY" << "";
        QTest::newRow("line without =") << "garbage\r\nUSER NAME=u" << "USER NAME" << "u";
        QTest::newRow("libpq text as value")
            << "SERVER NAME=host=/tmp/x dbname=quarv" << "SERVER NAME" << "host=/tmp/x dbname=quarv";
    }
    void value()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString v = SettingsText::parse(text).value(key);
        QCOMPARE(v, expected);
    }

    void nullPointerIsEmptyText()
    {
        QCOMPARE(SettingsText::fromHost(nullptr), QString());
        QCOMPARE(SettingsText::parse(SettingsText::fromHost(nullptr)).value("SERVER NAME"), QString());
    }

    void lineSplitting()
    {
        // CR LF is one line end; CR CR is two.
        QCOMPARE(SettingsText::parse("a=1\r\nb=2").lines().size(), 2);
        QCOMPARE(SettingsText::parse("a=1\r\rb=2").lines().size(), 3);
        QCOMPARE(SettingsText::parse("a=1\n\nb=2").lines().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSettingsText)
#include "test_settings_text.moc"
