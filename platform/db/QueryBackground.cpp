#include "Query.h"

#include "Connection.h"
#include "DbError.h"

#include <QTimer>

#include <algorithm>

namespace db {

namespace {

// Rows read at a time once every row is wanted (Ctrl+End): few round trips.
constexpr int RowsPerBatchToTheEnd = 5000;

bool isAbort(const std::exception_ptr &failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const Abort &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool Query::openInBackground()
{
    if (!m_readInBackground || m_fetchRows <= 0 || m_unidirectional || m_rowSink)
        return false;
    Connection &connection = requireConnection();
    // Inside a transaction the dataset reads what the transaction sees.
    if (connection.inTransaction())
        return false;
    std::unique_ptr<Connection> session = connection.newSession();
    if (!session)
        return false;
    BackgroundRead::Request request;
    request.sql = m_sql;
    request.params = m_params;
    request.table = m_writer.namedTable();
    request.name = objectName();
    request.batchRows = m_fetchRows;
    auto read = std::make_unique<BackgroundRead>(std::move(session), request);
    read->start();
    if (!waitForServer(*read, [&] { return read->described() || read->atEnd(); }))
        throw Abort(); // the user gave up waiting: the read is cancelled as it goes
    if (!read->described()) {
        const std::exception_ptr failure = read->failure();
        // No second session (a limit of sessions per user, the server gone):
        // the dataset reads on its own connection, whose failure, if any,
        // is then the one the user is told.
        if (failure && !read->connected() && !isAbort(failure))
            return false;
        if (failure)
            std::rethrow_exception(failure);
        throw Abort();
    }
    createFields(read->columns());
    m_background = std::move(read);
    connect(m_background.get(), &BackgroundRead::arrived, this, &Query::backgroundArrived);
    m_askedRows = m_fetchRows;
    for (const QVector<QVariant> &row : m_background->takeRows(m_askedRows))
        m_rows.appendRead(row);
    // A short first batch was the whole result: its thread has ended or is ending.
    if (m_background->atEnd() && !m_background->hasRows() && !m_background->failure())
        m_background.reset();
    return true;
}

int Query::takeArrived()
{
    const qint64 room = m_askedRows < 0 ? -1 : m_askedRows - recordCount();
    if (!m_background || room == 0)
        return 0;
    const std::vector<QVector<QVariant>> rows = m_background->takeRows(room);
    if (rows.empty())
        return 0;
    const int first = recordCount();
    for (const QVector<QVariant> &row : rows)
        m_rows.appendRead(row);
    if (m_eof && m_current >= 0)
        m_eof = false;
    emit rowsArrived(first, int(rows.size()));
    return int(rows.size());
}

void Query::backgroundArrived()
{
    if (!m_background || !isActive())
        return;
    takeArrived();
    backgroundEnded();
}

void Query::backgroundEnded()
{
    if (!m_background || !m_background->atEnd() || m_background->hasRows())
        return;
    const std::exception_ptr failure = m_background->failure();
    // It may be the sender of the signal being handled: it goes once that is over.
    m_background.release()->deleteLater();
    m_fetchingAll = false;
    m_readFailure = isAbort(failure) ? nullptr : failure;
    emit readEnded();
}

void Query::waitForRows()
{
    if (!m_background || !isActive())
        return;
    BackgroundRead *read = m_background.get();
    const int before = recordCount();
    waitForServer(*read, [&] { return m_background.get() != read || !isActive() || recordCount() > before; });
}

bool Query::fetchAll()
{
    if (!isActive() || !canFetchMore())
        return true;
    if (!m_background) {
        const int first = recordCount();
        const int batch = m_fetchRows;
        m_fetchRows = std::max(batch, RowsPerBatchToTheEnd);
        int read = 0;
        try {
            while (canFetchMore()) {
                const int n = fetchHere();
                if (n <= 0)
                    break;
                read += n;
            }
        } catch (...) {
            m_fetchRows = batch;
            if (read > 0)
                emit rowsArrived(first, read);
            throw;
        }
        m_fetchRows = batch;
        if (read > 0)
            emit rowsArrived(first, read);
        return true;
    }
    fetchAllLater();
    BackgroundRead *read = m_background.get();
    if (read == nullptr)
        return true;
    if (!waitForServer(*read, [&] { return m_background.get() != read || !isActive(); })) {
        stopFetching();
        return false;
    }
    return !m_readFailure;
}

void Query::fetchAllLater()
{
    if (!isActive() || !canFetchMore())
        return;
    m_fetchingAll = true;
    if (m_background) {
        m_askedRows = -1;
        m_background->want(-1);
        takeArrived();
        backgroundEnded();
        return;
    }
    QTimer::singleShot(0, this, [this] { fetchLaterHere(); });
}

void Query::fetchLaterHere()
{
    if (!m_fetchingAll || !isActive())
        return;
    const int first = recordCount();
    const int batch = m_fetchRows;
    m_fetchRows = std::max(batch, RowsPerBatchToTheEnd);
    int read = 0;
    try {
        read = fetchHere();
    } catch (...) {
        m_fetchRows = batch;
        m_fetchingAll = false;
        m_readFailure = std::current_exception();
        emit readEnded();
        return;
    }
    m_fetchRows = batch;
    if (read > 0)
        emit rowsArrived(first, read);
    if (canFetchMore() && read > 0) {
        QTimer::singleShot(0, this, [this] { fetchLaterHere(); });
        return;
    }
    m_fetchingAll = false;
    emit readEnded();
}

void Query::stopFetching()
{
    m_fetchingAll = false;
    if (!m_background)
        return;
    m_askedRows = recordCount();
    m_background->stop();
}

} // namespace db
