#include "ProgressWindow.h"

#include "widgets/Language.h"
#include "widgets/Style.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Gerando Arquivos NeoGrid/Virivovo"));
    setLocale(ui::moduleLocale());
    setFont(ui::formFont());
    setWindowModality(Qt::ApplicationModal);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(16, 12, 16, 12);
    m_company = new QLabel(this);
    m_file = new QLabel(this);
    m_lines = new QLabel(this);
    for (QLabel *label : {m_company, m_file, m_lines}) {
        label->setTextFormat(Qt::PlainText);
        box->addWidget(label);
    }
    m_company->setFont(ui::boldFont());
    m_company->setMinimumWidth(380);
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &ProgressWindow::showLines);
    auto *buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("b_cancelarGeracao"));
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressWindow::reject);
    box->addWidget(buttons);
}

void ProgressWindow::step(int company, const QString &file)
{
    if (!isVisible()) {
        show(); // modal: it comes to the front and takes the keys
        m_cancel->setFocus(Qt::OtherFocusReason);
    }
    // Each file's statement is computed by the server before its first row
    // comes, which can take a while: the window says so, and for how long.
    m_sinceStep.start();
    m_clock->start();
    lines(company, file, 0);
}

void ProgressWindow::lines(int company, const QString &file, qint64 count)
{
    m_company->setText(QStringLiteral("Empresa %1").arg(company));
    m_file->setText(QStringLiteral("Gravando %1").arg(file));
    m_count = count;
    if (count > 0)
        m_clock->stop();
    showLines();
}

void ProgressWindow::showLines()
{
    const QString text = m_count > 0 || !m_sinceStep.isValid()
        ? QStringLiteral("Linhas gravadas: %1").arg(ui::moduleLocale().toString(m_count))
        : QStringLiteral("O servidor está preparando os dados: %1 s").arg(m_sinceStep.elapsed() / 1000);
    m_lines->setText(m_cancelled ? text + QStringLiteral(" — cancelando…") : text);
}

void ProgressWindow::reject()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancel->setEnabled(false);
    showLines();
    emit cancelRequested();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The window goes with the run; its close box only cancels.
    event->ignore();
    reject();
}
