#include "widgets/Grids.h"

#include "db/Query.h"
#include "db/ValueText.h"
#include "widgets/DataControls.h"
#include "widgets/Cursor.h"
#include "widgets/ErrorReport.h"
#include "widgets/Language.h"
#include "widgets/Style.h"
#include "widgets/TextViewer.h"
#include "QtCompat.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>
#include <numeric>

namespace ui {

namespace {

// A row's text as it is ordered, and whether it is plain ASCII.
struct TextKey
{
    QStringView text;
    int row;
    bool ascii;
};

// Two ASCII texts compared case aside, as QStringView::compare with
// Qt::CaseInsensitive compares them (both folded to lower case).
int compareAsciiCaseless(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t p = x[i];
        char16_t q = y[i];
        if (p == q)
            continue;
        if (p >= u'A' && p <= u'Z')
            p = char16_t(p + 32);
        if (q >= u'A' && q <= u'Z')
            q = char16_t(q + 32);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A text without its accents (Á as A, ç as c), as its canonical
// decomposition without the combining marks reads; `ascii` says whether
// what is left is plain ASCII. The letters of the Latin blocks, nearly every
// accented letter of a Portuguese text, are looked up in a table made once;
// a text with any other is decomposed whole.
QString withoutAccents(QStringView text, bool *ascii)
{
    constexpr char16_t Latin = 0x250; // up to Latin Extended-B
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(Latin, 0);
        for (char16_t c = 0; c < Latin; ++c) {
            const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_D);
            QString base;
            for (const QChar d : decomposed)
                if (d.category() != QChar::Mark_NonSpacing)
                    base += d;
            // 0: not one letter (a mark alone, a ligature of two): decomposed whole.
            t[c] = base.size() == 1 ? base.at(0).unicode() : 0;
        }
        return t;
    }();
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char16_t base = u < Latin ? table[u] : 0;
        if (base == 0) {
            QString whole;
            plain = true;
            for (const QChar d : text.toString().normalized(QString::NormalizationForm_D))
                if (d.category() != QChar::Mark_NonSpacing) {
                    whole += d;
                    plain = plain && d.unicode() < 0x80;
                }
            *ascii = plain;
            return whole;
        }
        *o++ = QChar(base);
        plain = plain && base < 0x80;
    }
    *ascii = plain;
    return out;
}

// How a column of the kind writes a value of the field's type.
QString textFor(const QVariant &value, db::FieldType type, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Date:
        return db::formatValue(value, type, db::TextForm::Date);
    case ColumnKind::DateTime:
        return db::formatValue(value, type, db::TextForm::DateTime);
    case ColumnKind::Memo:
        return db::formatValue(value, type, db::TextForm::OneLine);
    default:
        return db::formatValue(value, type, db::TextForm::Display);
    }
}

// Draws the cells: the grid's focus and its current cell, and a check box
// in the middle of its cell, toggled by a click on the box or the space bar.
class CellDelegate final : public QStyledItemDelegate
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
        // Whether the grid has the focus, and which cell is current, can be
        // seen: the selection keeps the highlight only while the grid has
        // the focus (light grey otherwise), and the current cell is framed
        // (and, in a selected row, lighter than the rest of it).
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const bool focused = view != nullptr && view->hasFocus();
        const bool current = view != nullptr && view->currentIndex() == index;
        QStyleOptionViewItem shown = option;
        shown.state &= ~QStyle::State_HasFocus;
        if (shown.state & QStyle::State_Selected) {
            const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
            const QColor fill = !focused ? QColor(0xDD, 0xDD, 0xDD)
                : current               ? highlight.lighter(175)
                                        : highlight;
            shown.palette.setColor(QPalette::Highlight, fill);
            shown.palette.setColor(QPalette::HighlightedText,
                                   focused && !current ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                                                       : option.palette.color(QPalette::Active, QPalette::Text));
        }
        paintCell(painter, shown, index);
        if (current) {
            painter->save();
            painter->setPen(QPen(focused ? ui::navy() : QColor(0x80, 0x80, 0x80), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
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
                && boxRect(option).adjusted(-2, -2, 2, 2).contains(compat::position(me));
            break;
        }
        case QEvent::MouseButtonDblClick:
            return boxRect(option).adjusted(-2, -2, 2, 2).contains(
                compat::position(static_cast<QMouseEvent *>(event)));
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
        connect(source, &TDataSource::dataSetChanged, this, &QueryTableModel::rowsChanged);
        connect(source, &TDataSource::dataChanged, this, &QueryTableModel::rowsChanged);
        connect(source, &TDataSource::fieldChanged, this, &QueryTableModel::fieldChanged);
        connect(source, &TDataSource::currentChanged, this, &QueryTableModel::followCurrent);
        connect(source, &TDataSource::rowsArrived, this, &QueryTableModel::rowsArrived);
        connect(source, &TDataSource::readEnded, this, &QueryTableModel::readEnded);
    }
    rowsChanged();
}

