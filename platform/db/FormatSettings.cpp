#include "FormatSettings.h"

#include <QLocale>

#include <cmath>

namespace db {

FormatSettings &FormatSettings::current()
{
    static FormatSettings settings = fromSystemLocale();
    return settings;
}

FormatSettings FormatSettings::fromSystemLocale()
{
    FormatSettings s;
    const QLocale loc = QLocale::system();
    const QString dp = loc.decimalPoint();
    if (dp.size() == 1)
        s.decimalSeparator = dp.at(0);
    // The date separator is the first non-letter of the locale's short format.
    const QString fmt = loc.dateFormat(QLocale::ShortFormat);
    for (QChar c : fmt) {
        if (!c.isLetter() && !c.isSpace()) {
            s.dateSeparator = c;
            break;
        }
    }
    const QString tfmt = loc.timeFormat(QLocale::ShortFormat);
    for (QChar c : tfmt) {
        if (!c.isLetter() && !c.isSpace()) {
            s.timeSeparator = c;
            break;
        }
    }
    return s;
}

QString FormatSettings::formatPattern(const QString &pattern, const QDateTime &dt) const
{
    // Delphi patterns: "mm" right after an hour means minutes; "nn" always does.
    QString out;
    const QDate d = dt.date();
    const QTime t = dt.time();
    bool lastWasHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i).toLower();
        int run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (c == QLatin1Char('d')) {
            out += run >= 2 ? two(d.day()) : QString::number(d.day());
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            const int v = lastWasHour ? t.minute() : d.month();
            out += run >= 2 ? two(v) : QString::number(v);
            lastWasHour = false;
        } else if (c == QLatin1Char('n')) {
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (c == QLatin1Char('y')) {
            out += run >= 4 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                            : two(d.year() % 100);
            lastWasHour = false;
        } else if (c == QLatin1Char('h')) {
            out += run >= 2 ? two(t.hour()) : QString::number(t.hour());
            lastWasHour = true;
        } else if (c == QLatin1Char('s')) {
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (c == QLatin1Char('/')) {
            out += QString(dateSeparator).repeated(run);
        } else if (c == QLatin1Char(':')) {
            out += QString(timeSeparator).repeated(run);
        } else {
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString FormatSettings::formatDate(const QDate &d) const
{
    return formatPattern(shortDateFormat, QDateTime(d, QTime(0, 0)));
}

QString FormatSettings::formatTime(const QTime &t) const
{
    return formatPattern(QStringLiteral("hh:nn:ss"), QDateTime(QDate(2000, 1, 1), t));
}

QString FormatSettings::formatDateTime(const QDateTime &dt) const
{
    if (dt.time() == QTime(0, 0))
        return formatDate(dt.date());
    return formatDate(dt.date()) + QLatin1Char(' ') + formatTime(dt.time());
}

QString FormatSettings::formatDecimalText(const QString &canonical) const
{
    QString s = canonicalDecimal(canonical);
    if (s.isEmpty())
        return canonical;
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

// "1.5e+17" as the ERP writes it: "1.5E17", "1.5E-7".
static QString exponentForm(const QString &g)
{
    const int e = g.indexOf(QLatin1Char('e'));
    QString mantissa = g.left(e);
    QString exp = g.mid(e + 1);
    QString sign;
    if (exp.startsWith(QLatin1Char('+')) || exp.startsWith(QLatin1Char('-'))) {
        if (exp.at(0) == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exp.remove(0, 1);
    }
    while (exp.size() > 1 && exp.at(0) == QLatin1Char('0'))
        exp.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exp;
}

QString FormatSettings::formatFloat(double v) const
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits, plain notation where it fits, as the ERP's
    // float-to-text conversion writes them.
    // The ERP's general format: fifteen significant digits, in plain
    // notation for decimal exponents from -5 up to 14, else with an exponent.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        const int exp = s.mid(s.indexOf(QLatin1Char('e')) + 1).toInt();
        if (exp >= -5 && exp < 15)
            s = canonicalDecimal(QString::number(v, 'f', 14 - exp));
        else
            s = exponentForm(s);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

std::optional<double> FormatSettings::parseFloat(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString norm;
    norm.reserve(t.size());
    int i = 0;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        norm += t.at(0);
        ++i;
    }
    int digits = 0;
    bool seenSep = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            norm += c;
            ++digits;
        } else if (c == decimalSeparator && !seenSep) {
            norm += QLatin1Char('.');
            seenSep = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size()) {
        // Only an exponent may follow.
        if (t.at(i) != QLatin1Char('e') && t.at(i) != QLatin1Char('E'))
            return std::nullopt;
        norm += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            norm += t.at(i++);
        int expDigits = 0;
        for (; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            norm += c;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    bool ok = false;
    const double v = norm.toDouble(&ok);
    if (!ok || std::isinf(v) || std::isnan(v))
        return std::nullopt;
    return v;
}

std::optional<QDate> FormatSettings::parseDate(const QString &text) const
{
    // Order of day, month and year as the short format gives them.
    QString order;
    for (QChar c : shortDateFormat.toLower()) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y'))
            && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    const QStringList parts = text.trimmed().split(dateSeparator);
    if (parts.size() != 3)
        return std::nullopt;
    int d = 0, m = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
        const QString p = parts.at(k).trimmed();
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        const int v = p.toInt();
        switch (order.at(k).toLatin1()) {
        case 'd': d = v; break;
        case 'm': m = v; break;
        default:
            y = v;
            if (p.size() <= 2)
                y += y < 50 ? 2000 : 1900;
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString canonicalDecimal(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    for (QChar c : intPart)
        if (!c.isDigit())
            return {};
    for (QChar c : frac)
        if (!c.isDigit())
            return {};
    if (intPart.isEmpty() && frac.isEmpty())
        return {};
    while (intPart.size() > 1 && intPart.at(0) == QLatin1Char('0'))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (neg && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace db
