#pragma once

#include <QColor>
#include <QFont>

class QWidget;

// The look shared by every window of the module: a tidy business
// application on the system's sans font, white tool bar strips, bold navy
// captions on the tool bar buttons.
namespace ui {

QFont formFont();          // the system sans font at 8 point, where the ERP asks for "MS Sans Serif" 8
QFont boldFont();          // the same, bold
QColor navy();             // the ERP's clNavy
QColor buttonFace();       // the ERP's clBtnFace, the background of forms
void setBackground(QWidget *w, const QColor &colour);

// Whether a control's own Visible property is set, independent of whether its
// window is shown yet (Qt's isVisible() is false for every child of a window
// that was not shown).
bool visibleProperty(const QWidget *w);
// Whether the control may take the focus: enabled and visible itself and in
// every parent up to its window.
bool canFocus(const QWidget *w);

} // namespace ui
