#include "SettingsText.h"

SettingsText SettingsText::parse(const QString &text)
{
    SettingsText s;
    QString line;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            s.m_lines << line;
            line.clear();
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            s.m_lines << line;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        s.m_lines << line;
    return s;
}

QString SettingsText::fromHost(const char *text)
{
    if (!text)
        return {};
    return QString::fromLocal8Bit(text);
}

QString SettingsText::value(const QString &key) const
{
    for (const QString &line : m_lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}
