#pragma once

#include "BackgroundRead.h"
#include "Binding.h"
#include "Connection.h"
#include "Dialect.h"
#include "Field.h"
#include "Parameters.h"
#include "RowBuffer.h"
#include "StatementBuilder.h"
#include "TableWriter.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;

namespace db {

// A dataset over one statement: SQL as lines with :named parameters, fields
// by name, navigation, the states browse / edit / insert with the edit
// buffer, events, and cached updates: every change is kept in a change log
// until it is applied with generated INSERT / UPDATE / DELETE statements.
//
// The pieces it is made of: Parameters (binding), RowBuffer (rows and the
// change log) and TableWriter (the write path: columns, keys, statements,
// apply). Errors are DbError exceptions carrying the server's message, with
// the dataset's object name added to their context. Event handlers are plain
// callables; an exception they throw ends the operation that ran them, as in
// the ERP's own data layer.
class Query : public QObject, public FieldRecord
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using UpdateMode = db::UpdateMode;

    explicit Query(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Query() override;

    void setConnection(Connection *c);
    Connection *connection() const { return m_connection; }
    Dialect dialect() const;

    // --- statement -------------------------------------------------------
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const Statement &st); // the variant of the connection's dialect
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    // Named parameters, matched without regard to case; set before open().
    void setParam(const QString &name, const QVariant &value, ParamType type = ParamType::Any);
    QVariant paramValue(const QString &name) const { return m_params.value(name); }
    void clearParams() { m_params.clear(); }
    void setParameters(const Parameters &params) { m_params = params; }

    // --- open and read ---------------------------------------------------
    // Streaming: rows are fetched one at a time and not kept (a query that
    // only feeds a file). Only forward reading is then possible.
    void setUnidirectional(bool on) { m_unidirectional = on; }
    bool unidirectional() const { return m_unidirectional; }

    // Rows read as they are asked for, `rows` at a time (a long list the user
    // scrolls): open() reads the first ones and leaves the others on the
    // server, fetchMore() and a move past the last row read read on. 0, the
    // default: open() reads every row.
    void setFetchRows(int rows) { m_fetchRows = rows; }
    int fetchRows() const { return m_fetchRows; }
    bool canFetchMore() const
    {
        return m_fetchRows > 0 && (m_stream != nullptr || !m_cursor.isEmpty() || m_background != nullptr);
    }
    // Reads the next batch and returns how many rows it added (rowsArrived).
    // Read in the background, it adds what has come and asks for the next
    // batch, which arrives between events (rowsArrived).
    int fetchMore();
    // Every row still on the server, here and now: read, or (read in the
    // background) waited for as the window paints and takes Esc. False when
    // the user gave up waiting (Esc): the rows that came stay.
    bool fetchAll();
    // Every row still on the server, read between events: rowsArrived for
    // each batch, readEnded() at the end (or at a failure: readFailure()).
    void fetchAllLater();
    // No more rows than those on their way (the user gave up waiting).
    void stopFetching();
    // fetchAllLater() is under way.
    bool fetchingAll() const { return m_fetchingAll; }
    // Why the last read of rows after open() failed; null when none did.
    std::exception_ptr readFailure() const { return m_readFailure; }

    // A dataset that reads on demand reads on a session and a thread of its
    // own (BackgroundRead) when its connection can make a session
    // (Connection::newSession) and is in no transaction, so that the window
    // never waits on the server. open() still returns with the first batch;
    // until it comes the window paints and takes Esc, which ends open()
    // with db::Abort (waitForServer). A session that cannot connect leaves
    // the dataset reading on its own connection.
    void setReadInBackground(bool on) { m_readInBackground = on; }
    bool readsInBackground() const { return m_background != nullptr; }

    // Every row read goes to `sink` instead of into the dataset, which holds
    // none (a read on another thread hands its rows over).
    void setRowSink(std::function<void(const QVector<QVariant> &values)> sink) { m_rowSink = std::move(sink); }

    // Runs the statement and reads its rows. All or nothing: when the
    // statement, a row or the after-open handler fails, the dataset is
    // closed, holds no rows, and the next open() runs the statement again.
    void open();
    void close();    // drops rows and pending changes
    void execSql();  // runs a statement that returns no rows
    bool isActive() const { return m_state != State::Inactive; }

    void first();
    void next();
    void prior();
    void last();
    void moveTo(int recNo); // 0-based
    bool eof() const { return m_eof; }

