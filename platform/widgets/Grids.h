#pragma once

#include "widgets/Components.h"
#include "widgets/Cursor.h"

#include "db/Field.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <memory>
#include <optional>
#include <vector>

#include "widgets/DataControls.h"
namespace db { class Query; }

namespace ui {

// The titles' tool tip where a grid sorts by its columns.
inline const QString SortHint = QStringLiteral("Ordena por esta coluna: clique no título ou Ctrl+O.");

enum class ColumnKind { Auto, Text, Number, Date, DateTime, CheckBox, Memo };

// One grid column: which field it shows and how.
struct GridColumn
{
    QString name;      // the column component's name
    QString caption;   // title; the field name when empty
    QString fieldName;
    int width = 64;
    ColumnKind kind = ColumnKind::Auto;
    QString valueChecked = QStringLiteral("1");   // check box: the field's text when checked
    QString valueUnchecked = QStringLiteral("0"); // ... and when unchecked
    bool editable = false;                        // the user may change it (grid not read-only)
    bool immediatePost = false;                   // a change is posted at once
    bool visible = true;
    bool fitToContent = false;                    // as wide as its title and text need (columns that fill the width)
};

// The rows of a data source's dataset as a table. The dataset owns the rows:
// every cell is read from it (the row being edited shows its edit buffer,
// a new row its place among the others), and the model only tells the views
// what changed. It follows the current row both ways: a row the user selects
// becomes the dataset's current row, and a move of the dataset selects that
// row.
class QueryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryTableModel(QObject *parent = nullptr);

    void setDataSource(TDataSource *source);
    TDataSource *dataSource() const { return m_source; }
    db::Query *dataSet() const;

    // Declared columns; with none, one column per field of the open dataset,
    // rebuilt whenever the fields change.
    void addColumn(const GridColumn &column);
    bool hasDeclaredColumns() const { return m_declared; }
    const std::vector<GridColumn> &columns() const { return m_columns; }
    GridColumn &column(int i) { return m_columns.at(size_t(i)); }

    void setReadOnly(bool on);
    bool readOnly() const { return m_readOnly; }
    void setRowIndicator(bool on) { m_rowIndicator = on; }
    // The titles' tool tip: how the grid sorts by a column.
    void setSortHint(const QString &hint) { m_sortHint = hint; }

    // The row of the view that shows the dataset's current row, -1 without one.
    int currentRow() const { return m_current; }
    // The dataset's row shown on a row of the view, and back (the same
    // unless the view is ordered by a column).
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;
    // Makes the row the dataset's current one; an edit on another row is
    // posted first, as leaving a row does in the ERP's grids. Throws.
    void moveToRow(int row);
    // The text of a cell as shown.
    QString cellText(int row, int column) const;
    // The whole text of a cell: a memo's every line. The tool tip shows it,
    // as plain text.
    QString fullText(int row, int column) const;
    QVariant cellValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // A dataset that reads its rows on demand reads on as the view scrolls.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Reads every row still on the server, in large batches (Ctrl+End: the
    // last row, not the next batch), and says endReached() when they are
    // all there: at once, or (a dataset read in the background) when the
    // last has come between events, while the window answers.
    void fetchAll();
    // fetchAll() is waiting for rows.
    bool fetchingAll() const { return m_toEnd; }
    // The user no longer waits for the end: the rows on their way come, no more.
    void stopFetchingAll();
    // Orders the rows by the column's values, here on the client: the
    // dataset keeps its rows and its statement its text. A column of -1 shows
    // the dataset's own order. The order is taken again whenever the rows
    // are read again, and kept while rows only change their values.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

signals:
    void currentRowChanged(int row);
    void columnsRebuilt();
    // fetchAll() has every row (or stopped at a failure).
    void endReached();
    // fetchAll() waits no longer: its rows went (the dataset was closed or
    // read again).
    void fetchAllStopped();
    // A sort was not made: the user gave up waiting for the rows it needed.
    void orderKept();

private:
    // The dataset's rows changed (read, inserted, posted, removed) or it is
    // another dataset: the views learn the new shape or repaint the rows.
    void rowsChanged();
    // One field of the current row changed: that row is repainted.
    void fieldChanged(int field);
    // Rows read after those shown came (rowsArrived of the dataset).
    void rowsArrived(int first, int count);
    // A read of the dataset's rows ended (or failed).
    void readEnded();
    // The dataset moved to another row.
    void followCurrent();
    // `read` rows were read after those the views know: they learn of them.
    void appendRead(int read);
    void resolveColumns();
    // The order of the view's rows by the sort column (m_order, m_position).
    void buildOrder();
    int fieldOfColumn(int column) const;
    bool writeCell(const QModelIndex &index, const std::function<QVariant(const db::Field &)> &value);

