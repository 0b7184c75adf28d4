#include "widgets/Form.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorReport.h"
#include "widgets/Language.h"
#include "widgets/Style.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

TForm::TForm(QWidget *owner)
    : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(ui::formFont());
    setLocale(ui::moduleLocale());
    ui::setBackground(this, ui::buttonFace());
    ui::installKeyDispatch();
}

TForm::~TForm()
{
    // A screen may have held many rows: what it freed goes back to the
    // system once it and its children are gone, so that a host that opens
    // screens all day does not keep the largest of them.
    ui::releaseFreedMemoryLater();
}

void TForm::AfterConstruction()
{
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::centre()
{
    if (m_centred)
        return;
    m_centred = true;
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s == nullptr)
        return;
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

int TForm::ShowModal()
{
    AfterConstruction();
    m_modalResult = 0;
    m_modal = true;
    setWindowModality(Qt::ApplicationModal);
    centre();
    show();
    try {
        if (OnShow)
            OnShow(this);
    } catch (...) {
        m_modal = false;
        hide();
        throw;
    }
    if (m_modalResult == 0 && isVisible())
        exec();
    m_modal = false;
    if (m_modalResult == 0)
        m_modalResult = ui::mrCancel;
    return m_modalResult;
}

void TForm::Show()
{
    AfterConstruction();
    if (!isVisible())
        setWindowModality(Qt::NonModal);
    centre();
    show();
    activateWindow();
    if (OnShow)
        OnShow(this);
}

void TForm::Close()
{
    if (m_modal) {
        setModalResult(ui::mrCancel);
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        hide();
        break;
    case caFree:
        hide();
        deleteLater();
        break;
    case caMinimize:
        showMinimized();
        break;
    }
}

void TForm::setModalResult(int result)
{
    m_modalResult = result;
    if (!m_modal || result == 0)
        return;
    TCloseAction action = caHide;
    const bool agreed = ui::guarded([&] {
        if (OnClose)
            OnClose(this, action);
    });
    if (!agreed || action == caNone) {
        m_modalResult = 0;
        return;
    }
    QDialog::done(result);
    if (action == caFree)
        deleteLater();
}

QWidget *TForm::ActiveControl() const
{
    QWidget *w = focusWidget();
    return w == this ? nullptr : w;
}

void TForm::setActiveControl(QWidget *control)
{
    if (control == nullptr) {
        if (QWidget *w = focusWidget())
            w->clearFocus();
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
}

void TForm::SelectNext(bool forward)
{
    QWidget *start = focusWidget();
    for (int i = 0; i < 256; ++i) {
        focusNextPrevChild(forward);
        QWidget *now = focusWidget();
        const auto *button = qobject_cast<const QAbstractButton *>(now);
        if (now == start || now == nullptr || button == nullptr || button->isCheckable())
            return;
    }
}

void TForm::setPopupMenu(TPopupMenu *menu)
{
    if (m_popupMenu)
        m_popupMenu->detachFrom(this);
    m_popupMenu = menu;
    if (menu)
        menu->attachTo(this);
}

QList<TComponent *> TForm::Components() const
{
    QList<TComponent *> list;
    for (QObject *o : findChildren<QObject *>())
        if (auto *c = dynamic_cast<TComponent *>(o))
            list.append(c);
    return list;
}

void TForm::previewKey(QChar &key)
{
    if (KeyPreview && OnKeyPress)
        OnKeyPress(this, key);
}

void TForm::closeEvent(QCloseEvent *event)
{
    if (m_modal) {
        setModalResult(ui::mrCancel);
        if (m_modalResult == 0)
            event->ignore();
        else
            event->accept();
        return;
    }
    TCloseAction action = caHide;
    const bool agreed = ui::guarded([&] {
        if (OnClose)
            OnClose(this, action);
    });
    if (!agreed || action == caNone) {
        event->ignore();
        return;
    }
    if (action == caMinimize) {
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    if (action == caFree)
        deleteLater();
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Not QDialog's: Enter presses no default button (menus and the key
    // preview handle it), and Escape that no control took closes the window
    // as its close box does, through OnClose (the unsaved-changes question).
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (CloseOnEscape)
            ui::guarded([this] { Close(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && OnActivate)
        ui::guarded([this] { OnActivate(this); });
}

void TForm::showEvent(QShowEvent *event)
{
    if (!m_created)
        ui::guarded([this] { AfterConstruction(); });
    centre();
    QDialog::showEvent(event);
}
