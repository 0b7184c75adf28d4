#include "data/HostProgram.h"
#include "data/U_Global_Library.h"
#include "db/FormatSettings.h"
#include "host/ModuleLifecycle.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestNotificationLog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_host;

    QString logFile(const QString &prefix) const
    {
        return m_host.path() + "/LogPDV/" + prefix + QDate::currentDate().toString("yyMMdd") + ".txt";
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        qputenv("NEOGRID_DB_DRIVER", "postgresql");
        module::load();
        setHostProgramFolderOverride(m_host.path());
    }
    void cleanupTestCase() { module::libExit(); }

    void lineKinds()
    {
        Global_Library->SaveLog("primeira mensagem");
        Global_Library->SaveLog("Exportacao INICIO lote FIM");
        Global_Library->SaveLog("FIM");
        Global_Library->SaveLog("inicio e fim em minusculas");
        // A server's message of several lines stays one entry.
        Global_Library->SaveLog("histórico não gravado: ERROR:  falhou\r\nDETAIL:  linha 2\nHINT:  linha 3\r");

        const QByteArray text = read(logFile("Notificacoes_"));
        const QList<QByteArray> lines = text.split('\n');
        // Every line ends with CR LF; the "FIM" line is followed by an empty one.
        QVERIFY(text.endsWith("\r\n"));
        QCOMPARE(text.count("\r\n"), 6);
        QCOMPARE(text.count('\n'), 6);
        QCOMPARE(text.count('\r'), 6);
        const QRegularExpression stamped(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d - )");
        QVERIFY(stamped.match(QString::fromLatin1(lines[0])).hasMatch());
        QVERIFY(lines[0].endsWith("primeira mensagem\r"));
        QCOMPARE(lines[1], QByteArray("Exportacao INICIO lote FIM\r"));
        QCOMPARE(lines[2], QByteArray("FIM\r"));
        QCOMPARE(lines[3], QByteArray("\r"));
        QVERIFY(stamped.match(QString::fromLatin1(lines[4])).hasMatch());
        QVERIFY2(lines[5].endsWith(QString::fromUtf8("histórico não gravado: ERROR:  falhou DETAIL:  linha 2 HINT:  "
                                                     "linha 3 \r").toLocal8Bit()),
                 lines[5].constData());
    }

    void namedFileLeavesDefaultAlone()
    {
        const QByteArray before = read(logFile("Notificacoes_"));
        Global_Library->SaveLog("outra", "Exportacao_");
        QVERIFY(read(logFile("Exportacao_")).endsWith(" - outra\r\n"));
        QCOMPARE(read(logFile("Notificacoes_")), before);
    }

    void folderThatCannotBeMadeIsSilent()
    {
        if (geteuid() == 0) {
            // root writes anywhere: block the folder with a plain file instead.
            QTemporaryDir blocked;
            QFile(blocked.path() + "/LogPDV").open(QIODevice::WriteOnly);
            setHostProgramFolderOverride(blocked.path());
            Global_Library->SaveLog("nada");
            QVERIFY(QFileInfo(blocked.path() + "/LogPDV").isFile());
        } else {
            setHostProgramFolderOverride("/proc/neogrid-no-such-folder");
            Global_Library->SaveLog("nada");
            QVERIFY(!QFileInfo::exists("/proc/neogrid-no-such-folder/LogPDV"));
        }
        setHostProgramFolderOverride(m_host.path());
    }
};

QTEST_MAIN(TestNotificationLog)
#include "test_notification_log.moc"