    QPointer<TDataSource> m_source;
    std::vector<GridColumn> m_columns;
    bool m_declared = false;
    bool m_readOnly = false;
    bool m_rowIndicator = false;
    // The shape the views were last told: the dataset's fields and its
    // recordCount. Qt's views must hear of a change of either before they
    // read the model again, and the dataset reports its changes afterwards.
    QStringList m_fieldNames;
    std::vector<db::FieldType> m_types;
    std::vector<int> m_fieldOfColumn;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_inRowsChanged = false;
    bool m_toEnd = false; // fetchAll() waits for rows
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_sortHint;
    std::vector<int> m_order;    // view row -> dataset row; empty: the same
    std::vector<int> m_position; // dataset row -> view row
};

// The table view shared by both grid kinds. It shows whether it has the
// focus (its frame) and which cell is current (framed, and lighter in its
// row). Ctrl+C copies the current cell's whole text; Ctrl+End goes to the
// last row, also of rows still on the server, which come between events
// (Esc gives up waiting for them); Ctrl+Home to the first; both keep the
// column. Ctrl+O sorts by the current column where the grid sorts; Space
// on any cell of a row with one check box toggles it.
class QueryGridView : public QTableView
{
    Q_OBJECT
public:
    explicit QueryGridView(QWidget *parent = nullptr);
    QueryTableModel *gridModel() const { return m_model; }

    TNotifyEvent OnDblClick;

    // The current cell's whole text, in the text viewer.
    void showCurrentCell();

protected:
    void applyColumnLayout();
    virtual void columnsRebuilt();
    // Ctrl+O: what a click on the current column's title does (nothing here).
    virtual void sortByCurrentColumn();
    // The current column, or the first one shown.
    int currentColumn() const;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    // A cell too narrow for its text (or a memo of several lines) shows its
    // whole text on hover, within the screen's height.
    bool viewportEvent(QEvent *event) override;
    bool cellIsCut(const QModelIndex &index) const;

private:
    void followDataSet(int row);
    void goToEnd();
    void stopGoingToEnd();
    void endReached();
    bool toggleCheckBoxOfRow();

    QueryTableModel *m_model;
    bool m_following = false;
    std::optional<HourglassCursor> m_waitingForEnd; // the busy cursor while the last rows come
};

} // namespace ui

class TDBGrid;

// A column of the plain data grid.
class TColumn
{
public:
    TColumn(TDBGrid *grid, int index) : m_grid(grid), m_index(index) {}
    TDBGrid *Grid() const { return m_grid; }
    int Index() const { return m_index; }
    QString FieldName() const;
    QString Title() const;
    bool Visible() const;
    void setVisible(bool on);

private:
    TDBGrid *m_grid;
    int m_index;
};

// The plain data-aware grid: titles, a row indicator, resizable columns,
// grid lines; one column per field unless columns are declared.
class TDBGrid : public ui::QueryGridView, public TComponent
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TDBGrid"); }

    TDataSource *DataSource() const { return gridModel()->dataSource(); }
    void setDataSource(TDataSource *source) { gridModel()->setDataSource(source); }

    bool ReadOnly() const { return gridModel()->readOnly(); }
    void setReadOnly(bool on);

    QList<TColumn *> Columns() const;
    // The selected column among the shown ones, and how many are shown (the
    // ERP's SelectedIndex and FieldCount).
    int SelectedIndex() const;
    void setSelectedIndex(int index);
    int FieldCount() const;

    std::function<void(TColumn *Column)> OnTitleClick;

