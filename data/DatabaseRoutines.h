#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Connection;
class Query;
} // namespace db

// One-row questions to the database shared by the screens and the export.
// Each runs on the connection its caller gives (the module's session, or
// any other) with a statement of its own, released before it returns, also
// on error.

// The column's value of the first row whose key column equals `chave`, as
// text (empty text for a null column); a null QVariant when no row matches.
// `condicao` is an SQL fragment written by the calling code, never user text.
QVariant BuscaValor(db::Connection &conexao, const QString &tabela, const QString &campo, const QString &campoChave,
                    const QString &condicao, const QVariant &chave);

// Next value of a sequence. Any failure becomes "Sequence <name> não
// existe!", except a session the server ended, which goes on as it is.
double ProximoSequencial(db::Connection &conexao, const QString &sequencia);

// The server's current date and time (whole seconds).
QDateTime DataHoraServidor(db::Connection &conexao);

// Whether the dataset's current row carries an unsaved change.
bool RegistroAlterado(db::Query *dataset);

// The entity's active flag; 0 when no entity has that id or its flag is null.
int EntidadeAtiva(db::Connection &conexao, double id_entidade);