void QueryTableModel::rowsChanged()
{
    db::Query *q = dataSet();
    const bool active = q != nullptr && q->isActive();
    // A list ordered here is ordered whole (one read in the background is
    // ordered as its rows come after those read first).
    if (active && m_sortColumn >= 0 && !q->readsInBackground()) {
        const QScopedValueRollback<bool> inRowsChanged(m_inRowsChanged, true);
        guarded([q] { q->fetchAll(); });
    }
    const QStringList names = active ? q->fieldNames() : QStringList();
    std::vector<db::FieldType> types;
    for (int f = 0; active && f < q->fieldCount(); ++f)
        types.push_back(q->field(f).dataType());
    const int count = active ? q->recordCount() : 0;

    // A read to the end that ended with the rows it was for (the dataset
    // closed or read again): nothing is waited for any longer.
    if (m_toEnd && (!active || !q->fetchingAll())) {
        m_toEnd = false;
        emit fetchAllStopped();
    }
    if (names != m_fieldNames || types != m_types || count != m_rowCount) {
        // Rows read again, a row inserted or removed: the views start over,
        // and the column layout is applied again afterwards.
        beginResetModel();
        m_fieldNames = names;
        m_types = std::move(types);
        m_rowCount = count;
        resolveColumns();
        buildOrder();
        m_current = active ? viewRow(q->recNo()) : -1;
        endResetModel();
        emit columnsRebuilt();
        // Rows just read in another order than the dataset's: the user starts
        // on the first one shown, as on any list.
        if (!m_order.empty() && q->state() == db::Query::State::Browse && q->recNo() == 0 && q->bof())
            guarded([&] { q->moveTo(dataSetRow(0)); });
    } else if (count > 0 && !m_columns.empty()) {
        // Same rows, new values (a post, a cancel, changes undone).
        emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
    }
    followCurrent();
}

void QueryTableModel::fieldChanged(int field)
{
    db::Query *q = dataSet();
    const int row = q != nullptr ? viewRow(q->recNo()) : -1;
    if (row < 0 || row >= m_rowCount)
        return;
    int first = -1;
    int last = -1;
    for (int c = 0; c < int(m_fieldOfColumn.size()); ++c) {
        if (m_fieldOfColumn[size_t(c)] != field)
            continue;
        if (first < 0)
            first = c;
        last = c;
    }
    if (first >= 0)
        emit dataChanged(index(row, first), index(row, last));
}

