#include "BackgroundRead.h"

#include "Connection.h"
#include "DbError.h"
#include "Query.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

namespace db {

namespace {

// Rows read at a time once every row is wanted (Ctrl+End): few round trips.
constexpr int RowsPerBatchToTheEnd = 5000;

QMutex g_workersMutex;
std::set<QThread *> g_workers;

WaitForServer g_wait;
int g_waits = 0; // waits under way, on the interface thread

} // namespace

// What the interface thread and the read's thread share, under its mutex:
// what was read and what is asked.
struct BackgroundRead::Shared
{
    QMutex mutex;
    QWaitCondition wake;
    BackgroundRead *owner = nullptr; // null once it went
    bool cancelled = false;
    bool stopped = false;
    qint64 asked = 0; // rows asked for; -1 every row
    qint64 read = 0;
    bool described = false;
    QList<ResultColumn> columns;
    std::deque<QVector<QVariant>> rows; // read, not taken yet
    bool end = false;
    std::exception_ptr failure;
    bool connected = false;
    // The session's cancel request, once it is connected; safe from any thread.
    std::function<bool()> cancelOnServer;

    // Tells the interface thread, between its events.
    void notify()
    {
        if (BackgroundRead *o = owner)
            QMetaObject::invokeMethod(o, [o] { emit o->arrived(); }, Qt::QueuedConnection);
    }
};

// The read's thread: it owns the session and the statement, and deletes
// itself once it has ended.
class BackgroundRead::Worker : public QThread
{
public:
    Worker(std::unique_ptr<Connection> session, const Request &request, std::shared_ptr<Shared> shared)
        : m_session(std::move(session)), m_request(request), m_shared(std::move(shared))
    {
        setObjectName(QStringLiteral("BackgroundRead ") + request.name);
        // Its statements belong to the read's thread: it connects there.
        m_session->moveToThread(this);
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    }
    ~Worker() override
    {
        const QMutexLocker lock(&g_workersMutex);
        g_workers.erase(this);
    }

protected:
    void run() override
    {
        Shared &s = *m_shared;
        try {
            read();
        } catch (...) {
            const QMutexLocker lock(&s.mutex);
            s.failure = std::current_exception();
        }
        {
            const QMutexLocker lock(&s.mutex);
            s.cancelOnServer = {};
            s.end = true;
            s.notify();
        }
        m_session.reset();
    }

private:
    void read()
    {
        Shared &s = *m_shared;
        m_session->open();
        {
            const QMutexLocker lock(&s.mutex);
            // A statement under way is cancelled on the server (where the
            // driver can): the read ends at once instead of when it does.
            s.cancelOnServer = m_session->cancelRequest();
            s.connected = true;
            if (s.cancelled)
                throw Abort();
        }
        // Unnamed: the dataset whose rows these are names the statement in
        // the context of an error, as it rethrows it.
        Query q(m_session.get());
        q.setSql(m_request.sql);
        q.setParameters(m_request.params);
        if (!m_request.table.isEmpty())
            q.setUpdateTableName(m_request.table);
        q.setFetchRows(m_request.batchRows);
        q.setRowSink([this](const QVector<QVariant> &values) { keep(values); });
        q.open();
        {
            const QMutexLocker lock(&s.mutex);
            for (int i = 0; i < q.fieldCount(); ++i) {
                const Field &f = q.field(i);
                s.columns.append(ResultColumn{f.fieldName(), f.dataType(), f.origin()});
            }
            s.described = true;
            s.notify();
        }
        while (q.canFetchMore()) {
            {
                QMutexLocker lock(&s.mutex);
                // One batch ahead of what was asked for, so that the next
                // one is there when the list asks.
                while (!s.cancelled && (s.stopped || (s.asked >= 0 && s.read >= s.asked + m_request.batchRows)))
                    s.wake.wait(&s.mutex);
                if (s.cancelled)
                    throw Abort();
                q.setFetchRows(s.asked < 0 ? std::max(m_request.batchRows, RowsPerBatchToTheEnd) : m_request.batchRows);
            }
            q.fetchMore();
            const QMutexLocker lock(&s.mutex);
            s.notify();
        }
    }

