#pragma once

#include <QDate>
#include <QString>

#include <optional>

// A period named relative to a day, for schedulers that cannot compute dates
// (neogrid-export --period NAME). The day is the database server's date, so
// every workstation that runs the same line gets the same period.
//
//   yesterday        the day before
//   previous-week    Monday to Sunday of the week before the day's week
//   previous-month   the whole month before the day's month
//   month-to-date    the first of the day's month up to the day itself
//   last-N-days      the N days that end the day before (N from 1 to 3660)
struct PeriodoRelativo
{
    QDate inicio;
    QDate fim;

    // The period NAME comes to on the day hoje; nothing for a name it does
    // not know (names are taken as written, in lower case).
    static std::optional<PeriodoRelativo> calcular(const QString &nome, const QDate &hoje);
    // The names, for help and error texts.
    static QString nomes();
};
