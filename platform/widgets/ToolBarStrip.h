#pragma once

#include <QMargins>
#include <QString>

class QHBoxLayout;
class QWidget;
class TBevel;
class TPanel;
class TToolBar;

namespace ui {

// The white strip along the top of the module's windows: 52 pixels high, a
// white band of 5 above the tool bar, the tool bar (44, for buttons with the
// glyph above the caption) and a bevel line at its foot (3).
struct ToolBarStrip
{
    TPanel *panel;     // the whole strip, Panel_ToolBar
    TPanel *top;       // the band above the tool bar, Panel_TopToolBar
    TToolBar *toolBar; // ToolBar1
    TBevel *bevel;     // the line at the foot
    QHBoxLayout *row;  // the tool bar's row: a control added here sits at its right end
};

// Builds the strip in `parent`; the caller puts strip.panel into its layout.
// `toolBarMargins` places the buttons within the tool bar.
ToolBarStrip createToolBarStrip(QWidget *parent, const QString &bevelName, const QMargins &toolBarMargins);

} // namespace ui
