#include "forms/C_Global_FormXE.h"

#include "db/Query.h"
#include "widgets/Grids.h"
#include "widgets/Style.h"
#include "widgets/ToolBarStrip.h"

#include <QVBoxLayout>

TCF_Global_FormXE::TCF_Global_FormXE(QWidget *owner)
    : TForm(owner)
{
    setObjectName(QStringLiteral("CF_Global_FormXE"));
    setCaption(QStringLiteral("<Inserir um Título>"));
    setClientSize(615, 335);
    QPalette text = palette();
    text.setColor(QPalette::WindowText, Qt::black);
    setPalette(text);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    const ui::ToolBarStrip strip = ui::createToolBarStrip(this, QStringLiteral("Bevel_Panel"), QMargins(0, 2, 0, 1));
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bevel;
    m_toolRow = strip.row;

    Template_Separator1 = new TToolButton(ToolBar1, QStringLiteral("Template_Separator1"), 4);
    ToolBar1->addControl(Template_Separator1);
    Panel_Separator_1 = new TPanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setColor(Qt::white);
    Panel_Separator_1->setFixedWidth(1);
    ToolBar1->addControl(Panel_Separator_1);

    page->addWidget(Panel_ToolBar);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    page->addWidget(m_client, 1);

    KeyPreview = true;
    OnKeyPress = [this](QObject *sender, QChar &key) { FormKeyPress(sender, key); };
}

TSpeedButton *TCF_Global_FormXE::newSpeedButton(const QString &name, const QString &caption,
                                                const QString &hint, const QString &glyph)
{
    auto *b = new TSpeedButton(ToolBar1, name);
    b->setCaption(caption);
    b->setHint(hint);
    b->setGlyph(glyph);
    return b;
}

void TCF_Global_FormXE::addRightOfToolBar(QWidget *control)
{
    TToolBar::takeNoFocus(control);
    m_toolRow->addWidget(control, 0, Qt::AlignVCenter);
}

TDBGrid *TCF_Global_FormXE::dataGridOf(QWidget *control) const
{
    for (QWidget *w = control; w != nullptr && w != this; w = w->parentWidget()) {
        if (auto *grid = dynamic_cast<TDBGrid *>(w))
            return grid;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool TCF_Global_FormXE::takesEnter(const QWidget *control)
{
    return dynamic_cast<const TcxGridDBTableView *>(control) != nullptr
        || dynamic_cast<const TSpeedButton *>(control) != nullptr;
}

TFilterPanel *TCF_Global_FormXE::findFilterPanel() const
{
    for (TComponent *c : Components())
        if (auto *panel = dynamic_cast<TFilterPanel *>(c))
            return panel;
    return nullptr;
}

void TCF_Global_FormXE::FormKeyPress(QObject *, QChar &Key)
{
    if (Key != QChar(13))
        return;
    if (TDBGrid *grid = dataGridOf(ActiveControl())) {
        // The grid keeps the key; its selected column moves right, wrapping.
        if (grid->SelectedIndex() < grid->FieldCount() - 1)
            grid->setSelectedIndex(grid->SelectedIndex() + 1);
        else
            grid->setSelectedIndex(0);
        return;
    }
    if (takesEnter(ActiveControl()))
        return;
    Key = QChar(0);
    SelectNext();
}

namespace {

// The field's name as Oracle reports it. Oracle folds unquoted names to
// upper case and PostgreSQL to lower case, so on PostgreSQL a name without
// capitals is compared in upper case: the screens' key names stay Oracle's.
QString oracleFieldName(const db::Query &dataSet, const db::Field &field)
{
    const QString name = field.fieldName();
    if (dataSet.dialect() == db::Dialect::PostgreSQL && name == name.toLower())
        return name.toUpper();
    return name;
}

} // namespace

void TCF_Global_FormXE::SetFlagKey(db::Query *DataSet, const QStringList &Keys)
{
    if (Keys.isEmpty())
        return;
    for (int i = 0; i < DataSet->fieldCount(); ++i) {
        db::Field &field = DataSet->field(i);
        // Every named key keeps in-where, so that a key of several fields
        // locates the row by all of them.
        if (Keys.contains(oracleFieldName(*DataSet, field), Qt::CaseSensitive))
            field.setProviderFlags(db::ProviderFlag::InUpdate | db::ProviderFlag::InWhere
                                   | db::ProviderFlag::InKey);
        else
            field.setProviderFlags(field.providerFlags() & ~db::ProviderFlags(db::ProviderFlag::InWhere));
    }
}

void TCF_Global_FormXE::SetFlagField(db::Query *DataSet, const QStringList &Field, db::ProviderFlags Flags)
{
    for (const QString &name : Field) {
        db::Field &field = DataSet->fieldByName(name);
        field.setProviderFlags(Flags);
        field.setRequired(false);
    }
}
