#include "forms/C_PesquisaGlobalXE.h"

#include "db/Connection.h"
#include "db/Identifier.h"
#include "db/Query.h"
#include "Process.h"
#include "QtCompat.h"
#include "widgets/Cursor.h"
#include "widgets/Dialogs.h"
#include "widgets/Style.h"
#include "widgets/ToolBarStrip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

TF_PesquisaGlobalXE *F_PesquisaGlobalXE = nullptr;

const QString PesquisaGlobalForm::ValueParam = QStringLiteral("valor_pesquisa");

namespace {

// Only a to z change case: the ERP's UpperCase and LowerCase leave accented
// letters alone, so "açúcar" is searched as "AçúCAR".
QString asciiUpper(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

QString asciiLower(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

QIcon searchIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ui::navy(), 3));
    p.setBrush(QColor(0xDD, 0xEE, 0xFF));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(QPen(ui::navy(), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    return QIcon(pm);
}

} // namespace

PesquisaGlobalForm::PesquisaGlobalForm(db::Connection &connection, QWidget *owner)
    : TForm(owner)
{
    setCaption(QStringLiteral("Pesquisa "));
    // The user may make it larger for long descriptions; the dialog lives
    // as long as the module, so it keeps that size for the session.
    resize(506, 360);
    setMinimumSize(380, 240);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowIcon(searchIcon());

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(createToolBar());
    page->addWidget(createSearchBar());
    page->addWidget(createList(connection), 1);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);
    setDefinedActiveControl(Word_Search);

    createMenus();
    bindHandlers();
}

PesquisaGlobalForm::~PesquisaGlobalForm()
{
    query->afterOpen = nullptr;
}

QWidget *PesquisaGlobalForm::createToolBar()
{
    // The dialog's buttons stand 4 pixels in from the left and one higher
    // than the framework forms' buttons.
    const ui::ToolBarStrip strip = ui::createToolBarStrip(this, QStringLiteral("Bevel1"), QMargins(4, 1, 0, 2));
    Panel_ToolBar = strip.panel;
    ToolBar1 = strip.toolBar;

    auto button = [this](const QString &name, const QString &caption, const QString &glyph) {
        auto *b = new TSpeedButton(ToolBar1, name);
        b->setCaption(caption);
        b->setGlyph(glyph);
        return b;
    };
    B_OK = button(QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("go-jump"));
    B_Cancela = button(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QStringLiteral("process-stop"));
    ToolButton1 = new TToolButton(ToolBar1, QStringLiteral("ToolButton1"), 8, TToolButton::Divider);
    B_Localiza = button(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), QStringLiteral("edit-find"));
    B_Localiza->setHint(QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    B_Tabela = button(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QStringLiteral("x-office-spreadsheet"));
    B_Tabela->hide();
    for (QWidget *w : {static_cast<QWidget *>(B_OK), static_cast<QWidget *>(B_Cancela),
                       static_cast<QWidget *>(ToolButton1), static_cast<QWidget *>(B_Localiza),
                       static_cast<QWidget *>(B_Tabela)})
        ToolBar1->addControl(w);
    return Panel_ToolBar;
}

