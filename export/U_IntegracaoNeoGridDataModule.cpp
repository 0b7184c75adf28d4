#include "U_IntegracaoNeoGridDataModule.h"

#include "ExportStatements.h"
#include "MensagemHistorico.h"

#include "data/DatabaseRoutines.h"
#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>
#include <utility>

namespace {

// A file that could not be created or written; its text goes into the
// company's history row after "Erro: ".
class ErroArquivo : public std::runtime_error
{
public:
    explicit ErroArquivo(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString &mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

QString mensagemDe(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const db::DbError *>(&e))
        return db->message();
    if (const auto *arquivo = dynamic_cast<const ErroArquivo *>(&e))
        return arquivo->mensagem();
    return QString::fromUtf8(e.what());
}

// Closes a query when the scope ends, also on error.
class Fechar
{
public:
    explicit Fechar(db::Query *query) : m_query(query) {}
    ~Fechar()
    {
        try {
            m_query->close();
        } catch (...) {
            // Closing only drops rows; nothing to report from a destructor.
        }
    }
    Fechar(const Fechar &) = delete;
    Fechar &operator=(const Fechar &) = delete;

private:
    db::Query *m_query;
};

// The recipient reads a line as its values between ";" and a file as its
// lines between CR LF, so a value holding either character would shift every
// field after it or split its line: they are removed from every value (as
// the ERP does for the address and the contact). Cleans linha from `inicio`,
// where the value begins, in place; true when a character was removed.
bool removerSeparadores(QString &linha, qsizetype inicio)
{
    QChar *dados = linha.data();
    const qsizetype fim = linha.size();
    const auto separador = [](QChar c) {
        return c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    qsizetype i = inicio;
    while (i < fim && !separador(dados[i]))
        ++i;
    if (i == fim)
        return false;
    qsizetype destino = i;
    for (++i; i < fim; ++i)
        if (!separador(dados[i]))
            dados[destino++] = dados[i];
    linha.truncate(destino);
    return true;
}

// A company's folder as text that is equal for two companies when the run
// writes both companies' files into one folder: absolute, with "." and ".."
// resolved and no separator at the end (an empty folder is the current one).
// Compared without regard to case where file names ignore it (Windows);
// two names of one folder through a link are told apart by the check's
// second look, at the folders themselves.
QString pastaComparavel(const QString &caminho)
{
    const QString texto = caminho.isEmpty() ? QStringLiteral(".") : QDir::fromNativeSeparators(caminho);
    return QDir::cleanPath(QDir(texto).absolutePath());
}

bool mesmaPasta(const QString &a, const QString &b)
{
    // File names ignore case on Windows, the system whose separator is "\\".
    const Qt::CaseSensitivity caixa =
        QDir::separator() == QLatin1Char('\\') ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (a.compare(b, caixa) == 0)
        return true;
    const QString canonicaA = QFileInfo(a).canonicalFilePath();
    return !canonicaA.isEmpty() && canonicaA == QFileInfo(b).canonicalFilePath();
}

} // namespace

// The lines of one file. They go straight to a temporary file beside the final
// one, which takes the final name only when the whole file is written: a
// failure leaves neither a partial file nor a damaged earlier one, and no file
// is held in memory.
//
// A final name that is a symbolic link is refused: QSaveFile follows the link
// and would put the file in place of the link's target, so anyone who may
// write to a shared export folder could have a run replace any file the
// exporting account may write. The name is looked at without following it,
// before the temporary file is made and again after (a link made in between).
class TF_IntegracaoNeoGridDataModule::TLinhas
{
public:
    explicit TLinhas(const QString &caminho_completo) : m_arquivo(caminho_completo)
    {
        m_tempo.start();
        recusarLink(caminho_completo);
        if (!m_arquivo.open(QIODevice::WriteOnly))
            throw ErroArquivo(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                                  .arg(QDir::toNativeSeparators(caminho_completo), m_arquivo.errorString()));
        recusarLink(caminho_completo);
        escrever(QByteArrayLiteral("\xEF\xBB\xBF"));
    }

    // One line; the CR LF that ends it is added here.
    void Add(QString &linha)
    {
        linha += QLatin1String("\r\n");
        escrever(linha.toUtf8());
    }