void QueryTableModel::followCurrent()
{
    db::Query *q = dataSet();
    if (q != nullptr && q->isActive() && q->recordCount() != m_rowCount) {
        rowsChanged();
        return;
    }
    if (q != nullptr && q->unidirectional() && m_rowCount > 0 && !m_columns.empty()) {
        // A streaming dataset holds only the row it is on: moving changes it.
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    }
    const int before = m_current;
    m_current = q != nullptr && q->isActive() && q->recNo() < m_rowCount ? viewRow(q->recNo()) : -1;
    if (m_rowIndicator && before != m_current && m_rowCount > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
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
    if (m_rowCount > 0 && !m_columns.empty())
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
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

int QueryTableModel::dataSetRow(int viewRow) const
{
    if (m_order.empty())
        return viewRow;
    return viewRow >= 0 && viewRow < int(m_order.size()) ? m_order[size_t(viewRow)] : -1;
}

int QueryTableModel::viewRow(int dataSetRow) const
{
    if (m_position.empty())
        return dataSetRow;
    return dataSetRow >= 0 && dataSetRow < int(m_position.size()) ? m_position[size_t(dataSetRow)] : -1;
}

void QueryTableModel::buildOrder()
{
    m_order.clear();
    m_position.clear();
    const db::Query *q = dataSet();
    const int f = fieldOfColumn(m_sortColumn);
    if (q == nullptr || !q->isActive() || f < 0 || m_rowCount < 2 || q->recordCount() != m_rowCount)
        return;
    std::vector<int> order(static_cast<size_t>(m_rowCount));
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Ties keep the dataset's order either way; a null comes first.
    const auto sortBy = [&](const auto &keys, auto less) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return ascending ? less(keys[size_t(a)], keys[size_t(b)]) : less(keys[size_t(b)], keys[size_t(a)]);
        });
    };
    const db::FieldType type = m_types.at(size_t(f));
    if (db::isNumeric(type) && m_columns.at(size_t(m_sortColumn)).kind != ColumnKind::CheckBox) {
        std::vector<std::pair<bool, double>> keys; // (has a value, value)
        keys.reserve(order.size());
        for (int r = 0; r < m_rowCount; ++r) {
            const QVariant v = q->rowValue(r, f);
            keys.emplace_back(!db::isNull(v), v.toDouble());
        }
        sortBy(keys, std::less<>());
    } else if (type == db::FieldType::Timestamp) {
        std::vector<std::pair<bool, QDateTime>> keys;
        keys.reserve(order.size());
        for (int r = 0; r < m_rowCount; ++r) {
            const QVariant v = q->rowValue(r, f);
            keys.emplace_back(!db::isNull(v), v.toDateTime());
        }
        sortBy(keys, [](const auto &a, const auto &b) { return a.first != b.first ? b.first : a.second < b.second; });
    } else {
        // The rows' own texts are compared where they are: a list of two
        // hundred thousand rows is not copied to be ordered. A text with
        // accents is compared without them (Á beside A, not after Z), case
        // aside, in a copy made for it alone. Texts of plain ASCII (a list's
        // codes, mostly) are compared by a loop of their own, several times
        // quicker than the general comparison and in the same order.
        const bool stored = type == db::FieldType::Text || type == db::FieldType::Memo;
        std::deque<QString> folded; // keeps its texts in place as it grows
        std::vector<TextKey> keys;
        keys.reserve(order.size());
        for (int r = 0; r < m_rowCount; ++r) {
            QStringView text;
            QString written;
            if (!stored) {
                written = textFor(q->rowValue(r, f), type, ColumnKind::Text);
                text = written;
            } else if (!q->rowText(r, f, &text)) {
                text = QStringView(); // a null: first, as empty text
            }
            bool ascii = true;
            for (const QChar c : text)
                ascii = ascii && c.unicode() < 0x80;
            if (!ascii) {
                written = withoutAccents(text, &ascii);
                text = written;
            }
            if (!written.isNull()) {
                folded.push_back(std::move(written));
                text = folded.back();
            }
            // Otherwise the row's own text, which outlives the ordering.
            keys.push_back(TextKey{text, r, ascii});
        }
        // Ties keep the dataset's order either way.
        std::sort(keys.begin(), keys.end(), [ascending](const TextKey &a, const TextKey &b) {
            const int c = a.ascii && b.ascii ? compareAsciiCaseless(a.text, b.text)
                                             : a.text.compare(b.text, Qt::CaseInsensitive);
            if (c != 0)
                return ascending ? c < 0 : c > 0;
            return a.row < b.row;
        });
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].row;
    }
    m_position.assign(order.size(), 0);
    for (size_t v = 0; v < order.size(); ++v)
        m_position[size_t(order[v])] = int(v);
    m_order = std::move(order);
}

