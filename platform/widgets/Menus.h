#pragma once

#include "widgets/Components.h"
#include "widgets/KeyDispatch.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>

class QMenu;
class TPopupMenu;

// A menu item: caption ("-" makes a separator), shortcut, enabled, visible
// and a click handler. Its shortcut acts only where its menu is attached to a
// control (see TPopupMenu), as in the ERP.
class TMenuItem : public QAction, public TComponent
{
    Q_OBJECT
public:
    TMenuItem(TPopupMenu *menu, const QString &name, const QString &caption,
              const QKeySequence &shortCut = QKeySequence());
    QString className() const override { return QStringLiteral("TMenuItem"); }

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QKeySequence ShortCut() const { return m_shortCut; }
    void setShortCut(const QKeySequence &key);
    // Another key for the item, which the menu does not show (the ERP's
    // SecondaryShortCuts).
    void addSecondaryShortCut(const QKeySequence &key) { m_secondary.append(key); }
    // The key is one of the item's.
    bool hasShortCut(const QKeySequence &key) const;
    // The shortcut as the ERP's menus name it ("Ins", "Alt+Enter", "Ctrl+F4").
    static QString shortCutText(const QKeySequence &key);

    TNotifyEvent OnClick;
    // Runs the click handler when the item is enabled; an error reaches the caller.
    void Click();

private:
    void updateText();
    QString m_caption;
    QKeySequence m_shortCut;
    QList<QKeySequence> m_secondary;
};

// A popup menu. Attached to a control, it opens on a right click there and
// its items' shortcuts act while the focus is in that control or inside it,
// the nearest attached menu first (the ERP's rule). Unattached, it is inert.
class TPopupMenu : public QObject, public TComponent, public ui::ShortCutTarget
{
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget *owner, const QString &name = QString());
    ~TPopupMenu() override;
    QString className() const override { return QStringLiteral("TPopupMenu"); }

    // Items top to bottom.
    TMenuItem *addItem(const QString &name, const QString &caption,
                       const QKeySequence &shortCut = QKeySequence());
    QList<TMenuItem *> Items() const;
    QMenu *menu() const { return m_menu; }

    void attachTo(QWidget *control);
    void detachFrom(QWidget *control);
    // The menu attached to exactly this control, if any.
    static TPopupMenu *attachedTo(const QWidget *control);

    // The enabled item whose shortcut is the key, if any (hidden items count,
    // as in the ERP).
    TMenuItem *findShortCut(const QKeySequence &key) const;
    // Clicks the enabled item of the key, if any.
    bool runShortCut(const QKeySequence &key) override;

private:
    QMenu *m_menu;
    QList<QPointer<QWidget>> m_attached;
};
