#include "widgets/Components.h"

#include "widgets/ErrorReport.h"
#include "widgets/Glyphs.h"
#include "widgets/Style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>

TPanel::TPanel(QWidget *parent, const QString &name)
    : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
}

void TPanel::setColor(const QColor &colour)
{
    ui::setBackground(this, colour);
}

TBevel::TBevel(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    setFixedHeight(3);
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, y, width(), y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width(), y + 1);
}

TLabel::TLabel(QWidget *parent, const QString &name, const QString &caption)
    : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText);
    setText(caption);
}

namespace {

// The text's lines, none longer than the tool tip's line length: a long
// line is broken at the last blank that fits, or where it must.
QStringList toolTipLines(const QString &text)
{
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (QString line : all.split(QLatin1Char('\n'))) {
        while (line.size() > ui::ToolTipLineLength) {
            int cut = line.lastIndexOf(QLatin1Char(' '), ui::ToolTipLineLength);
            if (cut <= 0)
                cut = ui::ToolTipLineLength;
            lines << line.left(cut);
            line = line.mid(cut).trimmed();
        }
        lines << line;
    }
    return lines;
}

// Lines that are laid out as they stand: Qt wraps a rich tool tip to a
// width of its own choosing, two short words onto two lines.
QString asToolTip(const QStringList &lines)
{
    return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

} // namespace

QString ui::plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return asToolTip(toolTipLines(text));
}

QString ui::boundedToolTip(const QString &text, int maxLines)
{
    if (text.isEmpty())
        return QString();
    QStringList lines = toolTipLines(text);
    maxLines = qMax(2, maxLines);
    if (lines.size() > maxLines) {
        const qsizetype cut = lines.size() - (maxLines - 1);
        lines = lines.mid(0, maxLines - 1);
        lines << QStringLiteral("… (mais %1 linhas: duplo clique ou Enter mostra o texto todo)").arg(cut);
    }
    return asToolTip(lines);
}

QString ui::labelOf(const QWidget *control)
{
    if (control == nullptr)
        return QString();
    for (const QLabel *label : control->window()->findChildren<QLabel *>()) {
        if (label->buddy() != control)
            continue;
        QString caption;
        const QString text = label->text();
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
                ++i; // "&x" is x with an accelerator, "&&" an ampersand
            caption += text.at(i);
        }
        return caption.trimmed();
    }
    return QString();
}

TEdit::TEdit(QWidget *parent, const QString &name)
    : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            ui::guarded([this] { OnChange(this); });
    });
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown) {
        int key = event->key();
        const Qt::KeyboardModifiers shift = event->modifiers();
        ui::guarded([&] { OnKeyDown(this, key, shift); });
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

TMemo::TMemo(QWidget *parent, const QString &name)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTabChangesFocus(true);
}

TComboBox::TComboBox(QWidget *parent, const QString &name)
    : QComboBox(parent)
{
    setObjectName(name);
    setEditable(false);
}

TRadioButton::TRadioButton(QWidget *parent, const QString &name, const QString &caption)
    : QRadioButton(caption, parent)
{
    setObjectName(name);
}

TCheckBox::TCheckBox(QWidget *parent, const QString &name, const QString &caption)
    : QCheckBox(caption, parent)
{
    setObjectName(name);
}

TSpeedButton::TSpeedButton(QWidget *parent, const QString &name)
    : QToolButton(parent)
{
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setIconSize(QSize(16, 16));
    setFixedSize(65, 40);
    setFont(ui::boldFont());
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::ButtonText, ui::navy());
    setPalette(p);
    connect(this, &QAbstractButton::clicked, this, [this] { ui::guarded([this] { run(); }); });
}

void TSpeedButton::setCaption(const QString &caption)
{
    setText(caption);
    fitCaption();
}

void TSpeedButton::fitCaption()
{
    // Wide and tall enough for its caption: fonts measure a little
    // differently between Qt versions.
    const QSize hint = sizeHint();
    if (!text().isEmpty() && (hint.width() > width() || hint.height() > height()))
        setFixedSize(qMax(width(), hint.width()), qMax(height(), hint.height()));
}

void TSpeedButton::setHint(const QString &hint)
{
    m_hint = hint;
    updateToolTip();
}

void TSpeedButton::setKeyHint(const QString &key)
{
    m_keyHint = key;
    updateToolTip();
}

void TSpeedButton::updateToolTip()
{
    QString tip = m_hint.trimmed();
    if (!m_keyHint.isEmpty())
        tip = tip.isEmpty() ? m_keyHint : QStringLiteral("%1 (%2)").arg(tip, m_keyHint);
    setToolTip(ui::plainToolTip(tip));
}