void QueryTableModel::sort(int column, Qt::SortOrder order)
{
    // Ordered whole: the rows still on the server first (the user may give
    // up waiting for them, and the order stays as it was).
    if (db::Query *q = dataSet(); q != nullptr && q->isActive() && q->canFetchMore()) {
        bool whole = false;
        guarded([&] { whole = q->fetchAll(); });
        if (!whole || q->canFetchMore()) {
            emit orderKept();
            return;
        }
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    for (const QModelIndex &i : before)
        rows.push_back(dataSetRow(i.row()));
    m_sortColumn = column >= 0 && column < int(m_columns.size()) ? column : -1;
    m_sortOrder = order;
    buildOrder();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after << index(viewRow(rows[size_t(i)]), before.at(i).column());
    changePersistentIndexList(before, after);
    const db::Query *q = dataSet();
    m_current = q != nullptr && q->isActive() ? viewRow(q->recNo()) : -1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (m_rowIndicator && m_rowCount > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
    emit currentRowChanged(m_current);
}

bool QueryTableModel::canFetchMore(const QModelIndex &parent) const
{
    const db::Query *q = dataSet();
    return !parent.isValid() && q != nullptr && q->isActive() && q->canFetchMore();
}

void QueryTableModel::fetchMore(const QModelIndex &parent)
{
    db::Query *q = dataSet();
    if (parent.isValid() || q == nullptr || !q->canFetchMore())
        return;
    // The rows come as rowsArrived, at once or (read in the background)
    // between events.
    guarded([&] { q->fetchMore(); });
}

void QueryTableModel::fetchAll()
{
    db::Query *q = dataSet();
    if (q == nullptr || !q->isActive() || !q->canFetchMore()) {
        emit endReached();
        return;
    }
    m_toEnd = true;
    if (q->readsInBackground()) {
        // The rows come between events; endReached() when the last has.
        q->fetchAllLater();
        return;
    }
    HourglassCursor busy;
    guarded([&] { q->fetchAll(); });
    m_toEnd = false;
    emit endReached();
}

void QueryTableModel::stopFetchingAll()
{
    if (!m_toEnd)
        return;
    m_toEnd = false;
    if (db::Query *q = dataSet())
        q->stopFetching();
}

void QueryTableModel::rowsArrived(int first, int count)
{
    if (m_inRowsChanged)
        return; // the views learn of them with the rest
    db::Query *q = dataSet();
    if (q == nullptr || first != m_rowCount || q->recordCount() != m_rowCount + count) {
        rowsChanged();
        return;
    }
    appendRead(count);
}

void QueryTableModel::readEnded()
{
    db::Query *q = dataSet();
    if (q != nullptr && q->readFailure()) {
        // The list ends where it is, and the user is told why.
        const std::exception_ptr failure = q->readFailure();
        guarded([&] { std::rethrow_exception(failure); });
    }
    if (!m_toEnd)
        return;
    m_toEnd = false;
    emit endReached();
}

void QueryTableModel::appendRead(int read)
{
    // Rows read on demand come in the dataset's order, after those shown.
    beginInsertRows(QModelIndex(), m_rowCount, m_rowCount + read - 1);
    m_rowCount += read;
    if (!m_order.empty()) {
        for (int r = m_rowCount - read; r < m_rowCount; ++r) {
            m_order.push_back(r);
            m_position.push_back(r);
        }
    }
    endInsertRows();
}

int QueryTableModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < int(m_fieldOfColumn.size()) ? m_fieldOfColumn.at(size_t(column)) : -1;
}

void QueryTableModel::moveToRow(int row)
{
    db::Query *q = dataSet();
    if (q == nullptr || !q->isActive() || row < 0 || row == m_current)
        return;
    if (q->isEditing())
        q->post();
    const int target = dataSetRow(row);
    if (target >= 0 && target < q->recordCount())
        q->moveTo(target);
}

QVariant QueryTableModel::cellValue(int row, int column) const
{
    const db::Query *q = dataSet();
    const int f = fieldOfColumn(column);
    if (q == nullptr || f < 0 || row < 0 || row >= m_rowCount)
        return QVariant();
    return q->rowValue(dataSetRow(row), f);
}

QString QueryTableModel::cellText(int row, int column) const
{
    const int f = fieldOfColumn(column);
    if (f < 0)
        return QString();
    return textFor(cellValue(row, column), m_types.at(size_t(f)), m_columns.at(size_t(column)).kind);
}

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QString QueryTableModel::fullText(int row, int column) const
{
    const GridColumn &c = m_columns.at(size_t(column));
    if (c.kind != ColumnKind::Memo)
        return cellText(row, column);
    const int f = fieldOfColumn(column);
    return db::formatValue(cellValue(row, column), f >= 0 ? m_types.at(size_t(f)) : db::FieldType::Unknown,
                           db::TextForm::Display);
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
    const int f = fieldOfColumn(index.column());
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
        if (c.kind == ColumnKind::Number || (c.kind == ColumnKind::Auto && db::isNumeric(type)))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        if (c.kind == ColumnKind::CheckBox)
            return QVariant();
        // Stored text is shown as it is: never rendered as markup.
        const QString full = fullText(index.row(), index.column());
        return full.isEmpty() ? QVariant() : QVariant(plainToolTip(full));
    }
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
    if (role == Qt::ToolTipRole && section >= 0 && section < int(m_columns.size()) && !m_sortHint.isEmpty())
        return plainToolTip(m_sortHint);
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
    if (!m_readOnly && c.editable && fieldOfColumn(index.column()) >= 0)
        f |= c.kind == ColumnKind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool QueryTableModel::writeCell(const QModelIndex &index,
                                const std::function<QVariant(const db::Field &)> &value)
{
    const GridColumn c = m_columns.at(size_t(index.column()));
    // The dataset's signals bring the views up to date, also after a refusal.
    return guarded([&] {
        db::Query *q = dataSet();
        if (q == nullptr || !q->isActive())
            return;
        moveToRow(index.row());
        db::Field &f = q->fieldByName(c.fieldName);
        const QVariant v = value(f);
        if (q->state() == db::Query::State::Browse)
            q->edit();
        f.setValue(v);
        if (c.immediatePost)
            q->post();
    });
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
        // The commit of an edited cell: a text the field refuses is
        // reported here and nothing is written.
        const QString text = value.toString();
        const QString caption = c.caption;
        return writeCell(index, [this, text, caption](const db::Field &f) {
            const db::Conversion typed = typedValue(f, text, limitsOf(dataSet(), f));
            if (!typed.ok())
                refuseTypedValue(f, text, typed.error, caption);
            return typed.value;
        });
    }
    return false;
}

