#pragma once

#include <QString>
#include <QStringList>

// The host's settings text: NAME=value lines. A key matches a line when the
// text before the line's first "=" equals it without regard to letter case
// and without trimming blanks; the first matching line wins; a key that
// matches no line reads as empty text.
class SettingsText
{
public:
    // Lines end at CR LF, at a lone CR and at a lone LF.
    static SettingsText parse(const QString &text);
    // The host hands the text as 8-bit characters of the system's code page;
    // a null pointer is empty text.
    static QString fromHost(const char *text);

    QString value(const QString &key) const;
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};
