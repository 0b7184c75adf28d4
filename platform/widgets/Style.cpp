#include "widgets/Style.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace ui {

QFont formFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(8);
    f.setBold(false);
    return f;
}

QFont boldFont()
{
    QFont f = formFont();
    f.setBold(true);
    return f;
}

QColor navy()
{
    return QColor(0x00, 0x00, 0x80);
}

QColor buttonFace()
{
    return QColor(0xF0, 0xF0, 0xF0);
}

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

bool visibleProperty(const QWidget *w)
{
    return !(w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->testAttribute(Qt::WA_WState_Hidden));
}

bool canFocus(const QWidget *w)
{
    if (w == nullptr || w->focusPolicy() == Qt::NoFocus)
        return false;
    for (const QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        if (!p->isEnabled() || (!p->isWindow() && !visibleProperty(p)))
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

} // namespace ui