// ---------------------------------------------------------------------------
// QueryGridView

QueryGridView::QueryGridView(QWidget *parent)
    : QTableView(parent), m_model(new QueryTableModel(this))
{
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Two pixels of frame, painted by event(): the focus shows there.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(2);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);

    connect(m_model, &QueryTableModel::currentRowChanged, this, &QueryGridView::followDataSet);
    connect(m_model, &QueryTableModel::endReached, this, &QueryGridView::endReached);
    connect(m_model, &QueryTableModel::fetchAllStopped, this, [this] { m_waitingForEnd.reset(); });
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
    if (event->button() == Qt::LeftButton && indexAt(compat::position(event)).isValid() && OnDblClick)
        guarded([this] { OnDblClick(this); });
}

bool QueryGridView::cellIsCut(const QModelIndex &index) const
{
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (shown != m_model->fullText(index.row(), index.column()))
        return true; // a memo shows its first line only
    // The text, the item's margins and the grid line within the cell.
    const int needed = fontMetrics().horizontalAdvance(shown)
        + 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    return needed > visualRect(index).width();
}

bool QueryGridView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (!index.isValid() || index.data(Qt::ToolTipRole).toString().isEmpty() || !cellIsCut(index)) {
        QToolTip::hideText();
        return true;
    }
    // A message of many lines: as many as three quarters of the screen hold.
    const QScreen *s = screen();
    const int height = s != nullptr ? s->availableGeometry().height() : 600;
    const int lines = height * 3 / 4 / qMax(1, QFontMetrics(QToolTip::font()).lineSpacing());
    QToolTip::showText(help->globalPos(), boundedToolTip(m_model->fullText(index.row(), index.column()), lines),
                       viewport(), visualRect(index));
    return true;
}