    // A value of the file had a separator or a line break removed.
    void valorAlterado() { ++m_valoresAlterados; }

    // Puts the file in place under its final name, replacing an earlier one.
    void SaveToFile()
    {
        // commit() does not report a failure of the last buffered write (a
        // full disk): flush first, so that such a file is never put in place.
        if (!m_arquivo.flush() || !m_arquivo.commit())
            throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                  .arg(QDir::toNativeSeparators(m_arquivo.fileName()), m_arquivo.errorString()));
    }

    QString fileName() const { return m_arquivo.fileName(); }

    // The figures of the run report, once the file is in place.
    ArquivoGerado figuras(qint64 linhasDetalhe) const
    {
        return ArquivoGerado{fileName(), linhasDetalhe, m_bytes, double(m_tempo.nsecsElapsed()) / 1e9,
                             m_valoresAlterados};
    }

private:
    void escrever(const QByteArray &bytes)
    {
        if (m_arquivo.write(bytes) != bytes.size())
            throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                  .arg(QDir::toNativeSeparators(m_arquivo.fileName()), m_arquivo.errorString()));
        m_bytes += bytes.size();
    }

    void recusarLink(const QString &caminho_completo)
    {
        if (!QFileInfo(caminho_completo).isSymLink())
            return;
        m_arquivo.cancelWriting();
        throw ErroArquivo(QStringLiteral("O arquivo %1 é um link simbólico; a exportação não grava através de "
                                         "links. Remova o link da pasta.")
                              .arg(QDir::toNativeSeparators(caminho_completo)));
    }

    QSaveFile m_arquivo; // discards the temporary file unless committed
    QElapsedTimer m_tempo;
    qint64 m_bytes = 0;
    qint64 m_valoresAlterados = 0;
};

TF_IntegracaoNeoGridDataModule::TF_IntegracaoNeoGridDataModule(QObject *owner) : QObject(owner)
{
    if (!Global_Library)
        throw db::DbError(QStringLiteral("O módulo não está carregado."));
    db::Connection *conexao = Global_Library->DBXConnection;

    // The queries that only feed a file stream their rows; the company
    // selection is read whole, because the writers use the connection while
    // the run walks through it.
    const auto criar = [&](const char *nome, const db::Statement &statement, bool somenteLeitura) {
        auto *query = new db::Query(conexao, this);
        query->setObjectName(QLatin1String(nome));
        query->setCachedUpdates(true);
        query->setUnidirectional(somenteLeitura);
        query->setSql(statement);
        return query;
    };
    Q_EmpresaSelecionada = criar("Q_EmpresaSelecionada", exportsql::Q_EmpresaSelecionada, false);
    Q_Cabecalho = criar("Q_Cabecalho", exportsql::Q_Cabecalho, true);
    Q_CabecalhoMovimento = criar("Q_CabecalhoMovimento", exportsql::Q_CabecalhoMovimento, true);
    Q_Produto = criar("Q_Produto", exportsql::Q_Produto, true);
    Q_CDS = criar("Q_CDS", exportsql::Q_CDS, true);
    Q_PosicaoEstoque = criar("Q_PosicaoEstoque", exportsql::Q_PosicaoEstoque, true);
    Q_Vendas = criar("Q_Vendas", exportsql::Q_Vendas, true);
    Q_Clientes = criar("Q_Clientes", exportsql::Q_Clientes, true);
    Q_ResumoVendas = criar("Q_ResumoVendas", exportsql::Q_ResumoVendas, true);
    Q_Fim = criar("Q_Fim", exportsql::Q_Fim, true);
    Q_historico = criar("Q_historico", exportsql::Q_historico, false);

    Q_historico->setUpdateTableName(QStringLiteral("quarv_ven.historico_neogrid"));
    Q_historico->afterInsert = [this](db::Query &DataSet) { Q_historicoAfterInsert(DataSet); };
    Q_historico->afterPost = [this](db::Query &DataSet) { Q_historicoAfterPost(DataSet); };
}

TF_IntegracaoNeoGridDataModule::~TF_IntegracaoNeoGridDataModule() = default;

