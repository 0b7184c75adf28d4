#include "widgets/DataControls.h"

#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Style.h"

#include <QFocusEvent>
#include <QTimer>

#include <cmath>
#include <limits>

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
        m_links << connect(dataSet, &QObject::destroyed, this, [this] {
            m_links.clear();
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

// ---------------------------------------------------------------------------
// Text to value and back

namespace ui {

namespace {

[[noreturn]] void refuse(const db::Field &field, const QString &text, const QString &expected)
{
    MessageDlg(QStringLiteral("O valor '%1' não é válido para o campo %2: %3")
                   .arg(text, field.fieldName(), expected),
               MsgType::Warning, Buttons::Ok);
    throw db::Abort();
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const db::FormatSettings &fs = db::FormatSettings::current();
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const std::optional<QDate> date = fs.parseDate(blank < 0 ? t : t.left(blank));
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (blank >= 0) {
        const QString rest = t.mid(blank + 1).trimmed();
        const QString sep = QString(fs.timeSeparator);
        time = QTime::fromString(rest, QStringLiteral("h%1mm%1ss").arg(sep));
        if (!time.isValid())
            time = QTime::fromString(rest, QStringLiteral("h%1mm").arg(sep));
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(*date, time);
}

} // namespace

QVariant valueFromText(const db::Field &field, const QString &text)
{
    const db::FormatSettings &fs = db::FormatSettings::current();
    const db::FieldType type = field.dataType();
    // An empty entry clears the field (Oracle keeps no empty text either).
    if (text.trimmed().isEmpty())
        return QVariant();

    switch (type) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
    case db::FieldType::Int64: {
        const std::optional<double> v = fs.parseFloat(text);
        if (!v || std::floor(*v) != *v || std::fabs(*v) > 9.0e15)
            refuse(field, text, QStringLiteral("informe um número inteiro."));
        return QVariant(qlonglong(*v));
    }
    case db::FieldType::Decimal:
    case db::FieldType::WideDecimal: {
        const std::optional<double> v = fs.parseFloat(text);
        if (!v)
            refuse(field, text, QStringLiteral("informe um número."));
        QString plain = text.trimmed();
        plain.replace(fs.decimalSeparator, QLatin1Char('.'));
        const QString canonical = db::canonicalDecimal(plain);
        return canonical.isEmpty() ? QVariant(*v) : QVariant(canonical);
    }
    case db::FieldType::Float: {
        const std::optional<double> v = fs.parseFloat(text);
        if (!v)
            refuse(field, text, QStringLiteral("informe um número."));
        return QVariant(*v);
    }
    case db::FieldType::Timestamp: {
        const std::optional<QDateTime> v = parseDateTime(text);
        if (!v) {
            QString pattern = fs.shortDateFormat;
            pattern.replace(QLatin1Char('/'), fs.dateSeparator).replace(QLatin1Char('y'), QLatin1Char('a'));
            refuse(field, text, QStringLiteral("informe uma data no formato %1.").arg(pattern));
        }
        return QVariant(*v);
    }
    case db::FieldType::Boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("sim"))
            return QVariant(true);
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("não"))
            return QVariant(false);
        refuse(field, text, QStringLiteral("informe 1 (sim) ou 0 (não)."));
    }
    case db::FieldType::Blob:
        return QVariant(text.toUtf8());
    case db::FieldType::Unknown:
    case db::FieldType::Text:
    case db::FieldType::Memo:
        break;
    }
    return QVariant(text);
}

QString displayText(const QVariant &value, db::FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const db::FormatSettings &fs = db::FormatSettings::current();
    switch (type) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
    case db::FieldType::Int64:
        return QString::number(value.toLongLong());
    case db::FieldType::Decimal:
    case db::FieldType::WideDecimal:
        return fs.formatDecimalText(value.toString());
    case db::FieldType::Float:
        return fs.formatFloat(value.toDouble());
    case db::FieldType::Timestamp:
        return fs.formatDateTime(value.toDateTime());
    case db::FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::FieldType::Blob:
        return QStringLiteral("(BLOB)");
    case db::FieldType::Unknown:
    case db::FieldType::Text:
    case db::FieldType::Memo:
        break;
    }
    return value.toString();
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
    m_loading = true;
    setControlText(f ? ui::displayText(f->value(), f->dataType()) : QString());
    m_loading = false;
    m_modified = false;
}

void TDataEditLink::userEdited()
{
    if (m_loading)
        return;
    // Marked first: putting the dataset into edit state re-reads the
    // controls, and this one must keep what was just typed.
    m_modified = true;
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
    const QVariant value = ui::valueFromText(*f, controlText());
    f->setValue(value);
    m_modified = false;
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
    if (refocusing || m_exitSuppressed || !m_control->isVisible())
        return;
    const bool passed = ui::guarded([this] {
        UpdateRecord();
        if (OnExit)
            OnExit(m_control);
    });
    if (passed)
        return;
    // Refused: the focus goes back to the control once the focus change
    // that is under way has finished.
    QPointer<QWidget> control = m_control;
    QTimer::singleShot(0, m_control, [control] {
        if (!control || !ui::canFocus(control))
            return;
        refocusing = true;
        control->setFocus(Qt::OtherFocusReason);
        refocusing = false;
        if (auto *line = qobject_cast<QLineEdit *>(control.data()))
            line->selectAll();
    });
}

// ---------------------------------------------------------------------------
// TDBEdit and TDBMemo

TDBEdit::TDBEdit(QWidget *parent, const QString &name)
    : QLineEdit(parent), TDataEditLink(this)
{
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

void TDBEdit::setControlText(const QString &text)
{
    setText(text);
    setCursorPosition(0);
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    exitStep(event);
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
    setText(f ? ui::displayText(f->value(), f->dataType()) : QString());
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
    setTristate(true); // greyed shows a null or unknown value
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
    Qt::CheckState state = Qt::PartiallyChecked;
    if (f != nullptr && !f->isNull()) {
        if (f->dataType() == db::FieldType::Boolean) {
            state = f->value().toBool() ? Qt::Checked : Qt::Unchecked;
        } else {
            const QString text = ui::displayText(f->value(), f->dataType());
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