void QueryGridView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (m_model->fetchingAll()) {
        // Waiting for the last row: Esc gives up, and so does any other key
        // (which then does what it does).
        stopGoingToEnd();
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Copy)) {
        const QModelIndex current = currentIndex();
        if (current.isValid())
            QGuiApplication::clipboard()->setText(m_model->fullText(current.row(), current.column()));
        event->accept();
        return;
    }
    // Ctrl+End reaches the last row of the list, also of rows still on the
    // server (which come while the window answers); Ctrl+Home the first.
    // Both keep the current column.
    if (event->key() == Qt::Key_End && mods == Qt::ControlModifier) {
        event->accept();
        goToEnd();
        return;
    }
    if (event->key() == Qt::Key_O && mods == Qt::ControlModifier) {
        event->accept();
        sortByCurrentColumn();
        return;
    }
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier && toggleCheckBoxOfRow()) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex QueryGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if ((cursorAction == MoveHome || cursorAction == MoveEnd) && (modifiers & Qt::ControlModifier)
        && m_model->rowCount() > 0) {
        const int row = cursorAction == MoveHome ? 0 : m_model->rowCount() - 1;
        return m_model->index(row, currentColumn());
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

int QueryGridView::currentColumn() const
{
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        while (column < m_model->columnCount() - 1 && isColumnHidden(column))
            ++column;
    }
    return column;
}

void QueryGridView::goToEnd()
{
    m_model->fetchAll();
    if (m_model->fetchingAll())
        m_waitingForEnd.emplace(Qt::BusyCursor);
}

void QueryGridView::stopGoingToEnd()
{
    m_model->stopFetchingAll();
    m_waitingForEnd.reset();
}

void QueryGridView::endReached()
{
    m_waitingForEnd.reset();
    if (m_model->rowCount() == 0)
        return;
    const QModelIndex last = m_model->index(m_model->rowCount() - 1, currentColumn());
    setCurrentIndex(last);
    scrollTo(last);
}

bool QueryGridView::toggleCheckBoxOfRow()
{
    // Space changes the row's one check box from any of its cells (on the
    // box itself the box takes it).
    const QModelIndex current = currentIndex();
    if (!current.isValid() || (m_model->flags(current) & Qt::ItemIsUserCheckable))
        return false;
    QModelIndex box;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QModelIndex cell = m_model->index(current.row(), c);
        if (isColumnHidden(c) || !(m_model->flags(cell) & Qt::ItemIsUserCheckable))
            continue;
        if (box.isValid())
            return false; // two: which one is not for the key to guess
        box = cell;
    }
    if (!box.isValid())
        return false;
    const bool checked = box.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_model->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

void QueryGridView::sortByCurrentColumn()
{
}

void QueryGridView::mousePressEvent(QMouseEvent *event)
{
    if (m_model->fetchingAll())
        stopGoingToEnd();
    QTableView::mousePressEvent(event);
}

void QueryGridView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    update();
    viewport()->update();
}

void QueryGridView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    update();
    viewport()->update();
}

bool QueryGridView::event(QEvent *event)
{
    const bool handled = QTableView::event(event);
    // The grid that has the focus shows it on its frame, two pixels of navy;
    // without it the frame reads as one grey line.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        painter.setBrush(Qt::NoBrush);
        const QRect outer = rect().adjusted(0, 0, -1, -1);
        painter.setPen(hasFocus() ? ui::navy() : QColor(0xA0, 0xA0, 0xA0));
        painter.drawRect(outer);
        painter.setPen(hasFocus() ? ui::navy() : palette().color(QPalette::Base));
        painter.drawRect(outer.adjusted(1, 1, -1, -1));
    }
    return handled;
}

void QueryGridView::showCurrentCell()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || m_model->columns().at(size_t(current.column())).kind == ColumnKind::CheckBox)
        return;
    const QString text = m_model->fullText(current.row(), current.column());
    if (!text.isEmpty())
        showText(m_model->headerData(current.column(), Qt::Horizontal, Qt::DisplayRole).toString(), text, this);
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
        if (!m_applying && section >= 0 && section < gridModel()->columnCount() && size > 0) {
            gridModel()->column(section).width = size;
            m_userSized = true;
        }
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

