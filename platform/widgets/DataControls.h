#pragma once

#include "widgets/Components.h"

#include "db/Field.h"
#include "db/ValueText.h"

#include <QCheckBox>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "db/Query.h"

// A data source: what data-aware controls bind to. It forwards every change
// of its dataset, and lets the controls put the dataset into edit state when
// the user starts typing (AutoEdit).
class TDataSource : public QObject, public TComponent
{
    Q_OBJECT
public:
    explicit TDataSource(QObject *owner = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TDataSource"); }

    db::Query *DataSet() const { return m_dataSet; }
    void setDataSet(db::Query *dataSet);

    bool AutoEdit = true;

signals:
    void dataSetChanged();
    void stateChanged();
    void dataChanged();
    void fieldChanged(int field);
    void currentChanged();
    void rowsArrived(int first, int count);
    void readEnded();

private:
    QPointer<db::Query> m_dataSet;
    QList<QMetaObject::Connection> m_links;
};

namespace ui {

// What the column a field writes holds at most, as the server's catalog
// declares it: characters of a text and, where the server counts them (an
// Oracle VARCHAR2 of BYTE semantics), its bytes in UTF-8, digits and
// decimals of a number (0 / -1 where it declares none, or the field writes
// no column).
struct ColumnLimits
{
    int length = 0;
    int precision = 0;
    int scale = -1;
    int bytes = 0;
};
// The limits of the field's column in the dataset's update table; none when
// the catalog cannot be read.
ColumnLimits limitsOf(db::Query *dataSet, const db::Field &field);

// What a person typed into a control, as a value for the field: an empty
// entry is null for every type; anything else as db::parseValue reads it,
// within the column's limits (a fraction where the column is whole, more
// digits or characters than it holds are refused). Reports a text that does
// not fit, and shows nothing.
db::Conversion typedValue(const db::Field &field, const QString &text, const ColumnLimits &limits = {});

// Refuses a typed value where a user action is handled: a warning naming
// the value and the field, then db::Abort. The field is named as the screen
// labels it (`label`), or by its name where nothing labels it.
[[noreturn]] void refuseTypedValue(const db::Field &field, const QString &text, const QString &error,
                                   const QString &label = QString());

// Writes a value that comes from elsewhere than the keyboard (a chooser, a
// search) into the field through the same checks as typing: a value that
// does not fit is refused with the warning of refuseTypedValue.
void setCheckedValue(db::Query *dataSet, const QString &fieldName, const QString &text, const QString &label);

// A control whose exit step refused what was typed: the focus goes back to
// it once the focus change under way has finished, and the control that had
// received the focus runs no exit step meanwhile (keepingFocus()).
void keepFocusIn(QWidget *control);
bool keepingFocus();

} // namespace ui

// One control's link to one field of a data source.
class TFieldDataLink
{
public:
    TDataSource *DataSource() const { return m_source; }
    QString FieldName() const { return m_fieldName; }

    db::Query *dataSet() const;
    // The linked field of the open dataset, or nullptr.
    db::Field *field() const;
    // Puts the dataset into edit state if it browses and the source allows
    // it; true when the field can then be written.
    bool edit() const;
    bool editing() const;

protected:
    // Binds to a source and has `refresh` run on every change of its dataset.
    void followSource(QObject *receiver, TDataSource *source, const std::function<void()> &refresh);

    QPointer<TDataSource> m_source;
    QString m_fieldName;
};

// Common part of the data-aware edits: the text is written into the field
// when the control loses the focus, checked against the column's limits
// (a text is never cut); then its exit handler runs. A handler
// that raises (db::Abort for a silent refusal) keeps the focus in the control.
// takeEntry() runs the same step without the focus moving.
class TDataEditLink : public TFieldDataLink, public ui::PendingEntry
{
public:
    TNotifyEvent OnExit;
    void takeEntry() override;
    // The entry was taken and passed its check, and nothing was typed since:
    // the focus leaving runs the check no second time.
    bool entryTaken() const { return m_entryTaken && !m_modified; }
    // Writes the typed text into the field when it was changed. A text that
    // does not fit the field is refused with a warning; db::Abort follows.
    void UpdateRecord();
    bool Modified() const { return m_modified; }
    // While set, a focus change runs no exit step (the record form runs it
    // itself before saving).
    void setExitSuppressed(bool on) { m_exitSuppressed = on; }

protected:
    explicit TDataEditLink(QWidget *control) : m_control(control) {}
    virtual QString controlText() const = 0;
    virtual void setControlText(const QString &text) = 0;

    void bind(TDataSource *source, const QString &fieldName);
    void refresh(bool hard);
    void userEdited();
    // The exit step of a focus change: UpdateRecord, then OnExit.
    void exitStep(QFocusEvent *event);

    QWidget *m_control;
    bool m_modified = false;
    bool m_loading = false;
    bool m_exitSuppressed = false;
    bool m_entryTaken = false;
};

class TDBEdit : public QLineEdit, public TComponent, public TDataEditLink
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TDBEdit"); }

    void setDataSource(TDataSource *source) { bind(source, m_fieldName); }
    void setDataField(const QString &fieldName) { bind(m_source, fieldName); }

    TKeyEvent OnKeyDown;

protected:
    QString controlText() const override { return text(); }
    void setControlText(const QString &text) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_leftWithTheWindow = false; // the focus went with the window, not to another control
};

class TDBMemo : public QPlainTextEdit, public TComponent, public TDataEditLink
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TDBMemo"); }

    void setDataSource(TDataSource *source) { bind(source, m_fieldName); }
    void setDataField(const QString &fieldName) { bind(m_source, fieldName); }

protected:
    QString controlText() const override { return toPlainText(); }
    void setControlText(const QString &text) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The field's text, read-only. A text cut by the width shows whole on
// hover and on a double-click (ui::showText); it can be selected and copied.
class TDBText : public QLabel, public TComponent, public TFieldDataLink
{
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TDBText"); }

    void setDataSource(TDataSource *source);
    void setDataField(const QString &fieldName);
    // The text is wider than the control.
    bool isCut() const;

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void bindSource(TDataSource *source);
    void refresh();
};

// A check box over a field: checked when the field's text is ValueChecked,
// unchecked for ValueUnchecked and for null (a flag never set is off),
// greyed for anything else. A click writes ValueChecked or ValueUnchecked
// into the field at once.
class TDBCheckBox : public QCheckBox, public TComponent, public TFieldDataLink
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr, const QString &name = QString(),
                         const QString &caption = QString());
    QString className() const override { return QStringLiteral("TDBCheckBox"); }

    void setDataSource(TDataSource *source);
    void setDataField(const QString &fieldName);
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");
    void refresh();

protected:
    void nextCheckState() override;

private:
    void bindSource(TDataSource *source);
    bool m_loading = false;
};
