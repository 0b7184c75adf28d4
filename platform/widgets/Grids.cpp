#include "widgets/Grids.h"

#include "db/FormatSettings.h"
#include "db/Query.h"
#include "widgets/DataControls.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace ui {

namespace {

bool isNumber(db::FieldType t)
{
    return db::isNumeric(t);
}

QString textFor(const QVariant &value, db::FieldType type, ColumnKind kind)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const db::FormatSettings &fs = db::FormatSettings::current();
    switch (kind) {
    case ColumnKind::Date:
        return fs.formatDate(value.toDateTime().date());
    case ColumnKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        return fs.formatDate(dt.date()) + QLatin1Char(' ') + fs.formatTime(dt.time());
    }
    case ColumnKind::Memo: {
        QString s = displayText(value, type);
        s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    }
    default:
        return displayText(value, type);
    }
}

bool sameRow(const std::vector<QVariant> &a, const std::vector<QVariant> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].isNull() != b[i].isNull() || a[i] != b[i])
            return false;
    return true;
}

// Draws a check box in the middle of the cell and toggles it on a click on
// the box or on the space bar.
class CheckBoxDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect boxRect(const QStyleOptionViewItem &option)
    {
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        QStyleOptionButton box;
        const QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        return QRect(option.rect.center().x() - r.width() / 2, option.rect.center().y() - r.height() / 2,
                     r.width(), r.height());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant state = index.data(Qt::CheckStateRole);
        if (!state.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QStyleOptionButton box;
        box.rect = boxRect(option);
        box.state = QStyle::State_Enabled
            | (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !index.data(Qt::CheckStateRole).isValid())
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            toggle = me->button() == Qt::LeftButton
                && boxRect(option).adjusted(-2, -2, 2, 2).contains(me->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            return boxRect(option).adjusted(-2, -2, 2, 2).contains(
                static_cast<QMouseEvent *>(event)->position().toPoint());
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            break;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// QueryTableModel

QueryTableModel::QueryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

db::Query *QueryTableModel::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void QueryTableModel::setDataSource(TDataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source != nullptr) {
        connect(source, &TDataSource::dataSetChanged, this, &QueryTableModel::reload);
        connect(source, &TDataSource::dataChanged, this, &QueryTableModel::reload);
        connect(source, &TDataSource::stateChanged, this, &QueryTableModel::reload);
        connect(source, &TDataSource::fieldChanged, this, &QueryTableModel::reload);
        connect(source, &TDataSource::currentChanged, this, &QueryTableModel::followCurrent);
    }
    reload();
}

void QueryTableModel::followCurrent()
{
    // A move of the current row changes no row: no need to read them again.
    db::Query *q = dataSet();
    if (m_reloading || q == nullptr || !q->isActive() || q->state() != db::Query::State::Browse
        || q->unidirectional() || q->recordCount() != int(m_rows.size()) || q->fieldNames() != m_fieldNames) {
        reload();
        return;
    }
    const int before = m_current;
    m_current = q->unidirectional() ? 0 : q->recNo();
    if (m_rowIndicator && before != m_current && rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    emit currentRowChanged(m_current);
}

void QueryTableModel::addColumn(const GridColumn &column)
{
    beginResetModel();
    if (!m_declared)
        m_columns.clear();
    m_declared = true;
    m_columns.push_back(column);
    resolveColumns();
    endResetModel();
    emit columnsRebuilt();
}

void QueryTableModel::setReadOnly(bool on)
{
    m_readOnly = on;
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void QueryTableModel::resolveColumns()
{
    bool sameFields = !m_declared && m_columns.size() == size_t(m_fieldNames.size());
    for (size_t i = 0; sameFields && i < m_columns.size(); ++i)
        sameFields = m_columns[i].fieldName == m_fieldNames.at(int(i));
    // Default columns are made anew only when the fields change, so that a
    // column hidden or resized by the user stays so across re-reads.
    if (!m_declared && !sameFields) {
        m_columns.clear();
        for (int i = 0; i < m_fieldNames.size(); ++i) {
            GridColumn c;
            c.name = m_fieldNames.at(i);
            c.fieldName = m_fieldNames.at(i);
            c.caption = m_fieldNames.at(i);
            c.editable = true;
            m_columns.push_back(c);
        }
    }
    m_fieldOfColumn.clear();
    for (const GridColumn &c : m_columns) {
        int found = -1;
        for (int i = 0; i < m_fieldNames.size(); ++i)
            if (m_fieldNames.at(i).compare(c.fieldName, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        m_fieldOfColumn.push_back(found);
    }
}

void QueryTableModel::reload()
{
    if (m_reloading)
        return;
    m_reloading = true;
    struct Done { bool &flag; ~Done() { flag = false; } } done{m_reloading};

    db::Query *q = dataSet();
    QStringList names;
    std::vector<db::FieldType> types;
    std::vector<std::vector<QVariant>> rows;
    int current = -1;
    int insertRow = -1;

    // Runs from the dataset's signals: an error is reported, never thrown.
    guarded([&] {
        if (q != nullptr && q->isActive()) {
            names = q->fieldNames();
            for (int f = 0; f < q->fieldCount(); ++f)
                types.push_back(q->field(f).dataType());
            auto currentValues = [&] {
                std::vector<QVariant> row;
                for (int f = 0; f < q->fieldCount(); ++f)
                    row.push_back(q->field(f).value());
                return row;
            };
            if (q->unidirectional()) {
                // A streaming dataset holds only the row it is on.
                if (!q->eof() && q->recNo() >= 0) {
                    rows.push_back(currentValues());
                    current = 0;
                }
            } else if (q->state() == db::Query::State::Browse) {
                // Every row is read where it is held: the current row stays.
                const int keep = q->recNo();
                const int n = q->recordCount();
                const int fields = q->fieldCount();
                rows.reserve(size_t(n));
                for (int r = 0; r < n; ++r) {
                    std::vector<QVariant> row;
                    row.reserve(size_t(fields));
                    for (int f = 0; f < fields; ++f)
                        row.push_back(q->rowValue(r, f));
                    rows.push_back(std::move(row));
                }
                current = keep < n ? keep : -1;
            } else {
                // Editing: the other rows cannot change; the current one shows
                // its buffer (and a new row its place among the others).
                if (names == m_fieldNames)
                    rows = m_rows;
                const int r = q->recNo();
                if (q->state() == db::Query::State::Insert) {
                    if (m_insertRow >= 0 && m_insertRow < int(rows.size())) {
                        insertRow = m_insertRow;
                    } else {
                        insertRow = qBound(0, r, int(rows.size()));
                        rows.insert(rows.begin() + insertRow, std::vector<QVariant>());
                    }
                    rows[size_t(insertRow)] = currentValues();
                    current = insertRow;
                } else {
                    if (r >= 0 && r < int(rows.size()))
                        rows[size_t(r)] = currentValues();
                    current = r;
                }
            }
        }
    });

    const bool shapeChanged = names != m_fieldNames || rows.size() != m_rows.size();
    if (shapeChanged) {
        beginResetModel();
        m_fieldNames = names;
        m_types = types;
        m_rows = std::move(rows);
        resolveColumns();
        m_insertRow = insertRow;
        m_current = current;
        endResetModel();
        emit columnsRebuilt();
    } else {
        m_types = types;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!sameRow(rows[r], m_rows[r])) {
                m_rows[r] = std::move(rows[r]);
                emit dataChanged(index(int(r), 0), index(int(r), columnCount() - 1));
            }
        }
        m_insertRow = insertRow;
        const int before = m_current;
        m_current = current;
        if (m_rowIndicator && before != current && rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }
    emit currentRowChanged(m_current);
}

void QueryTableModel::moveToRow(int row)
{
    db::Query *q = dataSet();
    if (q == nullptr || !q->isActive() || row < 0 || row == m_current)
        return;
    if (q->state() == db::Query::State::Edit || q->state() == db::Query::State::Insert)
        q->post();
    if (row < q->recordCount())
        q->moveTo(row);
    reload();
}

QVariant QueryTableModel::cellValue(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= int(m_columns.size()))
        return QVariant();
    const int f = m_fieldOfColumn.at(size_t(column));
    const std::vector<QVariant> &values = m_rows.at(size_t(row));
    return f >= 0 && f < int(values.size()) ? values.at(size_t(f)) : QVariant();
}

QString QueryTableModel::cellText(int row, int column) const
{
    const int f = column >= 0 && column < int(m_fieldOfColumn.size()) ? m_fieldOfColumn.at(size_t(column)) : -1;
    if (f < 0)
        return QString();
    return textFor(cellValue(row, column), m_types.at(size_t(f)), m_columns.at(size_t(column)).kind);
}

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const GridColumn &c = m_columns.at(size_t(index.column()));
    const int f = m_fieldOfColumn.at(size_t(index.column()));
    const db::FieldType type = f >= 0 ? m_types.at(size_t(f)) : db::FieldType::Unknown;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (c.kind == ColumnKind::CheckBox)
            return QVariant();
        return cellText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (c.kind != ColumnKind::CheckBox)
            return QVariant();
        return cellText(index.row(), index.column()).compare(c.valueChecked, Qt::CaseInsensitive) == 0
            ? Qt::Checked
            : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (c.kind == ColumnKind::CheckBox)
            return int(Qt::AlignCenter);
        if (c.kind == ColumnKind::Number || (c.kind == ColumnKind::Auto && isNumber(type)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (c.kind == ColumnKind::Memo)
            return displayText(cellValue(index.row(), index.column()), type);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return m_rowIndicator && section == m_current ? QStringLiteral("\u25B8") : QString();
        return QVariant();
    }
    if (role != Qt::DisplayRole || section < 0 || section >= int(m_columns.size()))
        return QVariant();
    const GridColumn &c = m_columns.at(size_t(section));
    return c.caption.isEmpty() ? c.fieldName : c.caption;
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &c = m_columns.at(size_t(index.column()));
    if (!m_readOnly && c.editable && m_fieldOfColumn.at(size_t(index.column())) >= 0)
        f |= c.kind == ColumnKind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool QueryTableModel::writeCell(const QModelIndex &index,
                                const std::function<QVariant(const db::Field &)> &value)
{
    const GridColumn c = m_columns.at(size_t(index.column()));
    const bool written = guarded([&] {
        db::Query *q = dataSet();
        if (q == nullptr || !q->isActive())
            return;
        moveToRow(index.row());
        db::Field &f = q->fieldByName(c.fieldName);
        if (q->state() == db::Query::State::Browse)
            q->edit();
        f.setValue(value(f));
        if (c.immediatePost)
            q->post();
    });
    reload();
    return written;
}

bool QueryTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)))
        return false;
    const GridColumn &c = m_columns.at(size_t(index.column()));
    if (role == Qt::CheckStateRole && c.kind == ColumnKind::CheckBox) {
        const bool checked = value.toInt() == Qt::Checked;
        const QString text = checked ? c.valueChecked : c.valueUnchecked;
        return writeCell(index, [text](const db::Field &) { return QVariant(text); });
    }
    if (role == Qt::EditRole && c.kind != ColumnKind::CheckBox) {
        const QString text = value.toString();
        return writeCell(index, [text](const db::Field &f) { return valueFromText(f, text); });
    }
    return false;
}

// ---------------------------------------------------------------------------
// QueryGridView

QueryGridView::QueryGridView(QWidget *parent)
    : QTableView(parent), m_model(new QueryTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new CheckBoxDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);

    connect(m_model, &QueryTableModel::currentRowChanged, this, &QueryGridView::followDataSet);
    connect(m_model, &QueryTableModel::columnsRebuilt, this, [this] { columnsRebuilt(); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                if (m_following || !current.isValid() || current.row() == m_model->currentRow())
                    return;
                if (!guarded([&] { m_model->moveToRow(current.row()); }))
                    followDataSet(m_model->currentRow());
            });
}