QList<ResultadoEmpresa> TF_IntegracaoNeoGridDataModule::gerar_arquivos(int codigo_empresa, const QDate &data_inicial,
                                                                       const QDate &data_final, bool Automatico,
                                                                       bool GerarResumo, Empresas empresas)
{
    m_resultados.clear();
    // A missing date would reach the server as null: headers and file names
    // without a date. Refused before anything is read or written.
    if (!data_inicial.isValid() || !data_final.isValid())
        throw db::DbError(QStringLiteral("Período inválido: informe a data inicial e a data final."));
    // A run may come after hours of idle session: one the server ended is
    // replaced first. A session lost during the run is not: the companies
    // left fail, and the next action connects again.
    Global_Library->CheckSession();
    const db::Connection::SameSession mesmaSessao(*Global_Library->DBXConnection);
    Fechar fecharEmpresas(Q_EmpresaSelecionada);
    Q_EmpresaSelecionada->close();
    Q_EmpresaSelecionada->setParam(QStringLiteral("codigo_empresa"), codigo_empresa, db::ParamType::Float);
    Q_EmpresaSelecionada->setParam(QStringLiteral("todas_empresas"), empresas == Empresas::ZeroSaoTodas ? 1 : 0,
                                   db::ParamType::Integer);
    Q_EmpresaSelecionada->setParam(QStringLiteral("data_final"), data_final, db::ParamType::Date);
    Q_EmpresaSelecionada->open();
    carregar_pastas(data_final);

    while (!Q_EmpresaSelecionada->eof()) {
        const auto coluna = [this](const char *nome) {
            return Q_EmpresaSelecionada->fieldByName(QLatin1String(nome)).asString();
        };
        const double empresa = Q_EmpresaSelecionada->fieldByName(QStringLiteral("codigo_empresa")).asFloat();
        const QString caminho = coluna("integracao_neogrid_caminho");

        m_resultados.append(ResultadoEmpresa{int(empresa), QString(), QStringList(), {}});
        QString mensagem;
        try {
            conferir_pasta(empresa, caminho, coluna("nome_arquivo_produtos"));
            gerar_arquivo_produtos(empresa, caminho, coluna("nome_arquivo_produtos"));
            gerar_arquivo_cds(empresa, caminho, coluna("nome_arquivo_cds"));
            gerar_arquivo_estoque(empresa, caminho, coluna("nome_arquivo_estoque"), data_inicial, data_final);
            gerar_arquivo_vendas(empresa, caminho, coluna("nome_arquivo_vendas"), data_inicial, data_final);
            gerar_arquivo_clientes(empresa, caminho, coluna("nome_arquivo_clientes"), data_inicial, data_final);
            if (GerarResumo)
                gerar_arquivo_vendas_resumo(empresa, caminho, coluna("nome_arquivo_vendas_resumo"),
                                            data_inicial, data_final);
        } catch (const std::exception &e) {
            mensagem = QStringLiteral("Erro: ") + mensagemDe(e);
        }
        m_resultados.last().mensagem = mensagem;

        gravar_historico(empresa, caminho, data_inicial, data_final, Automatico, mensagem);
        Q_EmpresaSelecionada->next();
    }

    return std::exchange(m_resultados, {});
}

QString TF_IntegracaoNeoGridDataModule::arquivo(double codigo_empresa, const QString &caminho,
                                                const QString &nome_arquivo)
{
    if (progresso)
        progresso(int(codigo_empresa), nome_arquivo);
    // An empty folder leaves the bare name: the file lands in the current folder.
    QString completo = caminho;
    if (!completo.isEmpty() && !completo.endsWith(QDir::separator()) && !completo.endsWith(QLatin1Char('/')))
        completo += QDir::separator();
    return completo + nome_arquivo;
}

void TF_IntegracaoNeoGridDataModule::gravar(TLinhas &linhas, qint64 linhasDetalhe)
{
    linhas.SaveToFile();
    m_resultados.last().arquivos.append(linhas.fileName());
    m_resultados.last().gerados.append(linhas.figuras(linhasDetalhe));
}

