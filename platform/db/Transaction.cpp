#include "Transaction.h"

#include "Connection.h"
#include "DbError.h"

namespace db {

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    if (m_connection.inTransaction()) {
        m_connection.joinTransaction();
    } else {
        m_connection.startTransaction();
        m_outermost = true;
    }
    m_serial = m_connection.transactionSerial();
}

Transaction::~Transaction()
{
    if (!stillActive())
        return;
    if (!m_outermost) {
        m_connection.leaveTransaction(m_done);
        return;
    }
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // A lost session cannot roll back either; the error that left the
        // scope is the one to report.
    }
}

bool Transaction::stillActive() const
{
    return m_connection.inTransaction() && m_connection.transactionSerial() == m_serial;
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_outermost) {
        // A transaction that ended under the guard (the connection closed)
        // kept nothing: that is no success to report.
        if (!stillActive())
            throw DbError(QStringLiteral("A transação terminou antes de ser confirmada."));
        // Throws with the transaction ended; refused because an inner guard
        // is still open, it is rolled back when this guard goes.
        m_connection.commit();
    }
    m_done = true;
}

} // namespace db
