#include "Transaction.h"

#include "Connection.h"

namespace db {

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    if (!m_connection.inTransaction())
        m_connection.startTransaction();
}

Transaction::~Transaction()
{
    if (m_done || !m_connection.inTransaction())
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // A lost session cannot roll back either; the error that left the
        // scope is the one to report.
    }
}

void Transaction::commit()
{
    m_done = true;
    if (m_connection.inTransaction())
        m_connection.commit();
}

} // namespace db
