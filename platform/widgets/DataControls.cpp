#include "widgets/DataControls.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/ValueText.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"
#include "widgets/TextViewer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include <limits>
#include <optional>
#include <utility>

// ---------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(QObject *owner, const QString &name)
    : QObject(owner)
{
    setObjectName(name);
}

void TDataSource::setDataSet(db::Query *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataSet = dataSet;
    if (dataSet != nullptr) {
        m_links << connect(dataSet, &db::Query::stateChanged, this, &TDataSource::stateChanged);
        m_links << connect(dataSet, &db::Query::dataChanged, this, &TDataSource::dataChanged);
        m_links << connect(dataSet, &db::Query::fieldChanged, this, &TDataSource::fieldChanged);
        m_links << connect(dataSet, &db::Query::currentChanged, this, &TDataSource::currentChanged);
        m_links << connect(dataSet, &db::Query::rowsArrived, this, &TDataSource::rowsArrived);
        m_links << connect(dataSet, &db::Query::readEnded, this, &TDataSource::readEnded);
        m_links << connect(dataSet, &QObject::destroyed, this, [this] {
            m_links.clear();
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

// ---------------------------------------------------------------------------
// What a person typed

namespace ui {

ColumnLimits limitsOf(db::Query *dataSet, const db::Field &field)
{
    if (dataSet == nullptr || dataSet->connection() == nullptr)
        return {};
    try {
        const QString table = dataSet->updateTableName();
        if (table.isEmpty())
            return {};
        const db::TableInfo &info = dataSet->connection()->tableInfo(table);
        // Where the driver tells the origin, only a column of that table has
        // limits here; Oracle's client does not tell: the column of the
        // field's name.
        const db::ColumnInfo *column = field.origin().known()
            ? (field.origin().table == info.id ? info.column(field.origin().column) : nullptr)
            : info.columnNamed(field.fieldName());
        if (column == nullptr)
            return {};
        return ColumnLimits{column->length, column->precision, column->scale, column->byteLength};
    } catch (const db::SessionLost &) {
        throw; // reported where the user acted, once
    } catch (const std::exception &) {
        // Without the catalog the server's own check still holds.
        return {};
    }
}

namespace {

// The digits of a number before and after its decimal point, without the
// zeros that count for nothing; nullopt for a value with an exponent.
std::optional<std::pair<int, int>> digitsOf(const QVariant &value, db::FieldType type)
{
    QString text;
    if (db::isInteger(type))
        text = QString::number(value.toLongLong());
    else if (db::isExactDecimal(type))
        text = value.toString();
    else
        text = db::numberText(QString::number(value.toDouble(), 'g', 15));
    if (text.isEmpty() || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return std::nullopt;
    if (text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    QString fraction = text.section(QLatin1Char('.'), 1);
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return std::make_pair(int(whole.size()), int(fraction.size()));
}

// Why a parsed value does not fit the column, or empty.
QString beyondLimits(const QVariant &value, db::FieldType type, const ColumnLimits &limits)
{
    if (!db::isNumeric(type)) {
        if (limits.length > 0 && type == db::FieldType::Text && value.toString().size() > limits.length)
            return QStringLiteral("informe no máximo %1 caracteres.").arg(limits.length);
        // The server counts bytes: an accented letter takes two.
        if (limits.bytes > 0 && type == db::FieldType::Text && value.toString().toUtf8().size() > limits.bytes)
            return QStringLiteral("o texto ocupa %1 bytes e o campo guarda no máximo %2 (uma letra acentuada "
                                  "ocupa 2).")
                .arg(value.toString().toUtf8().size())
                .arg(limits.bytes);
        return QString();
    }
    if (limits.scale < 0)
        return QString();
    const auto digits = digitsOf(value, type);
    if (!digits)
        return QString();
    const int wholeDigits = limits.precision > 0 ? limits.precision - limits.scale : -1;
    if (digits->second > limits.scale) {
        if (limits.scale == 0)
            return QStringLiteral("informe um número inteiro.");
        return QStringLiteral("informe um número com no máximo %1 casas decimais.").arg(limits.scale);
    }
    if (wholeDigits >= 0 && digits->first > wholeDigits) {
        if (limits.scale == 0)
            return QStringLiteral("informe um número inteiro de no máximo %1 dígitos.").arg(wholeDigits);
        return QStringLiteral("informe um número com no máximo %1 dígitos antes das casas decimais.")
            .arg(wholeDigits);
    }
    return QString();
}

} // namespace

db::Conversion typedValue(const db::Field &field, const QString &text, const ColumnLimits &limits)
{
    // An empty entry clears the field whatever its type (Oracle keeps no
    // empty text either).
    if (text.trimmed().isEmpty())
        return {QVariant(), QString()};
    db::Conversion typed = db::parseValue(text, field.dataType());
    if (typed.ok()) {
        typed.error = beyondLimits(typed.value, field.dataType(), limits);
    } else if (db::isNumeric(field.dataType()) && limits.scale == 0) {
        // A fraction written with the other separator ("12.5" where the
        // decimal separator is ",") is still a fraction: in a whole column
        // it is told as one, as "12,5" is.
        QString other = text;
        other.replace(QLatin1Char('.'), QLatin1Char('#')).replace(QLatin1Char(','), QLatin1Char('.'));
        other.replace(QLatin1Char('#'), QLatin1Char(','));
        if (db::parseValue(other, db::FieldType::Float).ok())
            typed.error = QStringLiteral("informe um número inteiro.");
    }
    return typed;
}

void refuseTypedValue(const db::Field &field, const QString &text, const QString &error, const QString &label)
{
    // A long text is shown by its start and its length: the box stays readable.
    constexpr int Shown = 80;
    const QString shown = text.size() <= Shown
        ? text
        : QStringLiteral("%1... (%2 caracteres)").arg(text.left(Shown - 20)).arg(text.size());
    MessageDlg(db::invalidValueMessage(shown, label.isEmpty() ? field.fieldName() : label, error), MsgType::Warning,
               Buttons::Ok);
    throw db::Abort();
}

void setCheckedValue(db::Query *dataSet, const QString &fieldName, const QString &text, const QString &label)
{
    db::Field &field = dataSet->fieldByName(fieldName);
    const db::Conversion value = typedValue(field, text, limitsOf(dataSet, field));
    if (!value.ok())
        refuseTypedValue(field, text, value.error, label);
    field.setValue(value.value);
}

} // namespace ui

// ---------------------------------------------------------------------------
// TFieldDataLink

db::Query *TFieldDataLink::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TFieldDataLink::followSource(QObject *receiver, TDataSource *source, const std::function<void()> &refresh)
{
    if (source == m_source)
        return;
    if (m_source)
        QObject::disconnect(m_source, nullptr, receiver, nullptr);
    m_source = source;
    if (source == nullptr)
        return;
    // Every change of the dataset may change what the control shows.
    for (auto signal : {&TDataSource::dataSetChanged, &TDataSource::currentChanged, &TDataSource::dataChanged,
                        &TDataSource::stateChanged})
        QObject::connect(source, signal, receiver, refresh);
    QObject::connect(source, &TDataSource::fieldChanged, receiver, [refresh](int) { refresh(); });
}

db::Field *TFieldDataLink::field() const
{
    db::Query *q = dataSet();
    if (q == nullptr || !q->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return q->findField(m_fieldName);
}

bool TFieldDataLink::editing() const
{
    db::Query *q = dataSet();
    return q != nullptr
        && (q->state() == db::Query::State::Edit || q->state() == db::Query::State::Insert);
}

bool TFieldDataLink::edit() const
{
    db::Field *f = field();
    if (f == nullptr || f->readOnly())
        return false;
    if (editing())
        return true;
    db::Query *q = dataSet();
    if (!m_source->AutoEdit || q->state() != db::Query::State::Browse)
        return false;
    if (q->isEmpty())
        q->insert();
    else
        q->edit();
    return editing();
}

// ---------------------------------------------------------------------------
// TDataEditLink

namespace {
// Set while a refused exit puts the focus back, so that the control that
// had received it does not run its own exit step.
bool refocusing = false;
} // namespace

namespace ui {

void keepFocusIn(QWidget *control)
{
    QPointer<QWidget> target = control;
    QTimer::singleShot(0, control, [target] {
        if (!target || !ui::canFocus(target))
            return;
        refocusing = true;
        target->setFocus(Qt::OtherFocusReason);
        refocusing = false;
        if (auto *line = qobject_cast<QLineEdit *>(target->focusProxy() ? target->focusProxy() : target.data()))
            line->selectAll();
    });
}

bool keepingFocus()
{
    return refocusing;
}

} // namespace ui

void TDataEditLink::bind(TDataSource *source, const QString &fieldName)
{
    if (source != m_source) {
        if (m_source)
            QObject::disconnect(m_source, nullptr, m_control, nullptr);
        m_source = source;
        if (source) {
            QObject::connect(source, &TDataSource::dataSetChanged, m_control, [this] { refresh(true); });
            QObject::connect(source, &TDataSource::currentChanged, m_control, [this] { refresh(true); });
            QObject::connect(source, &TDataSource::dataChanged, m_control, [this] { refresh(false); });
            QObject::connect(source, &TDataSource::stateChanged, m_control, [this] {
                db::Query *q = dataSet();
                refresh(q == nullptr || q->state() == db::Query::State::Browse
                        || q->state() == db::Query::State::Inactive);
            });
            QObject::connect(source, &TDataSource::fieldChanged, m_control, [this](int index) {
                db::Field *f = field();
                if (f != nullptr && f->index() == index)
                    refresh(true);
            });
        }
    }
    m_fieldName = fieldName;
    refresh(true);
}

void TDataEditLink::refresh(bool hard)
{
    if (m_modified && !hard)
        return;
    db::Field *f = field();
    const QString text = f ? db::formatValue(f->value(), f->dataType(), db::TextForm::Display) : QString();
    m_loading = true;
    setControlText(text);
    m_loading = false;
    m_modified = false;
    m_entryTaken = false;
}

void TDataEditLink::userEdited()
{
    if (m_loading)
        return;
    // Marked first: putting the dataset into edit state re-reads the
    // controls, and this one must keep what was just typed.
    m_modified = true;
    m_entryTaken = false;
    bool canWrite = false;
    ui::guarded([&] { canWrite = edit(); });
    if (!canWrite)
        refresh(true);
}

void TDataEditLink::UpdateRecord()
{
    if (!m_modified)
        return;
    db::Field *f = field();
    if (f == nullptr || !edit()) {
        refresh(true);
        return;
    }
    const QString text = controlText();
    const db::Conversion typed = ui::typedValue(*f, text, ui::limitsOf(dataSet(), *f));
    if (!typed.ok())
        ui::refuseTypedValue(*f, text, typed.error, ui::labelOf(m_control));
    f->setValue(typed.value);
    m_modified = false;
}

void TDataEditLink::takeEntry()
{
    if (entryTaken())
        return;
    UpdateRecord();
    if (OnExit)
        OnExit(m_control);
    m_entryTaken = true;
}

void TDataEditLink::exitStep(QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return; // the window lost the focus, not the control
    default:
        break;
    }
    if (refocusing || m_exitSuppressed || !m_control->isVisible() || entryTaken())
        return;
    const bool passed = ui::guarded([this] {
        UpdateRecord();
        if (OnExit)
            OnExit(m_control);
    });
    if (!passed)
        ui::keepFocusIn(m_control);
}

// ---------------------------------------------------------------------------
// TDBEdit and TDBMemo

TDBEdit::TDBEdit(QWidget *parent, const QString &name)
    : QLineEdit(parent), TDataEditLink(this)
{
    setObjectName(name);
    // Nothing typed or pasted is cut: a text longer than its column holds
    // is refused by name when it is taken (UpdateRecord).
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

void TDBEdit::setControlText(const QString &text)
{
    setText(text);
    setCursorPosition(0);
}

void TDBEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Entering the field selects what it holds, so that what is typed
    // replaces it (the ERP's AutoSelect), also when a window opens with the
    // focus in it; a click places the caret, and coming back to the window
    // finds the field as it was left.
    const Qt::FocusReason reason = event->reason();
    const bool back = reason == Qt::ActiveWindowFocusReason && m_leftWithTheWindow;
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason && !back)
        selectAll();
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    m_leftWithTheWindow = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    QLineEdit::focusOutEvent(event);
    exitStep(event);
}

void TDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt and a letter is a window's accelerator, never text: one that no
    // control of the window takes types nothing (AltGr, Ctrl+Alt on Windows,
    // still types its character).
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    if (OnKeyDown) {
        int key = event->key();
        ui::guarded([&] { OnKeyDown(this, key, event->modifiers()); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

TDBMemo::TDBMemo(QWidget *parent, const QString &name)
    : QPlainTextEdit(parent), TDataEditLink(this)
{
    setObjectName(name);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });
}

void TDBMemo::setControlText(const QString &text)
{
    setPlainText(text);
}

void TDBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    exitStep(event);
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(QWidget *parent, const QString &name)
    : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    // Selected with the mouse or the keyboard and copied with Ctrl+C.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus); // not a stop of the tab order
}

bool TDBText::isCut() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

bool TDBText::event(QEvent *event)
{
    // The whole text on hover, only when the control cuts it.
    if (event->type() == QEvent::ToolTip) {
        setToolTip(isCut() ? ui::plainToolTip(text()) : QString());
        if (!isCut())
            return true;
    }
    return QLabel::event(event);
}

void TDBText::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (isCut())
        ui::showText(ui::labelOf(this), text(), this);
}

void TDBText::setDataSource(TDataSource *source)
{
    bindSource(source);
    refresh();
}

void TDBText::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    refresh();
}

void TDBText::bindSource(TDataSource *source)
{
    followSource(this, source, [this] { refresh(); });
}

void TDBText::refresh()
{
    db::Field *f = field();
    setText(f ? db::formatValue(f->value(), f->dataType(), db::TextForm::Display) : QString());
}

// ---------------------------------------------------------------------------
// TDBCheckBox

namespace {

QStringList alternatives(const QString &values)
{
    return values.split(QLatin1Char(';'));
}

bool matches(const QString &values, const QString &text)
{
    for (const QString &v : alternatives(values))
        if (v.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TDBCheckBox::TDBCheckBox(QWidget *parent, const QString &name, const QString &caption)
    : QCheckBox(caption, parent)
{
    setObjectName(name);
}

void TDBCheckBox::setDataSource(TDataSource *source)
{
    bindSource(source);
    refresh();
}

void TDBCheckBox::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    refresh();
}

void TDBCheckBox::bindSource(TDataSource *source)
{
    followSource(this, source, [this] { refresh(); });
}

void TDBCheckBox::refresh()
{
    db::Field *f = field();
    // A value that is neither is greyed; null is a flag never set: off.
    Qt::CheckState state = f != nullptr && !f->isNull() ? Qt::PartiallyChecked : Qt::Unchecked;
    if (f != nullptr && !f->isNull()) {
        if (f->dataType() == db::FieldType::Boolean) {
            state = f->value().toBool() ? Qt::Checked : Qt::Unchecked;
        } else {
            const QString text = db::formatValue(f->value(), f->dataType(), db::TextForm::Display);
            if (matches(ValueChecked, text))
                state = Qt::Checked;
            else if (matches(ValueUnchecked, text))
                state = Qt::Unchecked;
        }
    }
    m_loading = true;
    setCheckState(state);
    m_loading = false;
}

void TDBCheckBox::nextCheckState()
{
    if (m_loading)
        return;
    const bool toChecked = checkState() != Qt::Checked;
    ui::guarded([&] {
        if (!edit())
            return;
        db::Field *f = field();
        if (f->dataType() == db::FieldType::Boolean)
            f->setValue(toChecked);
        else
            f->setValue(alternatives(toChecked ? ValueChecked : ValueUnchecked).constFirst());
    });
    refresh();
}