protected:
    void columnsRebuilt() override;
    void sortByCurrentColumn() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<int> shownColumns() const;
    void fitDefaultColumns();
    std::vector<std::unique_ptr<TColumn>> m_columns;
    QStringList m_layoutFields;
    std::vector<int> m_wanted; // default columns: the width their text needs
    bool m_userSized = false;
    bool m_applying = false;
};

class TcxGrid;
class TcxGridDBTableView;

class TcxGridDBColumn
{
public:
    TcxGridDBColumn(TcxGridDBTableView *view, int index) : m_view(view), m_index(index) {}
    TcxGridDBTableView *GridView() const { return m_view; }
    int Index() const { return m_index; }
    const ui::GridColumn &definition() const;
    QString Name() const { return definition().name; }
    QString Caption() const { return definition().caption; }
    QString FieldName() const { return definition().fieldName; }
    void setVisible(bool on);

private:
    TcxGridDBTableView *m_view;
    int m_index;
};

// The richer grid's table view: declared columns with captions, widths,
// check-box columns; read-only or editable per column; columns that fill
// the width; centred headers. With the columns filling the width, a column
// marked fitToContent and a column the user has widened or narrowed keep
// their width, and the others share what is left (never narrower than their
// title); when that is not enough, the view scrolls sideways.
// Enter on a row does what a double-click does (OnCellDblClick); where the
// grid has no such action, both open the cell's whole text in the text
// viewer. With sorting on, a click on a title orders the rows by that column.
class TcxGridDBTableView : public ui::QueryGridView, public TComponent
{
    Q_OBJECT
public:
    TcxGridDBTableView(TcxGrid *grid, const QString &name = QString());
    QString className() const override { return QStringLiteral("TcxGridDBTableView"); }

    TDataSource *DataSource() const { return gridModel()->dataSource(); }
    void setDataSource(TDataSource *source) { gridModel()->setDataSource(source); }

    TcxGridDBColumn *CreateColumn(const ui::GridColumn &column);
    QList<TcxGridDBColumn *> Columns() const;

    // OptionsData.Editing: columns marked editable may be changed.
    void setEditing(bool on) { gridModel()->setReadOnly(!on); }
    bool Editing() const { return !gridModel()->readOnly(); }
    // OptionsView.ColumnAutoWidth: the declared widths share the view's width.
    void setColumnAutoWidth(bool on);
    void setHeaderAlignment(Qt::Alignment alignment);
    // OptionsCustomize.ColumnSorting: a title click sorts by its column
    // (QueryTableModel::sort); ordered by `column` from the start.
    void setSorting(int column, Qt::SortOrder order = Qt::AscendingOrder);

    TNotifyEvent OnCellDblClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void sortByCurrentColumn() override;
    void resizeEvent(QResizeEvent *event) override;
    void columnsRebuilt() override;
    void updateGeometries() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    int contentWidth(int column) const;
    std::vector<std::unique_ptr<TcxGridDBColumn>> m_columns;
    QSet<int> m_userSized;
    mutable QHash<int, int> m_contentWidths; // fitToContent columns, until the rows change
    bool m_autoWidth = false;
    bool m_fitting = false;
    bool m_userResizing = false;
};

// The richer grid: a frame that shows its table view.
class TcxGrid : public QWidget, public TComponent
{
    Q_OBJECT
public:
    explicit TcxGrid(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TcxGrid"); }
    TcxGridDBTableView *ActiveView() const { return m_view; }

private:
    friend class TcxGridDBTableView;
    TcxGridDBTableView *m_view = nullptr;
};