void TSpeedButton::setGlyph(const QIcon &glyph)
{
    setIcon(glyph);
    setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    fitCaption();
}

void TSpeedButton::setGlyph(const QString &name)
{
    setGlyph(ui::glyph(name));
    setProperty("glyph", ui::glyphPath(name));
}

void TSpeedButton::Click()
{
    run();
}

void TSpeedButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(ui::navy(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

void TSpeedButton::focusInEvent(QFocusEvent *event)
{
    QToolButton::focusInEvent(event);
    update();
}

void TSpeedButton::focusOutEvent(QFocusEvent *event)
{
    QToolButton::focusOutEvent(event);
    update();
}

void TSpeedButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void TSpeedButton::run()
{
    if (TakesEntry)
        ui::takeFocusedEntry(window());
    if (OnClick)
        OnClick(this);
}

void ui::takeFocusedEntry(QWidget *window)
{
    QWidget *focus = window != nullptr ? window->focusWidget() : nullptr;
    // A compound control (the date edit) holds the focus in a part of it.
    for (QWidget *w = focus; w != nullptr && w != window; w = w->parentWidget())
        if (auto *entry = dynamic_cast<PendingEntry *>(w)) {
            entry->takeEntry();
            return;
        }
}

TcxButton::TcxButton(QWidget *parent, const QString &name)
    : QPushButton(parent)
{
    setObjectName(name);
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            ui::guarded([this] { OnClick(this); });
    });
}

void TcxButton::setHint(const QString &hint)
{
    setToolTip(ui::plainToolTip(hint));
}

void TcxButton::Click()
{
    if (OnClick)
        OnClick(this);
}

TToolButton::TToolButton(QWidget *parent, const QString &name, int width, Style style)
    : QWidget(parent), m_style(style)
{
    setObjectName(name);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TToolButton::paintEvent(QPaintEvent *)
{
    if (m_style != Divider)
        return;
    QPainter p(this);
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(x, 3, x, height() - 4);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 3, x + 1, height() - 4);
}

TToolBar::TToolBar(QWidget *parent, const QString &name)
    : QWidget(parent)
{
    setObjectName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    row->addStretch(1);
}

void TToolBar::addControl(QWidget *w)
{
    takeNoFocus(w);
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(row->count() - 1, w, 0, Qt::AlignVCenter);
}

void TToolBar::insertControl(int index, QWidget *w)
{
    takeNoFocus(w);
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->insertWidget(qBound(0, index, row->count() - 1), w, 0, Qt::AlignVCenter);
}

void TToolBar::takeNoFocus(QWidget *w)
{
    // A button of a tool bar never takes the focus, whatever its kind: a
    // click leaves the focused edit where it is, and runs no exit check.
    if (qobject_cast<QAbstractButton *>(w) != nullptr)
        w->setFocusPolicy(Qt::NoFocus);
}

int TToolBar::indexOfControl(QWidget *w) const
{
    return layout()->indexOf(w);
}

TTabSheet::TTabSheet(QWidget *parent, const QString &name, const QString &caption)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(name);
}

TPageControl::TPageControl(QWidget *parent, const QString &name)
    : QTabWidget(parent)
{
    setObjectName(name);
}

void TPageControl::addPage(TTabSheet *page)
{
    addTab(page, page->Caption());
}

TTabSheet *TPageControl::ActivePage() const
{
    return dynamic_cast<TTabSheet *>(currentWidget());
}

void TPageControl::setActivePage(TTabSheet *page)
{
    setCurrentWidget(page);
}

TFilterPanel::TFilterPanel(QWidget *parent, const QString &name)
    : TPanel(parent, name)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    BtnSearch = new TSpeedButton(this, name + QStringLiteral("_BtnSearch"));
    BtnSearch->setCaption(QStringLiteral("Localizar"));
    BtnSearch->setGlyph(QStringLiteral("edit-find"));
    BtnClear = new TSpeedButton(this, name + QStringLiteral("_BtnClear"));
    BtnClear->setCaption(QStringLiteral("Limpar"));
    BtnClear->setGlyph(QStringLiteral("edit-clear"));
    row->addWidget(BtnSearch);
    row->addWidget(BtnClear);
}

TImageList::TImageList(QObject *owner, const QString &name)
    : QObject(owner)
{
    setObjectName(name);
}

TGridPrinter::TGridPrinter(QObject *owner, const QString &name)
    : QObject(owner)
{
    setObjectName(name);
}
