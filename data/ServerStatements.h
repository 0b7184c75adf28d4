#pragma once

#include "db/Dialect.h"

#include <QString>
#include <QStringList>

// Statements of the session and the database routines, Oracle first and its
// PostgreSQL twin beside it. The PostgreSQL side calls the test ERP's
// emulation of the Oracle objects (no packages: pkg_quarv_<name>).
namespace ServerStatements {

// Oracle cannot bind a role password: the checked password follows this
// prefix (setRoleOracle). PostgreSQL gets it as a parameter sent apart from
// the text (db::execParams), so that a failing call is logged without it.
inline constexpr db::Statement SetRole{
    "SET ROLE QUARV_USER IDENTIFIED BY ",
    "select quarv.set_role('QUARV_USER', $1)"};

// Oracle's SET ROLE text for a checked password (letters, digits, "_", "$",
// "#"). Oracle reads the password as an identifier: unquoted it must begin
// with a letter (ORA-00988 otherwise), so a password that does not is
// written in double quotes, which the accepted characters never contain.
inline QString setRoleOracle(const QString &password)
{
    const QChar first = password.isEmpty() ? QChar() : password.at(0);
    const bool letter = (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        || (first >= QLatin1Char('a') && first <= QLatin1Char('z'));
    const QString prefix = QString::fromLatin1(SetRole.oracle);
    return letter ? prefix + password : prefix + QLatin1Char('"') + password + QLatin1Char('"');
}

inline constexpr db::Statement SetNlsParameters{
    "BEGIN QUARV.SET_NLS_PARAMETERS; END;",
    "call quarv.set_nls_parameters()"};

inline constexpr db::Statement SetEmpresa{
    "BEGIN QUARV.PKG_QUARV.SET_EMPRESA(:empresa); END;",
    "select quarv.pkg_quarv_set_empresa(cast(:empresa as numeric))"};

// PostgreSQL only, after the three above.
//
// JIT: the planner's cost estimate of the export's larger statements passes
// jit_above_cost, and compiling them takes longer than running them (at
// 100 000 invoice items, 1.5 s of the sales statement's 2.9 s); none of the
// module's statements gains from it, at any size. Oracle compiles nothing of
// the kind.
//
// Timeouts (whole seconds from the deployment settings; 0: none): a lock
// held elsewhere or a statement that never ends fails with the server's
// message instead of hanging a scheduled run. PostgreSQL counts them in
// milliseconds, up to 2147483647.
inline QStringList postgresSessionSettings(int lockTimeoutSeconds, int statementTimeoutSeconds)
{
    const auto ms = [](int seconds) { return QString::number(qMin<qint64>(qint64(seconds) * 1000, 2147483647)); };
    return {QStringLiteral("set jit = off"), QStringLiteral("set lock_timeout = ") + ms(lockTimeoutSeconds),
            QStringLiteral("set statement_timeout = ") + ms(statementTimeoutSeconds)};
}

// The sequence name is written by the module's code, never by a user; on
// PostgreSQL it travels as a bound text.
inline constexpr db::Statement NextVal{
    "SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL",
    "select nextval(cast(:sequence_name as text)::regclass) SEQUENCIAL"};

inline constexpr db::Statement ServerClock{
    "SELECT SYSDATE \"Data\" FROM DUAL",
    "select quarv.sysdate() \"Data\""};

inline constexpr db::Statement EntidadeAtiva{
    " select ativa \n   from quarv_ven.entidade \n  where id_entidade = :id_entidade ",
    " select ativa \n   from quarv_ven.entidade \n  where id_entidade = :id_entidade "};

} // namespace ServerStatements
