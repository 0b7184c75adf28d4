#pragma once

#include <QtGlobal>

namespace db {

class Connection;

// An explicit transaction on the connection for the life of the object.
// commit() ends it; otherwise the destructor rolls it back and never throws,
// so that whatever leaves the scope (an error, a refusal) leaves nothing of
// it on the server.
//
// Guards nest. A guard created while a transaction is active joins it: its
// commit() commits nothing (the outermost guard does), and leaving its scope
// without commit() marks the whole transaction for rollback, so that the
// outermost commit() rolls back and throws instead of keeping half the work.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The outermost guard: throws DbError when the server refuses the commit
    // or an inner guard failed; the transaction is over either way. An inner
    // guard: its part succeeded.
    void commit();
    // This guard began the transaction (and its commit() ends it).
    bool outermost() const { return m_outermost; }

private:
    // The transaction this guard began or joined is still the active one.
    bool stillActive() const;

    Connection &m_connection;
    quint64 m_serial = 0;
    bool m_outermost = false;
    bool m_done = false;
};

} // namespace db