    // For a query that only feeds a file: hands `row` the values of every row
    // from the current one to the end, as Field::asString writes them, and
    // leaves the query at its end. A unidirectional query keeps no row, no
    // old values and sends no signal per row on the way (QueryText.cpp).
    void readTextToEnd(const std::function<void(const QStringList &values)> &row);
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return m_rows.count(); } // rows held (streaming: rows read so far)
    int recNo() const { return m_current; }            // 0-based, -1 without a row

    // Fields are created anew from the statement by every open(): keep field
    // names, not Field pointers, across a close and reopen.
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int i) { return *m_fields.at(size_t(i)); }
    Field &fieldByName(const QString &name); // throws FieldNotFound
    Field *findField(const QString &name);
    QStringList fieldNames() const;

    // The value of a field in any held row, without moving to it (grids);
    // the current row gives the buffer of an edit or insert.
    QVariant rowValue(int row, int field) const;
    // The same for a text, without a copy (a grid orders long lists by
    // them): a view valid while the rows are not read again or changed;
    // false when the value is no text.
    bool rowText(int row, int field, QStringView *text) const;

    // --- editing ---------------------------------------------------------
    State state() const { return m_state; }
    // In edit or insert state: the current row has a buffer being changed.
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void edit();
    void post();
    void cancel();
    void remove(); // deletes the current row

    // --- cached updates --------------------------------------------------
    void setUpdateTableName(const QString &table) { m_writer.setTable(table); }
    QString updateTableName() const { return m_writer.table(); } // named, or the statement's first table
    void setUpdateMode(UpdateMode m) { m_writer.setUpdateMode(m); }
    void setCheckRequired(bool on) { m_checkRequired = on; }

    bool updatesPending() const { return m_rows.hasChanges(); }
    int changeCount() const { return m_rows.changeCount(); }
    // Applies the change log (a row being edited is posted first): every
    // change is tried; those that failed stay in the log, and the first
    // failure is thrown.
    void applyUpdates();
    void commitUpdates(); // clears the log: applied values become the old ones
    void cancelUpdates(); // reverts every cached change

    // What a failed applyNow() leaves in the dataset.
    enum class AfterFailure {
        KeepEditing, // the row returns to edit state with what the user typed (a failed save)
        Revert,      // every cached change is undone (a refused delete or list change)
    };
    // Writes to the server now: runs `change` (a post, a delete), applies
    // the change log with no error limit and commits, all in one
    // transaction, then clears the log (TableWriter::applyNow: inside an
    // active transaction it joins it and neither commits nor clears). On a
    // failure the transaction is rolled back, the dataset is left as
    // `afterFailure` says, and the first error goes on to the caller.
    void applyNow(AfterFailure afterFailure, const std::function<void()> &change = {});

    // --- events ----------------------------------------------------------
    std::function<void(Query &)> afterOpen;
    std::function<void(Query &)> afterClose;
    std::function<void(Query &)> afterInsert;
    std::function<void(Query &)> afterEdit;
    std::function<void(Query &)> beforePost;
    std::function<void(Query &)> afterPost;
    std::function<void(Query &)> afterCancel;
    std::function<void(Query &)> afterDelete;
    std::function<void(Query &)> afterScroll;

    // --- the current row, as its fields read and write it -----------------
    QVariant currentValue(int field) const override;
    QVariant currentOldValue(int field) const override;
    void setCurrentValue(int field, const QVariant &v) override;
    bool currentBlobModified(int field) const override;

signals:
    void stateChanged();
    void dataChanged();      // rows re-read, row moved, or a row's values changed
    // Rows read after those held were added at the end (`first` is the
    // first of them).
    void rowsArrived(int first, int count);
    // A read of every row (fetchAllLater) ended, or a read after open()
    // failed (readFailure()).
    void readEnded();
    void fieldChanged(int field);
    void currentChanged();

private:
    void requireActive() const;
    void requireBidirectional() const;
    void requireRow() const;
    void postPendingEdit();
    void fetchStreaming();
    // Reads the stream's next row into m_read, converted by the fields.
    bool readRow();
    // The row readRow() read goes to the rows (or the sink).
    void keepRow();
    // Opens on a session of its own when it can; false when it cannot.
    bool openInBackground();
    // What a read in the background brought: rows up to those asked for,
    // its end, its failure.
    void backgroundArrived();
    int takeArrived();
    // A read in the background that has brought everything goes.
    void backgroundEnded();
    // Waits for the rows asked for (a move past the last row held).
    void waitForRows();
    // One batch of fetchAllLater() read here, at a turn of the event loop.
    void fetchLaterHere();
    // The next batch of a read here, without the rowsArrived signal.
    int fetchHere();
    // The fields of a new open, from its result's columns; the rows and
    // the write path take their shape.
    void createFields(const QList<ResultColumn> &columns);
    void fieldsCreated();
    // The statement as a message names it: the dataset's name, else the
    // start of its text.
    QString statementName() const;
    // The next rows of a result read on demand (open() and fetchMore()).
    int readBatch();
    // PostgreSQL's rows read on demand: a cursor of the server's (m_cursor).
    std::unique_ptr<QSqlQuery> declareCursor();
    std::unique_ptr<QSqlQuery> fetchFromCursor();
    void closeCursor();
    void setCurrent(int i);
    void startInsert(int position);
    Connection &requireConnection() const;
    // Runs the statement with its parameters bound.
    std::unique_ptr<QSqlQuery> run();
    // Back to the closed state without signals (a failed open()).
    void discardOpen();

    QPointer<Connection> m_connection;
    QStringList m_sql;
    Parameters m_params;

    State m_state = State::Inactive;
    bool m_unidirectional = false;
    int m_fetchRows = 0;
    QString m_cursor;
    bool m_checkRequired = true;

    std::vector<std::unique_ptr<Field>> m_fields;
    RowBuffer m_rows;
    QVector<QVariant> m_read; // the row readRow() read
    TableWriter m_writer{m_fields, m_rows};
    RowPtr m_editRow; // the buffer of an edit or insert
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    std::unique_ptr<QSqlQuery> m_stream;
    std::function<void(const QVector<QVariant> &)> m_rowSink;
    bool m_readInBackground = false;
    std::unique_ptr<BackgroundRead> m_background;
    qint64 m_askedRows = 0; // of a read in the background: rows asked for, held or to come
    bool m_fetchingAll = false;
    std::exception_ptr m_readFailure;
};

} // namespace db
