#include "widgets/ToolBarStrip.h"

#include "widgets/Components.h"
#include "widgets/Style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ui {

ToolBarStrip createToolBarStrip(QWidget *parent, const QString &bevelName, const QMargins &toolBarMargins)
{
    ToolBarStrip strip{};
    strip.panel = new TPanel(parent, QStringLiteral("Panel_ToolBar"));
    strip.panel->setColor(Qt::white);
    strip.panel->setFixedHeight(52);
    auto *column = new QVBoxLayout(strip.panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    strip.top = new TPanel(strip.panel, QStringLiteral("Panel_TopToolBar"));
    strip.top->setColor(Qt::white);
    strip.top->setFixedHeight(5);
    column->addWidget(strip.top);

    strip.row = new QHBoxLayout;
    strip.row->setContentsMargins(0, 0, 4, 0);
    strip.row->setSpacing(0);
    strip.toolBar = new TToolBar(strip.panel, QStringLiteral("ToolBar1"));
    strip.toolBar->setFixedHeight(44);
    strip.toolBar->layout()->setContentsMargins(toolBarMargins);
    setBackground(strip.toolBar, Qt::white);
    strip.row->addWidget(strip.toolBar, 1);
    column->addLayout(strip.row);

    strip.bevel = new TBevel(strip.panel, bevelName);
    column->addWidget(strip.bevel);
    return strip;
}

} // namespace ui
