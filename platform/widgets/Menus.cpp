#include "widgets/Menus.h"

#include "widgets/ErrorReport.h"
#include "widgets/KeyDispatch.h"
#include "widgets/Language.h"

#include <QMenu>
#include <QWidget>

TMenuItem::TMenuItem(TPopupMenu *menu, const QString &name, const QString &caption,
                     const QKeySequence &shortCut)
    : QAction(menu)
{
    setObjectName(name);
    m_shortCut = shortCut;
    setCaption(caption);
    connect(this, &QAction::triggered, this, [this] {
        if (OnClick)
            ui::guarded([this] { OnClick(this); });
    });
}

void TMenuItem::setCaption(const QString &caption)
{
    m_caption = caption;
    setSeparator(caption == QLatin1String("-"));
    updateText();
}

void TMenuItem::setShortCut(const QKeySequence &key)
{
    m_shortCut = key;
    updateText();
}

// The shortcut is only shown (after a tab, in the menu's shortcut column);
// it is no Qt shortcut, because TPopupMenu's key dispatch acts on it so that
// only attached menus answer, the nearest control's first.
void TMenuItem::updateText()
{
    if (isSeparator()) {
        setText(QString());
        return;
    }
    setText(m_shortCut.isEmpty() ? m_caption : m_caption + QLatin1Char('\t') + shortCutText(m_shortCut));
}

QString TMenuItem::shortCutText(const QKeySequence &key)
{
    QString text = key.toString(QKeySequence::PortableText);
    text.replace(QLatin1String("Return"), QLatin1String("Enter"));
    return text;
}

bool TMenuItem::hasShortCut(const QKeySequence &key) const
{
    return (!m_shortCut.isEmpty() && m_shortCut == key) || m_secondary.contains(key);
}

void TMenuItem::Click()
{
    if (isEnabled() && OnClick)
        OnClick(this);
}

TPopupMenu::TPopupMenu(QWidget *owner, const QString &name)
    : QObject(owner), m_menu(new QMenu(owner))
{
    setObjectName(name);
    m_menu->setObjectName(name + QStringLiteral("_menu"));
    m_menu->setLocale(ui::moduleLocale()); // a pop-up is a window of its own
    ui::installKeyDispatch();
}

TPopupMenu::~TPopupMenu()
{
    for (const QPointer<QWidget> &w : std::as_const(m_attached))
        if (w && attachedTo(w) == this)
            ui::setShortCutTarget(w, nullptr);
}

TMenuItem *TPopupMenu::addItem(const QString &name, const QString &caption, const QKeySequence &shortCut)
{
    auto *item = new TMenuItem(this, name, caption, shortCut);
    m_menu->addAction(item);
    return item;
}

QList<TMenuItem *> TPopupMenu::Items() const
{
    QList<TMenuItem *> items;
    for (QAction *a : m_menu->actions())
        if (auto *item = qobject_cast<TMenuItem *>(a))
            items.append(item);
    return items;
}

void TPopupMenu::attachTo(QWidget *control)
{
    ui::setShortCutTarget(control, this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint &pos) {
        if (attachedTo(control) == this)
            m_menu->popup(control->mapToGlobal(pos));
    });
    m_attached.append(control);
}

void TPopupMenu::detachFrom(QWidget *control)
{
    if (attachedTo(control) == this) {
        ui::setShortCutTarget(control, nullptr);
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
}

TPopupMenu *TPopupMenu::attachedTo(const QWidget *control)
{
    return dynamic_cast<TPopupMenu *>(ui::shortCutTargetOf(control));
}

TMenuItem *TPopupMenu::findShortCut(const QKeySequence &key) const
{
    for (TMenuItem *item : Items())
        if (!item->isSeparator() && item->hasShortCut(key))
            return item->isEnabled() ? item : nullptr;
    return nullptr;
}

bool TPopupMenu::runShortCut(const QKeySequence &key)
{
    TMenuItem *item = findShortCut(key);
    if (item == nullptr)
        return false;
    ui::guarded([item] { item->Click(); });
    return true;
}