QWidget *PesquisaGlobalForm::createSearchBar()
{
    Panel1 = new TPanel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    ComboBox1 = new TComboBox(Panel1, QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(130);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(14);
    ComboBox2 = new TComboBox(Panel1, QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    Word_Search = new TEdit(Panel1, QStringLiteral("Word_Search"));
    RadioMaiuscula = new TRadioButton(Panel1, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula = new TRadioButton(Panel1, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = new TRadioButton(Panel1, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    RadioMaiuscula->setChecked(true);

    auto *radios = new QVBoxLayout;
    radios->setSpacing(0);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(6);
    bar->addWidget(ComboBox1, 0, Qt::AlignVCenter);
    bar->addWidget(ComboBox2, 0, Qt::AlignVCenter);
    bar->addWidget(Word_Search, 1, Qt::AlignVCenter);
    bar->addLayout(radios);
    return Panel1;
}

QWidget *PesquisaGlobalForm::createList(db::Connection &connection)
{
    query = new db::Query(&connection, this);
    query->setObjectName(QStringLiteral("cdsMain"));
    // The server orders and narrows the rows; the list holds the ones the
    // user has scrolled to, read on as the grid asks for more.
    query->setFetchRows(RowsPerRead);
    DataSource1 = new TDataSource(this, QStringLiteral("DataSource1"));
    DataSource1->setDataSet(query);
    DBGrid1 = new TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(DataSource1);
    return DBGrid1;
}

void PesquisaGlobalForm::createMenus()
{
    PopupMenu1 = new TPopupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                                     QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->addItem(QStringLiteral("N1"), QStringLiteral("-"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu1);
    PopupMenu1->attachTo(DBGrid1);
    PopupMenu2 = new TPopupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                     QKeySequence(Qt::Key_Return));
    PopupMenu2->attachTo(Word_Search);
}

void PesquisaGlobalForm::bindHandlers()
{
    OnShow = [this](QObject *s) { FormShow(s); };
    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    DBGrid1->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGrid1->OnTitleClick = [this](TColumn *c) { DBGrid1TitleClick(c); };
    Word_Search->OnChange = [this](QObject *s) { Word_SearchChange(s); };
    Word_Search->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { Word_SearchKeyDown(s, k, m); };
    Pesquisar1->OnClick = [this](QObject *s) { Pesquisar1Click(s); };
    OK1->OnClick = [this](QObject *s) { OK1Click(s); };
    Cancela1->OnClick = [this](QObject *s) { Cancela1Click(s); };
    Localizar1->OnClick = [this](QObject *s) { Localizar1Click(s); };
    query->afterOpen = [this](db::Query &q) { cdsMainAfterOpen(q); };
}

QVariant PesquisaGlobalForm::openSearch(const QString &SQL, int ResultField, int DefaultField,
                                        int DefaultOperator, bool wordSearch, const QString &OrderField,
                                        const db::NamedValues &Parameters)
{
    query->close();
    m_statement = db::SearchStatement{SQL, QString(), Parameters, QString()};
    if (!OrderField.isEmpty())
        m_statement.order = db::SearchStatement::orderByColumn(query->dialect(), OrderField.trimmed());
    reopen();

    if (wordSearch) {
        prepareSearchBar(DefaultField, DefaultOperator);
        if (SQL == m_lastSql && ComboBox1->findText(m_lastField) >= 0) {
            ComboBox1->setItemIndex(ComboBox1->findText(m_lastField));
            ComboBox2->setItemIndex(m_lastOperator);
        }
    }
    B_Localiza->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Pesquisar1->setEnabled(wordSearch);
    m_wordSearch = wordSearch;

    const int result = ShowModal();
    if (wordSearch) {
        m_lastSql = SQL;
        m_lastField = ComboBox1->currentText();
        m_lastOperator = ComboBox2->ItemIndex();
    }
    QVariant value;
    if (result == ui::mrOk && query->isActive() && !query->isEmpty())
        value = query->field(ResultField - 1).value();
    query->close();
    // The rows of a long list go back to the system with the list.
    compat::releaseFreedMemory();
    return value;
}

void PesquisaGlobalForm::prepareSearchBar(int DefaultField, int DefaultOperator)
{
    ComboBox1->clear();
    const QStringList names = query->fieldNames();
    ComboBox1->addItems(names);
    int rowid = -1;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).toUpper() == QLatin1String("ROWID"))
            rowid = i;
    ComboBox1->setItemIndex(DefaultField - 1 < ComboBox1->count() ? DefaultField - 1 : -1);
    if (rowid >= 0) {
        // Removing the selected entry leaves none selected, as the ERP's list does.
        const bool selected = ComboBox1->ItemIndex() == rowid;
        ComboBox1->removeItem(rowid);
        if (selected)
            ComboBox1->setItemIndex(-1);
    }
    ComboBox2->setItemIndex(DefaultOperator - 1 < ComboBox2->count() ? DefaultOperator - 1 : -1);
}

void PesquisaGlobalForm::reopen()
{
    query->setSql(m_statement.lines(query->dialect()));
    query->clearParams();
    for (const db::NamedValue &p : std::as_const(m_statement.parameters))
        query->setParam(p.name, p.value);
    query->open();
}

QString PesquisaGlobalForm::columnExpression(const QString &column, bool like) const
{
    const QString name = db::quoteIdentifier(query->dialect(), column);
    if (query->dialect() == db::Dialect::Oracle) {
        if (RadioMaiuscula->isChecked())
            return QStringLiteral("Upper(%1)").arg(name);
        if (RadioMinuscula->isChecked())
            return QStringLiteral("Lower(%1)").arg(name);
        return name;
    }
    // PostgreSQL has no Upper or LIKE for numbers and dates; Oracle turns
    // them into text on its own, so the twin does it explicitly. Oracle's
    // Upper and Lower change every letter (ç to Ç); under the C locale
    // PostgreSQL's change only a to z, so the twin uses ICU's root rules.
    if (RadioMaiuscula->isChecked())
        return QStringLiteral("Upper(CAST(%1 AS text) COLLATE \"und-x-icu\")").arg(name);
    if (RadioMinuscula->isChecked())
        return QStringLiteral("Lower(CAST(%1 AS text) COLLATE \"und-x-icu\")").arg(name);
    return like ? QStringLiteral("CAST(%1 AS text)").arg(name) : name;
}

PesquisaGlobalForm::TPredicado PesquisaGlobalForm::Predicado(const QString &operador, const QString &valor) const
{
    const QString v = valor.trimmed();
    const QString param = QLatin1Char(':') + ValueParam;
    // Oracle keeps no empty text: an empty value is null, which nothing equals.
    auto bound = [](const QString &text) {
        return text.isEmpty() ? compat::nullOf(QMetaType::QString) : QVariant(text);
    };
    // A backslash is an ordinary character in Oracle's LIKE, PostgreSQL's
    // default escape character otherwise.
    const QString like = query->dialect() == db::Dialect::Oracle
        ? QStringLiteral("LIKE ") + param
        : QStringLiteral("LIKE ") + param + QStringLiteral(" ESCAPE ''");
    if (operador == QLatin1String("Iniciado"))
        return {like, bound(v + QLatin1Char('%'))};
    if (operador == QLatin1String("Finalizado"))
        return {like, bound(QLatin1Char('%') + v)};
    if (operador == QLatin1String("Contendo"))
        return {like, bound(QLatin1Char('%') + v + QLatin1Char('%'))};
    return {operador + QLatin1Char(' ') + param, bound(v)};
}

void PesquisaGlobalForm::FormShow(QObject *)
{
    if (m_wordSearch) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void PesquisaGlobalForm::B_OKClick(QObject *)
{
    setModalResult(ui::mrOk);
}

void PesquisaGlobalForm::B_CancelaClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

void PesquisaGlobalForm::DBGrid1DblClick(QObject *)
{
    B_OK->Click();
}

void PesquisaGlobalForm::DBGrid1TitleClick(TColumn *Column)
{
    ui::HourglassCursor hourglass;
    m_statement.order = db::SearchStatement::orderByColumn(query->dialect(), Column->FieldName());
    query->close();
    reopen();
}

void PesquisaGlobalForm::B_LocalizaClick(QObject *)
{
    {
        ui::HourglassCursor hourglass;
        const QString op = ComboBox2->currentText();
        const bool like = op == QLatin1String("Iniciado") || op == QLatin1String("Finalizado")
            || op == QLatin1String("Contendo");
        QString value = Word_Search->text();
        if (RadioMaiuscula->isChecked())
            value = asciiUpper(value);
        else if (RadioMinuscula->isChecked())
            value = asciiLower(value);
        // The new condition replaces the previous one; the ordering stays.
        const TPredicado predicado = Predicado(op, value);
        m_statement.where = columnExpression(ComboBox1->currentText(), like) + QLatin1Char(' ') + predicado.condicao;
        m_statement.setParameter(ValueParam, predicado.valor);
        query->close();
        reopen();
    }
    const int rows = query->recordCount();
    if (rows == 1)
        B_OK->Click();
    else if (rows >= 2)
        query->first();
}

void PesquisaGlobalForm::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void PesquisaGlobalForm::Word_SearchKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        B_Localiza->Click();
        Key = 0;
    }
}

void PesquisaGlobalForm::Pesquisar1Click(QObject *)
{
    B_Localiza->Click();
}

void PesquisaGlobalForm::OK1Click(QObject *)
{
    B_OK->Click();
}

void PesquisaGlobalForm::Cancela1Click(QObject *)
{
    B_Cancela->Click();
}

void PesquisaGlobalForm::Localizar1Click(QObject *)
{
    B_Localiza->Click();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void PesquisaGlobalForm::cdsMainAfterOpen(db::Query &)
{
    for (TColumn *column : DBGrid1->Columns())
        if (column->FieldName().toUpper() == QLatin1String("ROWID"))
            column->setVisible(false);
}
