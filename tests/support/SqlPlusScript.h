#pragma once

#include <QString>
#include <QStringList>

// The statements of an SQL*Plus script at its top level, without its "--"
// comments: a PL/SQL block (DECLARE or BEGIN up to a line holding only "/")
// counts as one and keeps its lines; an SQL*Plus command (WHENEVER, SET,
// EXIT) is one line; any other statement runs up to its ";", which it keeps.
QStringList sqlPlusStatements(const QString &path);