void TF_IntegracaoNeoGridDataModule::carregar_pastas(const QDate &data_final)
{
    // The company selection of a run of every company.
    db::Query todas(Global_Library->DBXConnection);
    todas.setSql(exportsql::Q_EmpresaSelecionada);
    todas.setParam(QStringLiteral("codigo_empresa"), 0, db::ParamType::Float);
    todas.setParam(QStringLiteral("todas_empresas"), 1, db::ParamType::Integer);
    todas.setParam(QStringLiteral("data_final"), data_final, db::ParamType::Date);
    todas.open();
    m_pastas.clear();
    for (; !todas.eof(); todas.next())
        m_pastas.append(PastaEmpresa{todas.fieldByName(QStringLiteral("codigo_empresa")).asFloat(),
                                     pastaComparavel(todas.fieldByName(QStringLiteral("integracao_neogrid_caminho")).asString()),
                                     todas.fieldByName(QStringLiteral("nome_arquivo_produtos")).asString().left(2)});
}

void TF_IntegracaoNeoGridDataModule::conferir_pasta(double codigo_empresa, const QString &caminho,
                                                    const QString &nome_arquivo) const
{
    const QString pasta = pastaComparavel(caminho);
    const QString prefixo = nome_arquivo.left(2);
    for (const PastaEmpresa &outra : m_pastas) {
        if (outra.codigo_empresa == codigo_empresa || outra.prefixo != prefixo || !mesmaPasta(pasta, outra.pasta))
            continue;
        throw ErroArquivo(QStringLiteral("As empresas %1 e %2 gravam na mesma pasta (%3) arquivos de mesmo nome "
                                         "(%4_ACC_...): os de uma substituiriam os da outra. Configure uma pasta "
                                         "para cada empresa.")
                              .arg(qlonglong(codigo_empresa))
                              .arg(qlonglong(outra.codigo_empresa))
                              .arg(QDir::toNativeSeparators(pasta), prefixo));
    }
}

qint64 TF_IntegracaoNeoGridDataModule::ler(db::Query *query, TLinhas &linhas, const QVariant &codigo_empresa,
                                           const QDate &data_inicial, const QDate &data_final)
{
    Fechar fechar(query);
    query->close();
    if (codigo_empresa.isValid())
        query->setParam(QStringLiteral("codigo_empresa"), codigo_empresa, db::ParamType::Float);
    if (data_inicial.isValid())
        query->setParam(QStringLiteral("data_inicial"), data_inicial, db::ParamType::Date);
    if (data_final.isValid())
        query->setParam(QStringLiteral("data_final"), data_final, db::ParamType::Date);
    query->open();
    return adicionar_linhas(query, linhas);
}

