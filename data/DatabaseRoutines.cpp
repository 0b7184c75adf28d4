#include "DatabaseRoutines.h"

#include "ServerStatements.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/Query.h"
#include "db/ValueText.h"

QVariant BuscaValor(db::Connection &conexao, const QString &tabela, const QString &campo, const QString &campoChave,
                    const QString &condicao, const QVariant &chave)
{
    // The names are spliced as the caller wrote them (unquoted, so that the
    // server folds their case): only identifiers are acceptable.
    for (const QString &name : {tabela, campo, campoChave})
        if (!db::isPlainIdentifier(name))
            throw db::DbError(QStringLiteral("BuscaValor: \"%1\" não é um nome de tabela ou coluna.")
                                  .arg(name.left(40)));
    db::Query q(&conexao);
    q.setObjectName(QStringLiteral("BuscaValor %1.%2").arg(tabela, campo));
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela
                    + QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    if (!condicao.isEmpty())
        sql << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    q.setSql(sql);
    q.setParam(QStringLiteral("1"), chave);
    q.open();
    if (q.isEmpty())
        return QVariant();
    // Text form of the first column; a null column is empty text, not null.
    QString text = q.field(0).asString();
    if (text.isNull())
        text = QLatin1String("");
    return QVariant(text);
}

double ProximoSequencial(db::Connection &conexao, const QString &sequencia)
{
    const QString name = sequencia.trimmed();
    try {
        db::Query q(&conexao);
        const db::Dialect d = q.dialect();
        if (d == db::Dialect::Oracle) {
            // Spliced into the statement: only an identifier is acceptable.
            if (!db::isPlainIdentifier(name))
                throw db::DbError(QString());
            q.setSql(QStringList{ServerStatements::NextVal.text(d).arg(name)});
        } else {
            q.setSql(ServerStatements::NextVal);
            q.setParam(QStringLiteral("sequence_name"), name, db::ParamType::Text);
        }
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const db::SessionLost &) {
        // A session the server ended is no missing sequence: the caller and
        // the error box must learn that the next action connects again.
        throw;
    } catch (const std::exception &e) {
        // The ERP's text for the user; the real cause stays in the context,
        // for the notification log.
        db::DbError error(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
        error.addContext(QStringLiteral("ProximoSequencial: %1").arg(db::errorDetails(e)));
        throw error;
    }
}

QDateTime DataHoraServidor(db::Connection &conexao)
{
    db::Query q(&conexao);
    q.setObjectName(QStringLiteral("DataHoraServidor"));
    q.setSql(ServerStatements::ServerClock);
    q.open();
    const QDateTime value = q.fieldByName(QStringLiteral("Data")).asDateTime();
    q.close();
    return value;
}

bool RegistroAlterado(db::Query *dataset)
{
    if (!dataset || !dataset->isActive() || dataset->isEmpty())
        return false;
    const db::Query::State state = dataset->state();
    for (int i = 0; i < dataset->fieldCount(); ++i) {
        const db::Field &f = dataset->field(i);
        if (f.isBlob()) {
            if (f.modified())
                return true;
            continue;
        }
        if (state == db::Query::State::Edit) {
            if (db::formatValue(f.value(), f.dataType()) != db::formatValue(f.oldValue(), f.dataType()))
                return true;
        } else if (state == db::Query::State::Insert) {
            if (!f.isNull())
                return true;
        }
    }
    return false;
}

int EntidadeAtiva(db::Connection &conexao, double id_entidade)
{
    db::Query q(&conexao);
    q.setObjectName(QStringLiteral("EntidadeAtiva"));
    q.setSql(ServerStatements::EntidadeAtiva);
    q.setParam(QStringLiteral("id_entidade"), id_entidade, db::ParamType::Float);
    q.open();
    if (q.isEmpty())
        return 0;
    return int(q.fieldByName(QStringLiteral("ativa")).asInteger());
}
