#include "widgets/TextViewer.h"

#include "widgets/Language.h"
#include "widgets/Style.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TextViewer::TextViewer(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TextViewer"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("Texto") : title);
    setLocale(ui::moduleLocale());
    setFont(ui::formFont());
    auto *box = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("TextViewerText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setPlainText(lines);
    box->addWidget(m_text);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    box->addWidget(buttons);

    // Large enough for a long message, never larger than the screen.
    QSize size(640, 400);
    if (const QScreen *s = parent != nullptr && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(size);
    m_text->setFocus(Qt::OtherFocusReason);
}

void ui::showText(const QString &title, const QString &text, QWidget *parent)
{
    TextViewer viewer(title, text, parent != nullptr ? parent->window() : nullptr);
    viewer.exec();
}
