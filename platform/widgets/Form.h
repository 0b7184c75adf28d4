#pragma once

#include "widgets/Components.h"
#include "widgets/KeyDispatch.h"
#include "widgets/Menus.h"

#include <QDialog>
#include <QPointer>

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(QObject *Sender, TCloseAction &Action)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;

// A window of the module, with the ERP form's life: a creation event once
// its components exist, show / activate / close events, key preview, a
// popup menu, a modal run that ends when ModalResult is set, and a close
// that asks OnClose first. Escape closes it as its close box does, unless
// the window is one that Escape must not close (CloseOnEscape).
class TForm : public QDialog, public TComponent, public ui::KeyPreviewWindow
{
    Q_OBJECT
public:
    explicit TForm(QWidget *owner = nullptr);
    ~TForm() override;
    QString className() const override { return QStringLiteral("TForm"); }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TKeyPressEvent OnKeyPress;
    bool KeyPreview = false;
    // Escape that no control took closes the window (its close box's way).
    bool CloseOnEscape = true;

    // Runs OnCreate, once. C++ constructors cannot reach a derived class's
    // handlers, so createForm() and the first show call this.
    void AfterConstruction();

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    // Fixed client area (the ERP's single border).
    void setClientSize(int width, int height);

    // Shows the form modally and returns its modal result. OnShow runs first,
    // and an error it raises ends ShowModal with the form hidden.
    int ShowModal();
    // Shows the form without waiting.
    void Show();
    // Closes as the ERP does: a modal form ends its run with mrCancel, after
    // OnClose agreed; a modeless form is hidden (or freed, or minimised).
    void Close();
    // Schedules the destruction once control returns to the event loop.
    void Release() { deleteLater(); }

    int ModalResult() const { return m_modalResult; }
    // A non-zero result ends a modal run when OnClose agrees. An error in
    // OnClose is reported and keeps the form open (the ERP's CloseModal).
    void setModalResult(int result);
    bool isModalRunning() const { return m_modal; }

    // The control with the focus in this form (or that will get it).
    QWidget *ActiveControl() const;
    // nullptr takes the focus away from every control of the form.
    void setActiveControl(QWidget *control);
    // The control that the form's definition focuses first.
    QWidget *DefinedActiveControl() const { return m_definedActive; }
    void setDefinedActiveControl(QWidget *control) { m_definedActive = control; }
    // Moves the focus to the next control in tab order that takes an entry
    // (Enter's way through a form): a button, which Tab reaches, is passed.
    void SelectNext(bool forward = true);

    TPopupMenu *PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(TPopupMenu *menu);

    // Every component owned by the form, in ownership order.
    QList<TComponent *> Components() const;

    // With KeyPreview on, OnKeyPress sees the key first.
    void previewKey(QChar &key) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void centre();

    bool m_created = false;
    bool m_modal = false;
    bool m_centred = false;
    int m_modalResult = 0;
    QPointer<QWidget> m_definedActive;
    QPointer<TPopupMenu> m_popupMenu;
};

// Creates a form and runs its creation event, as the ERP's constructor does.
template <class Form, class... Args>
Form *createForm(Args &&...args)
{
    auto *form = new Form(std::forward<Args>(args)...);
    form->AfterConstruction();
    return form;
}
