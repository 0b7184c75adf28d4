#pragma once

#include "Binding.h"
#include "Dialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace db {

// A statement's text with its :name parameters turned into positional '?'
// markers ($1, $2... with `numbered`, as PostgreSQL's own protocol names
// them), skipping quoted text, quoted identifiers, comments, "::" casts and
// ":=" assignments, and the names in the order the markers use them.
struct PositionalSql
{
    QString text;
    QStringList names;
};
PositionalSql toPositional(const QString &sql, bool numbered = false);

// The named parameters of a statement, matched without regard to case.
class Parameters
{
public:
    void set(const QString &name, const QVariant &value, ParamType type = ParamType::Any);
    QVariant value(const QString &name) const;
    void clear() { m_params.clear(); }

    // One bound value per marker, in the order the statement uses the names;
    // a name never set binds a null.
    QVariantList bound(const QStringList &names, Dialect dialect) const;

private:
    struct Param
    {
        QString name;
        QVariant value;
        ParamType type;
    };
    const Param *find(const QString &name) const;

    std::vector<Param> m_params;
};

} // namespace db
