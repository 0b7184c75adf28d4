#include "widgets/DateEdit.h"

#include "db/DbError.h"
#include "db/FormatSettings.h"
#include "db/ValueText.h"
#include "widgets/DataControls.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Language.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TcxDateEdit::TcxDateEdit(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name + QStringLiteral("_edit"));
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setToolTip(QStringLiteral("Calendário"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit, 1);
    row->addWidget(m_button);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_button->setFixedWidth(18);

    // A pop-up is a window of its own: it takes the module's language here,
    // and the week starts on Sunday, as Brazilian calendars print it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setLocale(ui::moduleLocale());
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto *box = new QVBoxLayout(m_popup);
    box->setContentsMargins(4, 4, 4, 4);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    m_calendar->setGridVisible(true);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    box->addWidget(m_calendar);
    auto *buttons = new QHBoxLayout;
    auto *today = new QPushButton(QStringLiteral("Hoje"), m_popup);
    auto *clear = new QPushButton(QStringLiteral("Limpar"), m_popup);
    today->setObjectName(name + QStringLiteral("_today"));
    clear->setObjectName(name + QStringLiteral("_clear"));
    buttons->addWidget(today);
    buttons->addStretch(1);
    buttons->addWidget(clear);
    box->addLayout(buttons);

    connect(m_button, &QToolButton::clicked, this, &TcxDateEdit::DropDown);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        m_popup->hide();
        setDate(d);
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
        m_popup->hide();
        setDate(d);
    });
    connect(today, &QPushButton::clicked, this, [this] {
        m_popup->hide();
        setDate(QDate::currentDate());
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_popup->hide();
        Clear();
    });
    m_edit->installEventFilter(this);
    display(m_date);
}

void TcxDateEdit::setDate(const QDate &date)
{
    const QDate d = date.isValid() ? date : QDate();
    const bool changed = d != m_date;
    m_date = d;
    display(d);
    if (changed)
        emit dateChanged(d);
}

void TcxDateEdit::display(const QDate &date)
{
    m_edit->setText(date.isValid() ? db::FormatSettings::current().formatDate(date) : QString());
}

void TcxDateEdit::PostEditValue()
{
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        setDate(QDate());
        return;
    }
    const std::optional<QDate> d = db::FormatSettings::current().parseDate(text);
    if (!d || !d->isValid())
        refuse(m_edit->text());
    setDate(*d);
}

void TcxDateEdit::refuse(const QString &text)
{
    const db::FormatSettings &fs = db::FormatSettings::current();
    QString pattern = fs.shortDateFormat.toLower();
    pattern.replace(QLatin1Char('y'), QLatin1Char('a'));
    pattern.replace(QLatin1Char('/'), fs.dateSeparator);
    const QString label = ui::labelOf(this);
    ui::keepFocusIn(this);
    ui::MessageDlg(db::invalidValueMessage(text, label.isEmpty() ? QStringLiteral("Data") : label,
                                           QStringLiteral("informe uma data válida (%1).").arg(pattern)),
                   ui::MsgType::Warning, ui::Buttons::Ok);
    throw db::Abort();
}

void TcxDateEdit::DropDown()
{
    m_calendar->setSelectedDate(m_date.isValid() ? m_date : QDate::currentDate());
    m_popup->adjustSize();
    QPoint below = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (below.y() + m_popup->height() > area.bottom())
            below.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        below.setX(qMin(below.x(), area.right() - m_popup->width()));
    }
    m_popup->move(below);
    m_popup->show();
    m_calendar->setFocus();
}

bool TcxDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::PopupFocusReason:        // the calendar dropped down
            case Qt::ActiveWindowFocusReason: // another window, a message box
                break;
            default:
                if (!ui::keepingFocus())
                    ui::guarded([this] { PostEditValue(); });
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->modifiers() & Qt::AltModifier) && key->key() == Qt::Key_Down) {
                DropDown();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                ui::guarded([this] { PostEditValue(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}