void TDBGrid::sortByCurrentColumn()
{
    const int column = currentColumn();
    if (OnTitleClick && column >= 0 && column < int(m_columns.size()))
        ui::guarded([&] { OnTitleClick(m_columns[size_t(column)].get()); });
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
        // New default columns: as wide as their title and first rows need.
        m_wanted.clear();
        m_userSized = false;
        for (int i = 0; i < gridModel()->columnCount(); ++i) {
            resizeColumnToContents(i);
            m_wanted.push_back(std::max(48, columnWidth(i) + 8));
        }
        fitDefaultColumns();
    }
    m_applying = false;
    m_layoutFields = names;
    ui::QueryGridView::columnsRebuilt();
}

void TDBGrid::fitDefaultColumns()
{
    // Each column as wide as it needs up to 260 pixels; one that needs more
    // (a description) takes what the view has left, so that it is not cut
    // while there is room. Until the user sizes a column.
    if (m_userSized || m_wanted.size() != size_t(gridModel()->columnCount()))
        return;
    const QScopedValueRollback<bool> applying(m_applying, true);
    std::vector<int> widths;
    int free = viewport()->width();
    for (size_t i = 0; i < m_wanted.size(); ++i) {
        widths.push_back(std::min(m_wanted[i], 260));
        if (!isColumnHidden(int(i)))
            free -= widths.back();
    }
    for (size_t i = 0; i < m_wanted.size() && free > 0; ++i) {
        if (isColumnHidden(int(i)))
            continue;
        const int extra = std::min(m_wanted[i] - widths[i], free);
        widths[i] += extra;
        free -= extra;
    }
    for (size_t i = 0; i < widths.size(); ++i) {
        setColumnWidth(int(i), widths[i]);
        gridModel()->column(int(i)).width = widths[i];
    }
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    ui::QueryGridView::resizeEvent(event);
    fitDefaultColumns();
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
        else
            showCurrentCell();
    };
    // A sort the user gave up waiting for leaves the order, and its
    // indicator, as they were.
    connect(gridModel(), &ui::QueryTableModel::orderKept, this, [this] {
        const QSignalBlocker quiet(horizontalHeader());
        if (gridModel()->sortColumn() >= 0)
            horizontalHeader()->setSortIndicator(gridModel()->sortColumn(), gridModel()->sortOrder());
        else
            horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    // A column the user resizes (a drag on the titles) keeps the width
    // given to it; the others fit around it.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_userResizing || m_fitting || section < 0 || section >= gridModel()->columnCount() || size <= 0)
            return;
        m_userSized.insert(section);
        gridModel()->column(section).width = size;
        fitColumns();
    });
}

bool TcxGridDBTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_userResizing = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            m_userResizing = false;
    }
    return ui::QueryGridView::eventFilter(watched, event);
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
    fitColumns();
}

void TcxGridDBTableView::setHeaderAlignment(Qt::Alignment alignment)
{
    horizontalHeader()->setDefaultAlignment(alignment);
}

void TcxGridDBTableView::setSorting(int column, Qt::SortOrder order)
{
    gridModel()->setSortHint(ui::SortHint);
    // The indicator first: turning sorting on sorts by it.
    horizontalHeader()->setSortIndicator(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
    setSortingEnabled(true);
    // The titles need room for the indicator now: columns as wide as their
    // text are measured again.
    m_contentWidths.clear();
    fitColumns();
}

void TcxGridDBTableView::sortByCurrentColumn()
{
    if (!isSortingEnabled() || gridModel()->columnCount() == 0)
        return;
    // As a click on its title: ascending first, then the other way.
    const int column = currentColumn();
    const bool again = gridModel()->sortColumn() == column && gridModel()->sortOrder() == Qt::AscendingOrder;
    sortByColumn(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TcxGridDBTableView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && state() != EditingState) {
        event->accept();
        if (currentIndex().isValid())
            ui::guarded([this] { OnDblClick(this); });
        return;
    }
    ui::QueryGridView::keyPressEvent(event);
}

void TcxGridDBTableView::resizeEvent(QResizeEvent *event)
{
    ui::QueryGridView::resizeEvent(event);
    fitColumns();
}

void TcxGridDBTableView::columnsRebuilt()
{
    // The base lays the declared widths out again: fit them afterwards. The
    // header forgets its sort indicator with the rows; the model keeps the order.
    m_contentWidths.clear();
    m_fitting = true;
    ui::QueryGridView::columnsRebuilt();
    m_fitting = false;
    if (isSortingEnabled() && gridModel()->sortColumn() >= 0) {
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(gridModel()->sortColumn(), gridModel()->sortOrder());
    }
    fitColumns();
}

void TcxGridDBTableView::updateGeometries()
{
    // A scroll bar that comes or goes changes the width to fill.
    ui::QueryGridView::updateGeometries();
    if (!m_fitting)
        fitColumns();
}

int TcxGridDBTableView::contentWidth(int column) const
{
    // Measured once per reading of the rows: each fit would measure a
    // thousand rows again.
    auto known = m_contentWidths.constFind(column);
    if (known != m_contentWidths.constEnd())
        return *known;
    const int width = qMax(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column));
    if (gridModel()->rowCount() > 0)
        m_contentWidths.insert(column, width);
    return width;
}

