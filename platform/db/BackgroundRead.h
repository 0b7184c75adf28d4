#pragma once

#include "Catalog.h"
#include "Parameters.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;

// The rows of a dataset's statement read on a thread of its own, on a
// session of its own, so that the interface thread never waits on the
// server: neither while it computes the first rows nor while it sends the
// rest. The rows come in batches, as the dataset asks for them (or all of
// them), and the interface thread takes them between its events; arrived()
// tells it of each batch, of the end and of a failure. A read no longer
// wanted is cancelled on the server where the driver can (PostgreSQL's
// cancel request) and left to end on its own elsewhere; its thread closes
// its session and goes.
class BackgroundRead : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QStringList sql;
        Parameters params;
        QString table;     // the table the dataset writes, when it names one
        QString name;      // the dataset's, which names the read's thread
        int batchRows = 0; // rows per batch
    };

    // `session` is a new session of the module's account, not yet connected:
    // the read's thread connects it.
    BackgroundRead(std::unique_ptr<Connection> session, const Request &request, QObject *parent = nullptr);
    // Cancels the read; its thread ends on its own.
    ~BackgroundRead() override;

    // Runs the statement and reads the first batch.
    void start();
    // Asks for `rows` more rows beyond those asked for so far (at first,
    // one batch); -1 for every row left. The read keeps one batch more than
    // was asked for ready.
    void want(int rows);
    // Asks for no more rows than those on their way.
    void stop();
    // The read is no longer wanted.
    void cancel();

    // What has arrived, on the interface thread.
    bool described() const;
    QList<ResultColumn> columns() const;
    // At most `most` (-1: all) of the rows that came and were not taken,
    // in the statement's order.
    std::vector<QVector<QVariant>> takeRows(qint64 most = -1);
    // Rows that came and were not taken yet.
    bool hasRows() const;
    // Every row of the statement has come (taken or not), or it failed.
    bool atEnd() const;
    // Rows asked for that have not come yet.
    bool waiting() const;
    // Why the read failed; null while it has not.
    std::exception_ptr failure() const;
    // Its session connected (a read that failed before could not have one).
    bool connected() const;

    // Waits until every read's thread has ended (the module is being
    // unloaded: none may run its code afterwards).
    static void waitForAll();

signals:
    // The columns, a batch, the end or a failure came (queued: on the
    // interface thread, between its events).
    void arrived();

private:
    struct Shared;
    class Worker;
    std::shared_ptr<Shared> m_shared; // with the read's thread, which ends on its own
    Worker *m_unstarted;              // until start()
};

// How the interface waits for what a read must bring before it can go on
// (a dataset's first rows): `done` is asked again after each arrival.
// Returns false when the user gave up waiting (the read is then cancelled).
// The module's widgets install one that paints and takes Esc meanwhile;
// without one the wait runs the other events and takes no input.
using WaitForServer = std::function<bool(BackgroundRead &read, const std::function<bool()> &done)>;
void setWaitForServer(WaitForServer wait);
bool waitForServer(BackgroundRead &read, const std::function<bool()> &done);
// A waitForServer() is under way: the action that waits is not done, and
// whatever runs meanwhile (a timer) finds it half way.
bool isWaitingForServer();

} // namespace db
