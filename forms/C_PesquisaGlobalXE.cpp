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
    LabelAviso = new TLabel(Panel1, QStringLiteral("LabelAviso"), QStringLiteral("Nenhum registro encontrado."));
    LabelAviso->setStyleSheet(QStringLiteral("color: #A00000"));
    LabelAviso->setVisible(false);

    auto *word = new QVBoxLayout;
    word->setSpacing(1);
    word->setContentsMargins(0, 0, 0, 0);
    word->addStretch(1);
    word->addWidget(Word_Search);
    word->addWidget(LabelAviso);
    word->addStretch(1);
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
    bar->addLayout(word, 1);
    bar->addLayout(radios);
    return Panel1;
}

QWidget *PesquisaGlobalForm::createList(db::Connection &connection)
{
    query = new db::Query(&connection, this);
    query->setObjectName(QStringLiteral("cdsMain"));
    // The server orders and narrows the rows; the list holds the ones the
    // user has scrolled to, read on as the grid asks for more, on a session
    // of its own: the window answers while the server computes them.
    query->setFetchRows(RowsPerRead);
    query->setReadInBackground(true);
    DataSource1 = new TDataSource(this, QStringLiteral("DataSource1"));
    DataSource1->setDataSet(query);
    DBGrid1 = new TDBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(DataSource1);
    DBGrid1->gridModel()->setSortHint(ui::SortHint);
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
    // The same search opened again shows what it showed: the word and the
    // condition the user searched for last.
    m_applied.reset();
    if (wordSearch && m_searches.contains(SQL)) {
        m_applied = m_searches.value(SQL);
        m_statement.where = m_applied->where;
        m_statement.setParameter(ValueParam, m_applied->value);
    }
    reopen();

    if (wordSearch) {
        prepareSearchBar(DefaultField, DefaultOperator);
        if (m_applied && ComboBox1->findText(m_applied->field) >= 0) {
            ComboBox1->setItemIndex(ComboBox1->findText(m_applied->field));
            ComboBox2->setItemIndex(m_applied->op);
            m_applied->radio->setChecked(true);
        }
        Word_Search->setText(m_applied ? m_applied->word : QString());
    }
    LabelAviso->setVisible(wordSearch && m_applied && query->isEmpty());
    B_Localiza->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Pesquisar1->setEnabled(wordSearch);
    m_wordSearch = wordSearch;

    const int result = ShowModal();
    if (wordSearch) {
        if (m_applied)
            m_searches.insert(SQL, *m_applied);
        else
            m_searches.remove(SQL);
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
        LabelAviso->setVisible(false);
        query->close();
        reopen();
        TRadioButton *radio = RadioIdentico->isChecked() ? RadioIdentico
            : RadioMinuscula->isChecked()                ? RadioMinuscula
                                                         : RadioMaiuscula;
        m_applied = Applied{ComboBox1->currentText(), ComboBox2->ItemIndex(), radio, Word_Search->text(),
                            m_statement.where, predicado.valor};
    }
    const int rows = query->recordCount();
    if (rows == 1)
        B_OK->Click();
    else if (rows >= 2)
        query->first();
    else
        nothingFound();
}

void PesquisaGlobalForm::nothingFound()
{
    LabelAviso->setVisible(m_wordSearch);
    if (m_wordSearch && isVisible()) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    }
}

void PesquisaGlobalForm::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
    LabelAviso->setVisible(false);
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
    // Enter with nothing to pick is no choice: the user is told and goes on
    // typing the word.
    if (!query->isActive() || query->isEmpty()) {
        nothingFound();
        return;
    }
    B_OK->Click();
}

void PesquisaGlobalForm::Cancela1Click(QObject *)
{
    B_Cancela->Click();
}

void PesquisaGlobalForm::Localizar1Click(QObject *)
{
    B_Localiza->Click();
    // The rows found take the focus; none found leaves it in the word.
    if (isVisible() && query->isActive() && !query->isEmpty())
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void PesquisaGlobalForm::cdsMainAfterOpen(db::Query &)
{
    for (TColumn *column : DBGrid1->Columns())
        if (column->FieldName().toUpper() == QLatin1String("ROWID"))
            column->setVisible(false);
}
