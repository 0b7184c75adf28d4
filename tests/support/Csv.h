#pragma once

// The run report's CSV as a monitoring tool reads it.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// Records of CSV text whose records end with CR LF; fields quoted with
// doubled quotes inside may hold commas, CR and LF. Empty on malformed text
// (a bare LF or CR outside quotes, an unended quote, no CR LF at the end).
inline QList<QStringList> lerCsv(const QString &texto)
{
    QList<QStringList> registros;
    QStringList campos;
    QString campo;
    bool citado = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (citado) {
            if (c == u'"' && i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                campo += c;
                ++i;
            } else if (c == u'"') {
                citado = false;
            } else {
                campo += c;
            }
        } else if (c == u'"' && campo.isEmpty()) {
            citado = true;
        } else if (c == u',') {
            campos << std::exchange(campo, QString());
        } else if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n') {
            campos << std::exchange(campo, QString());
            registros << std::exchange(campos, QStringList());
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"') {
            return {};
        } else {
            campo += c;
        }
    }
    if (citado || !campo.isEmpty() || !campos.isEmpty())
        return {};
    return registros;
}

