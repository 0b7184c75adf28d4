// The periods a scheduler names instead of dates (neogrid-export --period):
// the dates each name comes to on a given day, across month and year ends,
// weeks and a leap day, and the names that are refused.
#include "export/PeriodoRelativo.h"

#include <QTest>

class TestPeriodoRelativo : public QObject
{
    Q_OBJECT

private slots:
    void calcular_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        const auto linha = [](const char *titulo, const char *nome, QDate hoje, QDate inicio, QDate fim) {
            QTest::newRow(titulo) << QString::fromLatin1(nome) << hoje << inicio << fim;
        };
        linha("yesterday, new year's day", "yesterday", QDate(2024, 1, 1), QDate(2023, 12, 31), QDate(2023, 12, 31));
        linha("yesterday, the leap day", "yesterday", QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29));
        linha("previous-week on a Monday", "previous-week", QDate(2024, 1, 1), QDate(2023, 12, 25),
              QDate(2023, 12, 31));
        linha("previous-week on a Sunday", "previous-week", QDate(2024, 1, 7), QDate(2023, 12, 25),
              QDate(2023, 12, 31));
        linha("previous-week on a Thursday", "previous-week", QDate(2024, 2, 1), QDate(2024, 1, 22),
              QDate(2024, 1, 28));
        linha("previous-week over the leap day", "previous-week", QDate(2024, 3, 4), QDate(2024, 2, 26),
              QDate(2024, 3, 3));
        linha("previous-week on a Sunday in March", "previous-week", QDate(2024, 3, 3), QDate(2024, 2, 19),
              QDate(2024, 2, 25));
        linha("previous-month on the 1st after a leap February", "previous-month", QDate(2024, 3, 1),
              QDate(2024, 2, 1), QDate(2024, 2, 29));
        linha("previous-month on the leap day", "previous-month", QDate(2024, 2, 29), QDate(2024, 1, 1),
              QDate(2024, 1, 31));
        linha("previous-month over the year end", "previous-month", QDate(2024, 1, 15), QDate(2023, 12, 1),
              QDate(2023, 12, 31));
        linha("previous-month on the 31st, February before", "previous-month", QDate(2023, 3, 31),
              QDate(2023, 2, 1), QDate(2023, 2, 28));
        linha("month-to-date on the 1st", "month-to-date", QDate(2024, 2, 1), QDate(2024, 2, 1), QDate(2024, 2, 1));
        linha("month-to-date on the leap day", "month-to-date", QDate(2024, 2, 29), QDate(2024, 2, 1),
              QDate(2024, 2, 29));
        linha("last-1-days", "last-1-days", QDate(2024, 3, 1), QDate(2024, 2, 29), QDate(2024, 2, 29));
        linha("last-7-days over the year end", "last-7-days", QDate(2024, 1, 3), QDate(2023, 12, 27),
              QDate(2024, 1, 2));
        linha("last-3660-days, the longest", "last-3660-days", QDate(2024, 1, 1), QDate(2013, 12, 24),
              QDate(2023, 12, 31));
    }
    void calcular()
    {
        QFETCH(QString, nome);
        QFETCH(QDate, hoje);
        QFETCH(QDate, inicio);
        QFETCH(QDate, fim);
        const std::optional<PeriodoRelativo> p = PeriodoRelativo::calcular(nome, hoje);
        QVERIFY(p.has_value());
        QCOMPARE(p->inicio, inicio);
        QCOMPARE(p->fim, fim);
    }

    // Names taken as written: other spellings, numbers out of range or
    // written otherwise, and an unknown day give nothing.
    void recusados_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QDate>("hoje");
        const QDate dia(2024, 3, 1);
        QTest::newRow("last-0-days") << QStringLiteral("last-0-days") << dia;
        QTest::newRow("last-3661-days") << QStringLiteral("last-3661-days") << dia;
        QTest::newRow("last-10000-days") << QStringLiteral("last-10000-days") << dia;
        QTest::newRow("leading zero") << QStringLiteral("last-07-days") << dia;
        QTest::newRow("negative") << QStringLiteral("last--1-days") << dia;
        QTest::newRow("singular") << QStringLiteral("last-1-day") << dia;
        QTest::newRow("no number") << QStringLiteral("last-N-days") << dia;
        QTest::newRow("upper case") << QStringLiteral("Yesterday") << dia;
        QTest::newRow("blank around") << QStringLiteral(" yesterday") << dia;
        QTest::newRow("unknown") << QStringLiteral("previous-year") << dia;
        QTest::newRow("empty") << QString() << dia;
        QTest::newRow("no day") << QStringLiteral("yesterday") << QDate();
    }
    void recusados()
    {
        QFETCH(QString, nome);
        QFETCH(QDate, hoje);
        QVERIFY(!PeriodoRelativo::calcular(nome, hoje).has_value());
    }

    // Every day of two years, leap day included: each period's shape.
    void formaDosPeriodos()
    {
        for (QDate hoje(2023, 12, 1); hoje <= QDate(2025, 12, 31); hoje = hoje.addDays(1)) {
            const QByteArray dia = hoje.toString(Qt::ISODate).toLatin1();
            const auto ontem = PeriodoRelativo::calcular(QStringLiteral("yesterday"), hoje);
            const auto umDia = PeriodoRelativo::calcular(QStringLiteral("last-1-days"), hoje);
            QVERIFY2(ontem && umDia && ontem->inicio == umDia->inicio && ontem->fim == umDia->fim, dia);
            QVERIFY2(ontem->fim == hoje.addDays(-1), dia);

            const auto semana = PeriodoRelativo::calcular(QStringLiteral("previous-week"), hoje);
            QVERIFY2(semana && semana->inicio.dayOfWeek() == 1 && semana->fim == semana->inicio.addDays(6), dia);
            QVERIFY2(semana->fim < hoje && semana->fim.daysTo(hoje) <= 7, dia);

            const auto mes = PeriodoRelativo::calcular(QStringLiteral("previous-month"), hoje);
            QVERIFY2(mes && mes->inicio.day() == 1 && mes->fim.addDays(1).day() == 1, dia);
            QVERIFY2(mes->inicio.month() == mes->fim.month() && mes->fim.addDays(1).month() == hoje.month(), dia);

            const auto noMes = PeriodoRelativo::calcular(QStringLiteral("month-to-date"), hoje);
            QVERIFY2(noMes && noMes->inicio == QDate(hoje.year(), hoje.month(), 1) && noMes->fim == hoje, dia);

            const auto trinta = PeriodoRelativo::calcular(QStringLiteral("last-30-days"), hoje);
            QVERIFY2(trinta && trinta->fim == hoje.addDays(-1) && trinta->inicio.daysTo(trinta->fim) == 29, dia);
        }
    }
};

QTEST_GUILESS_MAIN(TestPeriodoRelativo)
#include "test_periodo_relativo.moc"