void TcxGridDBTableView::fitColumns()
{
    if (!m_autoWidth || m_fitting)
        return;
    m_fitting = true;
    const auto &cols = gridModel()->columns();
    const QFontMetrics titles(horizontalHeader()->font());
    // The columns that keep their width, and what the others share.
    int kept = 0;
    int shared = 0;
    for (int i = 0; i < int(cols.size()); ++i) {
        if (isColumnHidden(i))
            continue;
        if (m_userSized.contains(i))
            kept += columnWidth(i);
        else if (cols[size_t(i)].fitToContent)
            kept += contentWidth(i);
        else
            shared += qMax(1, cols[size_t(i)].width);
    }
    const int available = viewport()->width() - kept;
    // Proportional widths, none narrower than its title while the titles
    // fit: a column whose share is narrower than its title takes the room
    // from the wider ones, so that together they fill the width and no more
    // (the list never scrolls sideways for them); only when even the titles
    // do not fit are the columns narrower than their titles, down to the
    // narrowest the titles allow. The widest shared column takes what
    // rounding leaves over.
    struct Shared
    {
        int column;
        int least;
        int width;
    };
    std::vector<Shared> fitted;
    for (int i = 0; i < int(cols.size()); ++i) {
        if (isColumnHidden(i) || m_userSized.contains(i))
            continue;
        if (cols[size_t(i)].fitToContent) {
            setColumnWidth(i, contentWidth(i));
            continue;
        }
        const int title = titles.horizontalAdvance(cols[size_t(i)].caption) + 12;
        const int share = shared > 0 && available > 0 ? qMax(1, cols[size_t(i)].width) * available / shared : 0;
        const int least = qMax(qMax(16, horizontalHeader()->minimumSectionSize()), title);
        fitted.push_back(Shared{i, least, qMax(least, share)});
    }
    const auto total = [&fitted] {
        int sum = 0;
        for (const Shared &f : fitted)
            sum += f.width;
        return sum;
    };
    // Down to `floor(f)` each, in proportion to what each has above it.
    const auto shrink = [&](const std::function<int(const Shared &)> &floor) {
        const int excess = total() - qMax(0, available);
        int room = 0;
        for (const Shared &f : fitted)
            room += f.width - floor(f);
        if (excess <= 0 || room <= 0)
            return;
        const int take = qMin(excess, room);
        int taken = 0;
        for (Shared &f : fitted) {
            const int part = int(qint64(f.width - floor(f)) * take / room);
            f.width -= part;
            taken += part;
        }
        for (Shared &f : fitted) // what rounding left, from the first with room
            if (taken < take && f.width > floor(f)) {
                const int part = qMin(take - taken, f.width - floor(f));
                f.width -= part;
                taken += part;
            }
    };
    const int narrowest = qMax(16, horizontalHeader()->minimumSectionSize());
    shrink([](const Shared &f) { return f.least; });
    shrink([narrowest](const Shared &) { return narrowest; });
    int widest = -1;
    for (const Shared &f : fitted) {
        setColumnWidth(f.column, f.width);
        if (widest < 0 || f.width > columnWidth(widest))
            widest = f.column;
    }
    const int used = total();
    if (widest >= 0 && available > 0 && used < available)
        setColumnWidth(widest, columnWidth(widest) + available - used);
    m_fitting = false;
}

TcxGrid::TcxGrid(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
}
