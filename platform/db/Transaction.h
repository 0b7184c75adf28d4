#pragma once

namespace db {

class Connection;

// An explicit transaction on the connection for the life of the object.
// commit() ends it; otherwise the destructor rolls it back and never throws,
// so that whatever leaves the scope (an error, a refusal) leaves nothing of
// it on the server. A transaction already active on the connection is taken
// over: the ERP's record form commits or rolls back whatever is active.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Throws DbError when the server refuses the commit; the transaction is
    // over either way.
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace db
