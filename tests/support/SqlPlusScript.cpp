#include "SqlPlusScript.h"

#include <QFile>
#include <QRegularExpression>

QStringList sqlPlusStatements(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));

    QStringList out;
    QString current;
    bool inBlock = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (inBlock) {
            if (line == QLatin1String("/")) {
                out << current;
                current.clear();
                inBlock = false;
            } else {
                current += line + QLatin1Char('\n');
            }
            continue;
        }
        if (current.isEmpty() && (line.startsWith(QLatin1String("DECLARE")) || line == QLatin1String("BEGIN"))) {
            inBlock = true;
            current = line + QLatin1Char('\n');
            continue;
        }
        // SQL*Plus commands take one line and no semicolon.
        if (current.isEmpty()
            && (line.startsWith(QLatin1String("WHENEVER ")) || line.startsWith(QLatin1String("SET "))
                || line == QLatin1String("EXIT"))) {
            out << line;
            continue;
        }
        current += line + QLatin1Char(' ');
        if (line.endsWith(QLatin1Char(';'))) {
            out << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}
