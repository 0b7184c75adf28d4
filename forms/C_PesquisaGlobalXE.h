#pragma once

#include "widgets/Components.h"
#include "widgets/DataControls.h"
#include "widgets/Form.h"
#include "widgets/Grids.h"
#include "widgets/Menus.h"

#include "db/SearchStatement.h"

#include <QHash>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
class Query;
} // namespace db

// The global search dialog: lists the rows of any statement the calling
// code supplies, narrows them by one condition on one column, sorts them by
// a column, and returns one column of the chosen row. Every search and sort
// runs the whole statement on the server again.
//
// TF_PesquisaGlobalXE and TF_PesquisaGlobal7 are this one implementation
// under two names.
class PesquisaGlobalForm : public TForm
{
    Q_OBJECT
public:
    // Every statement of the dialog runs on `connection`.
    explicit PesquisaGlobalForm(db::Connection &connection, QWidget *owner = nullptr);
    ~PesquisaGlobalForm() override;

    TPanel *Panel_ToolBar;
    TToolBar *ToolBar1;
    TSpeedButton *B_OK;
    TSpeedButton *B_Cancela;
    TToolButton *ToolButton1;
    TSpeedButton *B_Localiza;
    TSpeedButton *B_Tabela;
    TPanel *Panel1;
    TComboBox *ComboBox1;
    TComboBox *ComboBox2;
    TEdit *Word_Search;
    TRadioButton *RadioMaiuscula;
    TRadioButton *RadioMinuscula;
    TRadioButton *RadioIdentico;
    // Below the word: a search that found nothing says so.
    TLabel *LabelAviso;
    TDBGrid *DBGrid1;
    // The statement the dialog builds. The ERP copied the provider's rows
    // into an in-memory table; a db::Query already holds the rows it read,
    // so this one object is statement, provider and table (cdsMain), and it
    // reads them as the user scrolls (RowsPerRead at a time).
    db::Query *query;
    TDataSource *DataSource1;
    TPopupMenu *PopupMenu1;
    TMenuItem *Pesquisar1;
    TMenuItem *N1;
    TMenuItem *OK1;
    TMenuItem *Cancela1;
    TPopupMenu *PopupMenu2;
    TMenuItem *Localizar1;

    // The name of the bound parameter that carries the searched value.
    static const QString ValueParam;
    // Rows read at a time, as the user scrolls.
    static constexpr int RowsPerRead = 200;

    // The condition for one operator and one value: the text that follows
    // the column expression, and the value bound to ValueParam.
    struct TPredicado
    {
        QString condicao;
        QVariant valor;
    };
    TPredicado Predicado(const QString &operador, const QString &valor) const;

    void FormShow(QObject *Sender);
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void DBGrid1DblClick(QObject *Sender);
    void DBGrid1TitleClick(TColumn *Column);
    void B_LocalizaClick(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void Word_SearchKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Pesquisar1Click(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void cdsMainAfterOpen(db::Query &DataSet);

    // Whether the search bar is in use (pgWordSearch).
    bool wordSearch() const { return m_wordSearch; }

protected:
    QVariant openSearch(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                        bool wordSearch, const QString &OrderField, const db::NamedValues &Parameters);

private:
    QWidget *createToolBar();
    QWidget *createSearchBar();
    QWidget *createList(db::Connection &connection);
    void createMenus();
    void bindHandlers();
    void prepareSearchBar(int DefaultField, int DefaultOperator);
    // A search that found nothing: the note, and the word selected, so
    // that what the user types next replaces it.
    void nothingFound();
    // What a search the user ran applied: the bar as it was then and the
    // condition. The same statement opened again starts from it, as the
    // user left it; another starts from its own.
    struct Applied
    {
        QString field;
        int op = -1;
        TRadioButton *radio = nullptr;
        QString word;
        QString where;
        QVariant value;
    };
    std::optional<Applied> m_applied;
    QHash<QString, Applied> m_searches; // by the caller's statement
    // Runs the statement as its parts now stand.
    void reopen();
    QString columnExpression(const QString &column, bool like) const;

    // The caller's statement with the condition and the ordering in force;
    // `query` runs its lines.
    db::SearchStatement m_statement;
    bool m_wordSearch = false;
};

class TF_PesquisaGlobalXE : public PesquisaGlobalForm
{
    Q_OBJECT
public:
    enum pgStyle { pgSingle, pgWordSearch };

    explicit TF_PesquisaGlobalXE(db::Connection &connection, QWidget *owner = nullptr)
        : PesquisaGlobalForm(connection, owner)
    {
        setObjectName(QStringLiteral("F_PesquisaGlobalXE"));
    }
    QString className() const override { return QStringLiteral("TF_PesquisaGlobalXE"); }

    // The value of column ResultField (from 1) of the row chosen with OK;
    // null when cancelled or when the list was empty. Parameters are bound
    // by name to the :name parameters of SQL.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = QString(), const db::NamedValues &Parameters = {})
    {
        return openSearch(SQL, ResultField, DefaultField, DefaultOperator, Style == pgWordSearch, OrderField,
                          Parameters);
    }
};

// The module-wide instance every caller uses.
extern TF_PesquisaGlobalXE *F_PesquisaGlobalXE;
