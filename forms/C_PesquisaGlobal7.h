#pragma once

#include "forms/C_PesquisaGlobalXE.h"

// The search dialog under its other name: the same layout, controls and
// behaviour, with its own style type. No screen of the module opens it.
class TF_PesquisaGlobal7 : public PesquisaGlobalForm
{
    Q_OBJECT
public:
    enum pgStyle { pgSingle, pgWordSearch };

    explicit TF_PesquisaGlobal7(db::Connection &connection, QWidget *owner = nullptr)
        : PesquisaGlobalForm(connection, owner)
    {
        setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    }
    QString className() const override { return QStringLiteral("TF_PesquisaGlobal7"); }

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = QString(), const db::NamedValues &Parameters = {})
    {
        return openSearch(SQL, ResultField, DefaultField, DefaultOperator, Style == pgWordSearch, OrderField,
                          Parameters);
    }
};

extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
