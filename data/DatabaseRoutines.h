#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db { class Query; }

// One-row questions to the database shared by the screens and the export.
// Each creates its own statement on Global_Library->DBXConnection and
// releases it before returning, also on error.

// The column's value of the first row whose key column equals `chave`, as
// text (empty text for a null column); a null QVariant when no row matches.
// `condicao` is an SQL fragment written by the calling code, never user text.
QVariant BuscaValor(const QString &tabela, const QString &campo, const QString &campoChave,
                    const QString &condicao, const QVariant &chave);

// Next value of a sequence; any failure becomes "Sequence <name> não existe!".
double ProximoSequencial(const QString &sequencia);

// The server's current date and time (whole seconds).
QDateTime DataHoraServidor();

// Whether the dataset's current row carries an unsaved change.
bool RegistroAlterado(db::Query *dataset);

// The entity's active flag; 0 when no entity has that id or its flag is null.
int EntidadeAtiva(double id_entidade);