void QueryGridView::followDataSet(int row)
{
    if (m_following)
        return;
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        int col = currentIndex().isValid() ? currentIndex().column() : -1;
        if (col < 0 || isColumnHidden(col)) {
            col = 0;
            while (col < m_model->columnCount() && isColumnHidden(col))
                ++col;
        }
        if (col < m_model->columnCount()) {
            const QModelIndex target = m_model->index(row, col);
            if (currentIndex() != target)
                selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect
                                                              | (selectionBehavior() == SelectRows
                                                                     ? QItemSelectionModel::Rows
                                                                     : QItemSelectionModel::NoUpdate));
            else if (!selectionModel()->isSelected(target))
                selectionModel()->select(target, QItemSelectionModel::ClearAndSelect
                                                     | (selectionBehavior() == SelectRows
                                                            ? QItemSelectionModel::Rows
                                                            : QItemSelectionModel::NoUpdate));
            scrollTo(target);
        }
    }
    m_following = false;
}

void QueryGridView::applyColumnLayout()
{
    const auto &cols = m_model->columns();
    for (int i = 0; i < int(cols.size()); ++i) {
        setColumnHidden(i, !cols[size_t(i)].visible);
        setColumnWidth(i, cols[size_t(i)].width);
    }
}

void QueryGridView::columnsRebuilt()
{
    applyColumnLayout();
    followDataSet(m_model->currentRow());
}

void QueryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && OnDblClick)
        guarded([this] { OnDblClick(this); });
}

} // namespace ui

// ---------------------------------------------------------------------------
// TDBGrid

QString TColumn::FieldName() const
{
    return m_grid->gridModel()->columns().at(size_t(m_index)).fieldName;
}

QString TColumn::Title() const
{
    return m_grid->gridModel()->headerData(m_index, Qt::Horizontal, Qt::DisplayRole).toString();
}

bool TColumn::Visible() const
{
    return !m_grid->isColumnHidden(m_index);
}

void TColumn::setVisible(bool on)
{
    m_grid->gridModel()->column(m_index).visible = on;
    m_grid->setColumnHidden(m_index, !on);
}

TDBGrid::TDBGrid(QWidget *parent, const QString &name)
    : ui::QueryGridView(parent)
{
    setObjectName(name);
    gridModel()->setRowIndicator(true);
    verticalHeader()->setFixedWidth(14);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titles = ui::boldFont();
    horizontalHeader()->setFont(titles);
    setShowGrid(true);
    setReadOnly(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_applying && section >= 0 && section < gridModel()->columnCount() && size > 0)
            gridModel()->column(section).width = size;
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnTitleClick && section >= 0 && section < int(m_columns.size()))
            ui::guarded([&] { OnTitleClick(m_columns[size_t(section)].get()); });
    });
}

