#pragma once

#include "widgets/Components.h"
#include "widgets/Form.h"

#include "db/Field.h"

#include <QStringList>

class QHBoxLayout;
class TDBGrid;
namespace db { class Query; }

// The base of every screen: the window style, the white tool bar strip
// along the top, Enter moving to the next control, and the two operations
// that prepare the update flags of a query's fields.
class TCF_Global_FormXE : public TForm
{
    Q_OBJECT
public:
    explicit TCF_Global_FormXE(QWidget *owner = nullptr);
    QString className() const override { return QStringLiteral("TCF_Global_FormXE"); }

    TPanel *Panel_ToolBar;
    TPanel *Panel_TopToolBar;
    TToolBar *ToolBar1;
    TBevel *Bevel_Panel;
    TPanel *Panel_Separator_1;
    TToolButton *Template_Separator1;

    // The area below the tool bar, where a screen puts its controls.
    QWidget *ClientArea() const { return m_client; }

    // Bound to the form's key preview: Enter moves to the next control, or
    // to the next column of a data grid.
    virtual void FormKeyPress(QObject *Sender, QChar &Key);

    // Marks the named fields as the row's key for generated updates (in
    // update, in where, in key); every other field leaves the where clause.
    void SetFlagKey(db::Query *DataSet, const QStringList &Keys);
    // Gives the named fields exactly Flags and makes them optional.
    void SetFlagField(db::Query *DataSet, const QStringList &Field, db::ProviderFlags Flags);

protected:
    // A flat speed button as the framework's tool bars show it, with the
    // module's glyph of that name above the caption.
    TSpeedButton *newSpeedButton(const QString &name, const QString &caption, const QString &hint,
                                 const QString &glyph);
    // Puts a control at the right end of Panel_ToolBar.
    void addRightOfToolBar(QWidget *control);
    // The plain data grid (of any derived kind) that holds the control.
    TDBGrid *dataGridOf(QWidget *control) const;
    // The control takes Enter itself: the richer grid's view, as its
    // double-click (it opens the row, or shows the cell's whole text), and
    // a button Tab has reached, as its click.
    static bool takesEnter(const QWidget *control);
    // The filter panel among the form's components, if any.
    TFilterPanel *findFilterPanel() const;

private:
    QHBoxLayout *m_toolRow;
    QWidget *m_client;
};
