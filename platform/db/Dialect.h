#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The SQL dialect a connection speaks. Oracle is production; PostgreSQL runs
// the test ERP and the demo.
enum class Dialect { Oracle, PostgreSQL };

// One statement in both dialects, kept side by side so that a reviewer can
// compare them line by line. Lines are separated by '\n'; each line becomes
// one entry of a query's SQL list.
struct Statement
{
    const char *oracle;
    const char *postgresql;

    QString text(Dialect d) const
    {
        return QString::fromUtf8(d == Dialect::Oracle ? oracle : postgresql);
    }
    QStringList lines(Dialect d) const { return text(d).split(QLatin1Char('\n')); }
};

} // namespace db
