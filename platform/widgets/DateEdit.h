#pragma once

#include "widgets/Components.h"

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCalendarWidget;
class QFrame;

// A date edit that may hold no date: the date typed with the module's short
// date format, or picked in a drop-down calendar that also offers "Hoje"
// (today) and "Limpar" (no date). A typed date is taken when the edit loses
// the focus or on Enter. A text that is no date is refused: a warning names
// it, the focus stays in the edit with the text as typed, and the edit keeps
// its date; nothing is ever put back in silence.
class TcxDateEdit : public QWidget, public TComponent, public ui::PendingEntry
{
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TcxDateEdit"); }

    // The date; an invalid QDate when the edit holds none.
    QDate Date() const { return m_date; }
    void setDate(const QDate &date);
    void Clear() { setDate(QDate()); }
    // Takes the typed text as the date now. A text that is no date is
    // refused with the warning, and db::Abort reaches the caller.
    void PostEditValue();
    void takeEntry() override { PostEditValue(); }

    QLineEdit *editor() const { return m_edit; }
    // Opens the drop-down calendar.
    void DropDown();
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void dateChanged(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void display(const QDate &date);
    [[noreturn]] void refuse(const QString &text);

    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QCalendarWidget *m_calendar;
    QDate m_date;
};
