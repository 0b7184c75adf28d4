#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

// The controls the ERP's screens are made of, on Qt Widgets. Each kind keeps
// the ERP's class name (className()), the name of its instance (objectName())
// and its events as assignable handlers, so that a form can rebind or detach
// a handler as the ERP's forms do. Handlers run through ui::guarded when the
// user triggers them; a call from code (Click()) lets errors reach the caller.

// A handler with the control that raised the event.
using TNotifyEvent = std::function<void(QObject *Sender)>;
// A key-down handler: setting Key to 0 consumes the key.
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;

class TComponent
{
public:
    virtual ~TComponent() = default;
    // The ERP's class name of the kind. The record form's view-only snapshot
    // picks controls by this exact name, so a derived kind returns its own.
    virtual QString className() const = 0;
};

class TPanel : public QFrame, public TComponent
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TPanel"); }
    void setColor(const QColor &colour);
};

// A 3-pixel etched line at the foot of a panel.
class TBevel : public QWidget, public TComponent
{
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TBevel"); }

protected:
    void paintEvent(QPaintEvent *) override;
};

// A caption, shown as the text it is (never as markup). A label whose
// buddy is a control names that control in the module's messages.
class TLabel : public QLabel, public TComponent
{
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent = nullptr, const QString &name = QString(),
                    const QString &caption = QString());
    QString className() const override { return QStringLiteral("TLabel"); }
};

namespace ui {
// A text as a tool tip shows it: as the text it is, never as markup (Qt
// renders a tool tip that looks like HTML as rich text, and would load the
// images an <img> names). Line breaks are kept, a line longer than
// ToolTipLineLength characters is broken between words, and a short text
// stays on one line; empty text gives none.
QString plainToolTip(const QString &text);
// The same for a text that may be long (a stored message): at most
// `maxLines` lines, the last of them saying that the rest is cut.
QString boundedToolTip(const QString &text, int maxLines);
inline constexpr int ToolTipLineLength = 100;
// How the screen names a control: the caption of the label whose buddy it
// is, without the accelerator's "&"; empty when no label names it.
QString labelOf(const QWidget *control);

// A control that holds what the user typed until the focus leaves it (a
// data-aware edit, a date edit). takeEntry() takes it now, through the same
// check as leaving the control: a refused entry has been reported and
// throws (db::Abort), and the focus stays where it is.
class PendingEntry
{
public:
    virtual void takeEntry() = 0;

protected:
    ~PendingEntry() = default;
};
// Takes the entry of the window's focused control, if it holds one.
void takeFocusedEntry(QWidget *window);
} // namespace ui

class TEdit : public QLineEdit, public TComponent
{
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TEdit"); }

    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class TMemo : public QPlainTextEdit, public TComponent
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TMemo"); }
};

// A drop-down list (the user picks, never types).
class TComboBox : public QComboBox, public TComponent
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TComboBox"); }

    int ItemIndex() const { return currentIndex(); }
    void setItemIndex(int i) { setCurrentIndex(i); }
};

class TRadioButton : public QRadioButton, public TComponent
{
    Q_OBJECT
public:
    explicit TRadioButton(QWidget *parent = nullptr, const QString &name = QString(),
                          const QString &caption = QString());
    QString className() const override { return QStringLiteral("TRadioButton"); }
};

class TCheckBox : public QCheckBox, public TComponent
{
    Q_OBJECT
public:
    explicit TCheckBox(QWidget *parent = nullptr, const QString &name = QString(),
                       const QString &caption = QString());
    QString className() const override { return QStringLiteral("TCheckBox"); }
};