    // A row read: handed over, once fewer than two large batches wait to be taken.
    void keep(const QVector<QVariant> &values)
    {
        Shared &s = *m_shared;
        QMutexLocker lock(&s.mutex);
        const size_t most = size_t(2 * std::max(m_request.batchRows, RowsPerBatchToTheEnd));
        while (!s.cancelled && s.rows.size() >= most) {
            s.notify();
            s.wake.wait(&s.mutex);
        }
        if (s.cancelled)
            throw Abort();
        s.rows.push_back(values);
        ++s.read;
    }

    std::unique_ptr<Connection> m_session;
    const Request m_request;
    std::shared_ptr<Shared> m_shared;
};

BackgroundRead::BackgroundRead(std::unique_ptr<Connection> session, const Request &request, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_shared->asked = request.batchRows;
    m_unstarted = new Worker(std::move(session), request, m_shared);
}

BackgroundRead::~BackgroundRead()
{
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;
    }
    cancel();
    delete m_unstarted;
}

void BackgroundRead::start()
{
    if (Worker *w = std::exchange(m_unstarted, nullptr)) {
        {
            const QMutexLocker lock(&g_workersMutex);
            g_workers.insert(w);
        }
        w->start();
    }
}

void BackgroundRead::want(int rows)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->stopped = false;
    if (rows < 0)
        m_shared->asked = -1;
    else if (m_shared->asked >= 0)
        m_shared->asked += rows;
    m_shared->wake.wakeAll();
}

void BackgroundRead::stop()
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->stopped = true;
}

void BackgroundRead::cancel()
{
    std::function<bool()> onServer;
    {
        const QMutexLocker lock(&m_shared->mutex);
        if (m_shared->cancelled)
            return;
        m_shared->cancelled = true;
        m_shared->wake.wakeAll();
        onServer = m_shared->cancelOnServer;
    }
    if (onServer)
        onServer();
}

bool BackgroundRead::connected() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->connected;
}

bool BackgroundRead::described() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->described;
}

QList<ResultColumn> BackgroundRead::columns() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->columns;
}

std::vector<QVector<QVariant>> BackgroundRead::takeRows(qint64 most)
{
    const QMutexLocker lock(&m_shared->mutex);
    std::vector<QVector<QVariant>> taken;
    auto &rows = m_shared->rows;
    const size_t n = most < 0 ? rows.size() : std::min(rows.size(), size_t(most));
    taken.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        taken.push_back(std::move(rows.front()));
        rows.pop_front();
    }
    m_shared->wake.wakeAll();
    return taken;
}

bool BackgroundRead::hasRows() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return !m_shared->rows.empty();
}

bool BackgroundRead::atEnd() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->end;
}

bool BackgroundRead::waiting() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return !m_shared->end && (m_shared->asked < 0 || m_shared->read < m_shared->asked);
}

std::exception_ptr BackgroundRead::failure() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->failure;
}

void BackgroundRead::waitForAll()
{
    std::set<QThread *> workers;
    {
        const QMutexLocker lock(&g_workersMutex);
        workers = g_workers;
    }
    for (QThread *w : workers)
        w->wait();
    // Their deferred deletion would run the module's code after it is gone.
    for (QThread *w : workers)
        delete w;
}

bool isWaitingForServer()
{
    return g_waits > 0;
}

void setWaitForServer(WaitForServer wait)
{
    g_wait = std::move(wait);
}

bool waitForServer(BackgroundRead &read, const std::function<bool()> &done)
{
    ++g_waits;
    const auto over = qScopeGuard([] { --g_waits; });
    if (g_wait)
        return g_wait(read, done);
    QEventLoop loop;
    QObject::connect(&read, &BackgroundRead::arrived, &loop, &QEventLoop::quit);
    while (!done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return true;
}

} // namespace db
