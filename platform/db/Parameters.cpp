#include "Parameters.h"

namespace db {

PositionalSql toPositional(const QString &sql, bool numbered)
{
    PositionalSql out;
    const int n = sql.size();
    out.text.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = i++;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const int start = i;
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int start = i;
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out.text += QStringView(sql).mid(start, i - start);
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && (sql.at(i + 1) == QLatin1Char(':') || sql.at(i + 1) == QLatin1Char('='))) {
                out.text += sql.mid(i, 2);
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')
                             || sql.at(j) == QLatin1Char('$') || sql.at(j) == QLatin1Char('#')))
                ++j;
            if (j == i + 1) {
                out.text += c;
                ++i;
                continue;
            }
            out.names << sql.mid(i + 1, j - i - 1);
            if (numbered)
                out.text += QStringLiteral("$%1").arg(out.names.size());
            else
                out.text += QLatin1Char('?');
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

const Parameters::Param *Parameters::find(const QString &name) const
{
    for (const Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void Parameters::set(const QString &name, const QVariant &value, ParamType type)
{
    for (Param &p : m_params) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            p.value = value;
            p.type = type;
            return;
        }
    }
    m_params.push_back({name, value, type});
}

QVariant Parameters::value(const QString &name) const
{
    const Param *p = find(name);
    return p ? p->value : QVariant();
}

QVariantList Parameters::bound(const QStringList &names, Dialect dialect) const
{
    QVariantList values;
    for (const QString &name : names) {
        const Param *p = find(name);
        values << (p ? bindParameter(p->value, p->type, dialect) : bindParameter(QVariant(), ParamType::Any, dialect));
    }
    return values;
}

} // namespace db