// The flat speed button of the tool bars: caption with its & accelerator,
// hint, glyph above the caption (40 high, 65 wide or as wide as the caption
// needs). Like the ERP's, a click never takes the focus, so clicking it
// leaves the focused edit where it is; one that is a tab stop is reached by
// Tab, and then Space or Enter clicks it.
class TSpeedButton : public QToolButton, public TComponent
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TSpeedButton"); }

    void setCaption(const QString &caption);
    QString Caption() const { return text(); }
    // The hint is shown as the text it is (ui::plainToolTip).
    void setHint(const QString &hint);
    QString Hint() const { return m_hint; }
    void setGlyph(const QIcon &glyph);
    // The module's glyph of that name (ui::glyph); its resource path is kept
    // in the property "glyph".
    void setGlyph(const QString &name);

    TNotifyEvent OnClick;
    // Runs the click handler as the ERP's Click does: also on a disabled
    // button, and an error reaches the caller.
    void Click();

    // A button whose action saves or generates what the screen shows takes
    // the focused control's entry first (ui::takeFocusedEntry), however it
    // is clicked: what is on screen is what runs, and a refused entry stops
    // the click.
    bool TakesEntry = false;
    // A key that clicks the button from somewhere else (a field, a grid),
    // named in its tool tip beside the hint.
    void setKeyHint(const QString &key);
    // Tab reaches it (a button beside a field or a list; never one of a
    // tool bar, whose keys are its captions' and the menus').
    void setTabStop(bool on) { setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A button Tab reached shows it: a dotted frame inside its border.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A caption wider than the button widens it, so that it is never cut.
    void fitCaption();
    void run();
    void updateToolTip();

    QString m_hint;
    QString m_keyHint;
};

// The glyph button (a push button that may show only an image).
class TcxButton : public QPushButton, public TComponent
{
    Q_OBJECT
public:
    explicit TcxButton(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TcxButton"); }

    void setHint(const QString &hint);
    TNotifyEvent OnClick;
    void Click();
};

// A tool bar item that is only space (separator) or space with an etched
// vertical line (divider).
class TToolButton : public QWidget, public TComponent
{
    Q_OBJECT
public:
    enum Style { Separator, Divider };
    TToolButton(QWidget *parent, const QString &name, int width, Style style = Separator);
    QString className() const override { return QStringLiteral("TToolButton"); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Style m_style;
};

// A row of tool bar items, left to right in the order they were added. A
// button put on a tool bar never takes the focus (takeNoFocus).
class TToolBar : public QWidget, public TComponent
{
    Q_OBJECT
public:
    explicit TToolBar(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TToolBar"); }

    void addControl(QWidget *w);
    void insertControl(int index, QWidget *w);
    int indexOfControl(QWidget *w) const;
    static void takeNoFocus(QWidget *w);
};

class TTabSheet : public QWidget, public TComponent
{
    Q_OBJECT
public:
    explicit TTabSheet(QWidget *parent = nullptr, const QString &name = QString(),
                       const QString &caption = QString());
    QString className() const override { return QStringLiteral("TTabSheet"); }
    QString Caption() const { return m_caption; }

private:
    QString m_caption;
};

class TPageControl : public QTabWidget, public TComponent
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TPageControl"); }

    void addPage(TTabSheet *page);
    TTabSheet *ActivePage() const;
    void setActivePage(TTabSheet *page);
};

// A filter panel: a search control and a clear-filter control. The single
// and list forms hand its two handlers to their "Localizar" and "Limpar
// Filtro" menu items when the form owns one.
class TFilterPanel : public TPanel
{
    Q_OBJECT
public:
    explicit TFilterPanel(QWidget *parent = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TFilterPanel"); }

    TSpeedButton *BtnSearch;
    TSpeedButton *BtnClear;
};

// A list of small images for buttons and grids.
class TImageList : public QObject, public TComponent
{
    Q_OBJECT
public:
    explicit TImageList(QObject *owner = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TImageList"); }
    QList<QIcon> Images;
};

// The grid printer of the list form: which grid it prints and that its
// preview opens maximised. No screen of the module prints.
class TGridPrinter : public QObject, public TComponent
{
    Q_OBJECT
public:
    explicit TGridPrinter(QObject *owner = nullptr, const QString &name = QString());
    QString className() const override { return QStringLiteral("TdxComponentPrinter"); }
    QWidget *Component = nullptr;
    bool PreviewMaximized = true;
};