qint64 TF_IntegracaoNeoGridDataModule::adicionar_linhas(db::Query *query, TLinhas &linhas)
{
    qint64 quantas = 0;
    QString linha; // one buffer for every line
    query->readTextToEnd([&](const QStringList &valores) {
        linha.resize(0);
        for (qsizetype i = 0; i < valores.size(); ++i) {
            if (i > 0)
                linha += QLatin1Char(';');
            const qsizetype inicio = linha.size();
            linha += valores.at(i);
            if (removerSeparadores(linha, inicio))
                linhas.valorAlterado();
        }
        linhas.Add(linha);
        ++quantas;
    });
    return quantas;
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_produtos(double codigo_empresa, const QString &caminho,
                                                            const QString &nome_arquivo)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    ler(Q_Cabecalho, linhas, codigo_empresa);
    const qint64 detalhes = ler(Q_Produto, linhas, codigo_empresa);
    ler(Q_Fim, linhas);
    gravar(linhas, detalhes);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_cds(double codigo_empresa, const QString &caminho,
                                                       const QString &nome_arquivo)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    ler(Q_Cabecalho, linhas, codigo_empresa);
    const qint64 detalhes = ler(Q_CDS, linhas, codigo_empresa);
    ler(Q_Fim, linhas);
    gravar(linhas, detalhes);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_estoque(double codigo_empresa, const QString &caminho,
                                                           const QString &nome_arquivo, const QDate &data_inicial,
                                                           const QDate &data_final)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    ler(Q_CabecalhoMovimento, linhas, codigo_empresa, data_inicial, data_final);
    // The stock is the one before the period starts: no final date.
    const qint64 detalhes = ler(Q_PosicaoEstoque, linhas, codigo_empresa, data_inicial);
    ler(Q_Fim, linhas);
    gravar(linhas, detalhes);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_vendas(double codigo_empresa, const QString &caminho,
                                                          const QString &nome_arquivo, const QDate &data_inicial,
                                                          const QDate &data_final)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    ler(Q_CabecalhoMovimento, linhas, codigo_empresa, data_inicial, data_final);
    const qint64 detalhes = ler(Q_Vendas, linhas, codigo_empresa, data_inicial, data_final);
    ler(Q_Fim, linhas);
    gravar(linhas, detalhes);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_clientes(double codigo_empresa, const QString &caminho,
                                                            const QString &nome_arquivo, const QDate &data_inicial,
                                                            const QDate &data_final)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    ler(Q_Cabecalho, linhas, codigo_empresa);
    const qint64 detalhes = ler(Q_Clientes, linhas, codigo_empresa, data_inicial, data_final);
    ler(Q_Fim, linhas);
    gravar(linhas, detalhes);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_vendas_resumo(double codigo_empresa, const QString &caminho,
                                                                 const QString &nome_arquivo,
                                                                 const QDate &data_inicial, const QDate &data_final)
{
    TLinhas linhas(arquivo(codigo_empresa, caminho, nome_arquivo));
    // The title is the query's first row, not a detail line.
    const qint64 linhasResumo = ler(Q_ResumoVendas, linhas, codigo_empresa, data_inicial, data_final);
    gravar(linhas, qMax<qint64>(0, linhasResumo - 1));
}

// A history row that cannot be written does not stop the run, but it is not
// lost without a trace either: the failure goes to the notification log.
void TF_IntegracaoNeoGridDataModule::gravar_historico(double codigo_empresa, const QString &caminho,
                                                      const QDate &data_inicial, const QDate &data_final,
                                                      bool Automatico, const QString &mensagem)
{
    try {
        Q_historico->close();
        Q_historico->open();
        Q_historico->append();
        QDateTime agora = QDateTime::currentDateTime();
        agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
        Q_historico->fieldByName(QStringLiteral("data_integracao")).setValue(agora);
        Q_historico->fieldByName(QStringLiteral("codigo_empresa")).setValue(codigo_empresa);
        Q_historico->fieldByName(QStringLiteral("data_inicial")).setValue(QDateTime(data_inicial, QTime(0, 0)));
        Q_historico->fieldByName(QStringLiteral("data_final")).setValue(QDateTime(data_final, QTime(0, 0)));
        Q_historico->fieldByName(QStringLiteral("automatico")).setValue(Automatico ? 1 : 0);
        // Oracle keeps no empty text: an empty folder or message is a null.
        if (!caminho.isEmpty())
            Q_historico->fieldByName(QStringLiteral("caminho_arquivos")).setValue(caminho);
        if (!mensagem.isEmpty())
            Q_historico->fieldByName(QStringLiteral("mensagem_integracao")).setValue(MensagemHistorico::limitar(mensagem));
        Q_historico->post();
    } catch (const std::exception &e) {
        try {
            if (Q_historico->state() == db::Query::State::Insert)
                Q_historico->cancel();
            Global_Library->SaveLog(QStringLiteral("Histórico NeoGrid/Virivovo da empresa %1 não gravado: %2")
                                        .arg(qlonglong(codigo_empresa))
                                        .arg(mensagemDe(e)));
        } catch (...) {
            // The log itself failed: the run still goes on, as for the history.
        }
    }
}

void TF_IntegracaoNeoGridDataModule::Q_historicoAfterInsert(db::Query &DataSet)
{
    DataSet.fieldByName(QStringLiteral("id_historico_neogrid"))
        .setValue(ProximoSequencial(QStringLiteral("quarv_ven.sq_historico_neogrid")));
}

// The row goes to the server at once; a refused insert is rolled back and
// taken out of the dataset, and the failure reaches gravar_historico.
void TF_IntegracaoNeoGridDataModule::Q_historicoAfterPost(db::Query &DataSet)
{
    DataSet.applyNow(db::Query::AfterFailure::Revert);
}