void TDBGrid::setReadOnly(bool on)
{
    gridModel()->setReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

QList<TColumn *> TDBGrid::Columns() const
{
    QList<TColumn *> list;
    for (const auto &c : m_columns)
        list.append(c.get());
    return list;
}

QList<int> TDBGrid::shownColumns() const
{
    QList<int> shown;
    for (int i = 0; i < gridModel()->columnCount(); ++i)
        if (!isColumnHidden(i))
            shown.append(i);
    return shown;
}

int TDBGrid::SelectedIndex() const
{
    return shownColumns().indexOf(currentIndex().isValid() ? currentIndex().column() : -1);
}

void TDBGrid::setSelectedIndex(int index)
{
    const QList<int> shown = shownColumns();
    if (index < 0 || index >= shown.size())
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : gridModel()->currentRow();
    if (row < 0)
        return;
    selectionModel()->setCurrentIndex(gridModel()->index(row, shown.at(index)),
                                      QItemSelectionModel::ClearAndSelect);
}

int TDBGrid::FieldCount() const
{
    return shownColumns().size();
}

void TDBGrid::columnsRebuilt()
{
    m_columns.clear();
    QStringList names;
    for (int i = 0; i < gridModel()->columnCount(); ++i) {
        m_columns.push_back(std::make_unique<TColumn>(this, i));
        names.append(gridModel()->columns().at(size_t(i)).fieldName);
    }
    m_applying = true;
    applyColumnLayout();
    if (!gridModel()->hasDeclaredColumns() && names != m_layoutFields) {
        // New default columns: as wide as their title and first rows need, within limits.
        for (int i = 0; i < gridModel()->columnCount(); ++i) {
            resizeColumnToContents(i);
            const int w = qBound(48, columnWidth(i) + 8, 260);
            setColumnWidth(i, w);
            gridModel()->column(i).width = w;
        }
    }
    m_applying = false;
    m_layoutFields = names;
    ui::QueryGridView::columnsRebuilt();
}

// ---------------------------------------------------------------------------
// TcxGrid

const ui::GridColumn &TcxGridDBColumn::definition() const
{
    return m_view->gridModel()->columns().at(size_t(m_index));
}

void TcxGridDBColumn::setVisible(bool on)
{
    m_view->gridModel()->column(m_index).visible = on;
    m_view->setColumnHidden(m_index, !on);
}

TcxGridDBTableView::TcxGridDBTableView(TcxGrid *grid, const QString &name)
    : ui::QueryGridView(grid)
{
    setObjectName(name);
    grid->m_view = this;
    grid->layout()->addWidget(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(true);
    setEditing(false);
    OnDblClick = [this](QObject *sender) {
        if (OnCellDblClick)
            OnCellDblClick(sender);
    };
}

TcxGridDBColumn *TcxGridDBTableView::CreateColumn(const ui::GridColumn &column)
{
    gridModel()->addColumn(column);
    m_columns.push_back(std::make_unique<TcxGridDBColumn>(this, int(m_columns.size())));
    applyColumnLayout();
    fitColumns();
    return m_columns.back().get();
}

QList<TcxGridDBColumn *> TcxGridDBTableView::Columns() const
{
    QList<TcxGridDBColumn *> list;
    for (const auto &c : m_columns)
        list.append(c.get());
    return list;
}

void TcxGridDBTableView::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitColumns();
}

void TcxGridDBTableView::setHeaderAlignment(Qt::Alignment alignment)
{
    horizontalHeader()->setDefaultAlignment(alignment);
}

void TcxGridDBTableView::resizeEvent(QResizeEvent *event)
{
    ui::QueryGridView::resizeEvent(event);
    fitColumns();
}

void TcxGridDBTableView::columnsRebuilt()
{
    // The base lays the declared widths out again: fit them afterwards.
    ui::QueryGridView::columnsRebuilt();
    fitColumns();
}

void TcxGridDBTableView::fitColumns()
{
    if (!m_autoWidth)
        return;
    const auto &cols = gridModel()->columns();
    int total = 0;
    for (int i = 0; i < int(cols.size()); ++i)
        if (!isColumnHidden(i))
            total += qMax(1, cols[size_t(i)].width);
    const int available = viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    // Proportional widths, none narrower than its title; the widest column
    // takes what rounding leaves over, so a narrow column is never cut.
    int used = 0;
    int widest = -1;
    const QFontMetrics titles(horizontalHeader()->font());
    for (int i = 0; i < int(cols.size()); ++i) {
        if (isColumnHidden(i))
            continue;
        const int title = titles.horizontalAdvance(cols[size_t(i)].caption) + 12;
        const int w = qMax(qMax(16, title), qMax(1, cols[size_t(i)].width) * available / total);
        setColumnWidth(i, w);
        used += w;
        if (widest < 0 || w > columnWidth(widest))
            widest = i;
    }
    if (widest >= 0 && used != available)
        setColumnWidth(widest, qMax(16, columnWidth(widest) + available - used));
}

TcxGrid::TcxGrid(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
}
