#include "U_IntegracaoNeoGridDataModule.h"

#include "ErroArquivo.h"
#include "ExportStatements.h"
#include "MensagemHistorico.h"
#include "PublicacaoArquivos.h"
#include "TravaPasta.h"

#include "Files.h"
#include "data/DatabaseRoutines.h"
#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <iterator>
#include <optional>
#include <utility>

namespace {

// The run was asked to stop (ObservadorGeracao::parar); the message is the
// reason given.
class Parada : public compat::Failure
{
public:
    using Failure::Failure;
};

// The company of a company selection's row: a whole number (its column is
// NUMBER(8)), read as the number the driver gives.
int codigoDe(db::Query &selecao)
{
    return int(selecao.fieldByName(QStringLiteral("codigo_empresa")).asFloat());
}

QString coluna(db::Query &selecao, const char *nome)
{
    return selecao.fieldByName(QLatin1String(nome)).asString();
}

// Throws the stop when the observer answers with a reason.
void conferir_parada(ObservadorGeracao &observador)
{
    const QString motivo = observador.parar();
    if (!motivo.isEmpty())
        throw Parada(motivo);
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

// The reading of a company's files in one transaction that sees one state
// of the database (see exportsql::AntesDaLeitura), ended when the scope
// ends: it only read, so it is rolled back. What the session was set to for
// it is set back then, also when the reading failed, so that the history row
// and whatever comes after run as before. Inside a transaction of the
// caller's it joins that one, whose state it then reads.
class LeituraUnica
{
public:
    explicit LeituraUnica(db::Connection &conexao) : m_conexao(conexao)
    {
        if (conexao.inTransaction()) {
            m_transacao.emplace(conexao);
            return;
        }
        executar(exportsql::AntesDaLeitura);
        m_restaurar = true;
        try {
            m_transacao.emplace(conexao);
            executar(exportsql::InicioDaLeitura);
        } catch (...) {
            terminar(false);
            throw;
        }
    }
    ~LeituraUnica() { terminar(false); }
    LeituraUnica(const LeituraUnica &) = delete;
    LeituraUnica &operator=(const LeituraUnica &) = delete;

    // The reading succeeded: ends it, and fails when the session cannot be
    // set back, so that nothing runs in it at the reading's level.
    void concluir() { terminar(true); }

private:
    void executar(const db::Statement &comando)
    {
        const QString texto = comando.text(m_conexao.dialect());
        if (!texto.isEmpty())
            m_conexao.execute(texto, {});
    }

    void terminar(bool relatar)
    {
        m_transacao.reset(); // rolled back, unless it is the caller's
        if (!std::exchange(m_restaurar, false))
            return;
        try {
            executar(exportsql::DepoisDaLeitura);
        } catch (...) {
            // A lost session takes its settings with it; a refusal on a
            // live one is told when nothing else failed.
            if (relatar && !m_conexao.sessionLost())
                throw;
        }
    }

    db::Connection &m_conexao;
    std::optional<db::Transaction> m_transacao;
    bool m_restaurar = false;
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
// Two names of one folder (a link, a bind mount, a mapped drive and its UNC
// path) are told apart by the folders' identity in the file system.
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
    return compat::fileIdentity(a) == compat::fileIdentity(b);
}

} // namespace

// The company under way: what its files are read for, where they go and
// what they come to.
struct TF_IntegracaoNeoGridDataModule::EmpresaEmCurso
{
    const PedidoGeracao &pedido;
    ObservadorGeracao &observador;
    int codigo_empresa;
    QString caminho; // its folder, as configured
    ResultadoEmpresa resultado{};
    // The company's folder, opened once: the lock, what killed runs left
    // there and the publication all work in this very folder, whatever its
    // path comes to name meanwhile.
    compat::Handle pasta{};
    // Held until the history row is recorded: the newest row of a folder
    // always tells of the files in it.
    std::optional<TravaPasta> trava{};
    PublicacaoArquivos *publicacao = nullptr; // while its files are written
};

// What a company came to, and whether the run stops after it.
struct TF_IntegracaoNeoGridDataModule::Desfecho
{
    ResultadoEmpresa resultado{};
    bool parada = false;
};

// The lines of one file, written into the company's work folder (see
// PublicacaoArquivos) through a buffer of their own, so that a failed write
// is reported with the system's reason as it happens. The file is created
// there exclusively: nothing can stand at its name, not even a link.
class TF_IntegracaoNeoGridDataModule::TLinhas
{
public:
    TLinhas(EmpresaEmCurso &empresa, const QString &nome_arquivo)
        : m_empresa(empresa), m_publicacao(publicacao(empresa)), m_nome(nome_arquivo),
          m_final(m_publicacao.caminhoFinal(nome_arquivo))
    {
        m_tempo.start();
        m_arquivo = m_publicacao.criar(nome_arquivo);
        m_buffer.reserve(TamanhoBuffer);
        escrever(QByteArrayLiteral("\xEF\xBB\xBF"));
    }

    // One line; the CR LF that ends it is added here.
    void Add(QString &linha)
    {
        linha += QLatin1String("\r\n");
        escrever(linha.toUtf8());
        ++m_linhas;
    }

    // Lines written so far, the byte-order mark aside.
    qint64 quantas() const { return m_linhas; }

    // Tells the observer the lines written so far.
    void avisarAndamento() const
    {
        m_empresa.observador.andamento(m_empresa.codigo_empresa, m_nome, m_linhas);
    }
    ObservadorGeracao &observador() const { return m_empresa.observador; }

    // A value of the file had a separator or a line break removed.
    void valorAlterado() { ++m_valoresAlterados; }

    // The file is complete: written out, on the disk and closed, and
    // included in the company's publication.
    void SaveToFile()
    {
        descarregar();
        compat::SystemError erro;
        if (!compat::syncHandle(m_arquivo, &erro))
            falhar(erro);
        m_arquivo.close();
        m_publicacao.incluir(m_nome);
    }

    // The figures of the run report; the path is set when published.
    ArquivoGerado figuras(qint64 linhasDetalhe) const
    {
        return ArquivoGerado{m_final, linhasDetalhe, m_bytes, double(m_tempo.nsecsElapsed()) / 1e9,
                             m_valoresAlterados};
    }

private:
    static constexpr qsizetype TamanhoBuffer = 64 * 1024;

    void escrever(const QByteArray &bytes)
    {
        m_buffer += bytes;
        m_bytes += bytes.size();
        if (m_buffer.size() >= TamanhoBuffer)
            descarregar();
    }

    void descarregar()
    {
        if (m_buffer.isEmpty())
            return;
        compat::SystemError erro;
        if (!compat::writeAll(m_arquivo, m_buffer, &erro))
            falhar(erro);
        m_buffer.resize(0);
    }

    [[noreturn]] void falhar(const compat::SystemError &erro)
    {
        throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                              .arg(QDir::toNativeSeparators(m_final), erro.text()));
    }

    static PublicacaoArquivos &publicacao(const EmpresaEmCurso &empresa)
    {
        if (!empresa.publicacao)
            throw ErroArquivo(QStringLiteral("Nenhuma publicação aberta para a pasta %1.").arg(empresa.caminho));
        return *empresa.publicacao;
    }

    EmpresaEmCurso &m_empresa;
    PublicacaoArquivos &m_publicacao;
    QString m_nome;
    QString m_final;
    compat::Handle m_arquivo;
    QByteArray m_buffer;
    QElapsedTimer m_tempo;
    qint64 m_bytes = 0;
    qint64 m_linhas = 0;
    qint64 m_valoresAlterados = 0;
};

// The six files of a company, in the order written: the column of the
// company selection that names each, and the queries its lines come from
// (a header, the details, an end line), each with the parameters it takes.
// A file's layout is the select lists of its queries (ExportStatements).
using Modulo = TF_IntegracaoNeoGridDataModule;
constexpr Modulo::ArquivoDaExportacao Modulo::Arquivos[6] = {
    {Produtos, &Modulo::gerar_arquivo_produtos, "nome_arquivo_produtos",
     {&Modulo::Q_Cabecalho, Parametros::Empresa}, {&Modulo::Q_Produto, Parametros::Empresa}, {&Modulo::Q_Fim}, 0, false},
    {CDS, &Modulo::gerar_arquivo_cds, "nome_arquivo_cds",
     {&Modulo::Q_Cabecalho, Parametros::Empresa}, {&Modulo::Q_CDS, Parametros::Empresa}, {&Modulo::Q_Fim}, 0, false},
    // The stock is the one before the period starts: no final date.
    {Estoque, &Modulo::gerar_arquivo_estoque, "nome_arquivo_estoque",
     {&Modulo::Q_CabecalhoMovimento, Parametros::EmpresaEPeriodo},
     {&Modulo::Q_PosicaoEstoque, Parametros::EmpresaEDataInicial}, {&Modulo::Q_Fim}, 0, false},
    {Vendas, &Modulo::gerar_arquivo_vendas, "nome_arquivo_vendas",
     {&Modulo::Q_CabecalhoMovimento, Parametros::EmpresaEPeriodo}, {&Modulo::Q_Vendas, Parametros::EmpresaEPeriodo},
     {&Modulo::Q_Fim}, 0, false},
    {Clientes, &Modulo::gerar_arquivo_clientes, "nome_arquivo_clientes",
     {&Modulo::Q_Cabecalho, Parametros::Empresa}, {&Modulo::Q_Clientes, Parametros::EmpresaEPeriodo}, {&Modulo::Q_Fim},
     0, false},
    // The title is the query's first row, not a detail line.
    {VendasResumo, &Modulo::gerar_arquivo_vendas_resumo, "nome_arquivo_vendas_resumo",
     {}, {&Modulo::Q_ResumoVendas, Parametros::EmpresaEPeriodo}, {}, 1, true},
};

constexpr bool Modulo::arquivosEmOrdem()
{
    for (int i = 0; i < int(std::size(Arquivos)); ++i)
        if (Arquivos[i].tipo != i)
            return false;
    return true;
}

TF_IntegracaoNeoGridDataModule::TF_IntegracaoNeoGridDataModule(TGlobal_Library &biblioteca, QObject *owner,
                                                               db::Connection *sessao)
    : QObject(owner), m_biblioteca(biblioteca), m_sessao(sessao != nullptr ? sessao : biblioteca.DBXConnection)
{
    db::Connection *conexao = m_sessao;

    // The queries that only feed a file stream their rows; the company
    // selection is read whole, because the writers use the connection while
    // the run walks through it.
    const auto criar = [&](const char *nome, const db::Statement &statement, bool somenteLeitura) {
        auto *query = new db::Query(conexao, this);
        query->setObjectName(QLatin1String(nome));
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
                                                                       bool GerarResumo)
{
    return gerar_arquivos(PedidoGeracao{.codigo_empresa = codigo_empresa,
                                        .data_inicial = data_inicial,
                                        .data_final = data_final,
                                        .Automatico = Automatico,
                                        .GerarResumo = GerarResumo});
}

QList<ResultadoEmpresa> TF_IntegracaoNeoGridDataModule::gerar_arquivos(const PedidoGeracao &pedido)
{
    ObservadorGeracao ninguem;
    return gerar_arquivos(pedido, ninguem);
}

QList<ResultadoEmpresa> TF_IntegracaoNeoGridDataModule::gerar_arquivos(const PedidoGeracao &pedido,
                                                                       ObservadorGeracao &observador)
{
    // A missing date would reach the server as null: headers and file names
    // without a date. Refused before anything is read or written.
    if (!pedido.data_inicial.isValid() || !pedido.data_final.isValid())
        throw db::DbError(QStringLiteral("Período inválido: informe a data inicial e a data final."));
    // A run may come after hours of idle session: one the server ended is
    // replaced first. A session lost during the run is not: the companies
    // left fail, and the next action connects again.
    // A session of the run's own was opened for it.
    if (m_sessao == m_biblioteca.DBXConnection)
        m_biblioteca.CheckSession();
    const db::Connection::SameSession mesmaSessao(*m_sessao);
    Fechar fecharEmpresas(Q_EmpresaSelecionada);
    Q_EmpresaSelecionada->close();
    Q_EmpresaSelecionada->setParam(QStringLiteral("codigo_empresa"), pedido.codigo_empresa, db::ParamType::Float);
    Q_EmpresaSelecionada->setParam(QStringLiteral("todas_empresas"),
                                   pedido.empresas == PedidoGeracao::Empresas::ZeroSaoTodas ? 1 : 0,
                                   db::ParamType::Integer);
    Q_EmpresaSelecionada->setParam(QStringLiteral("data_final"), pedido.data_final, db::ParamType::Date);
    Q_EmpresaSelecionada->open();
    carregar_pastas(pedido.data_final);
    QList<int> codigos;
    for (; !Q_EmpresaSelecionada->eof(); Q_EmpresaSelecionada->next())
        codigos << codigoDe(*Q_EmpresaSelecionada);
    Q_EmpresaSelecionada->first();
    observador.empresasDaExecucao(codigos);

    QList<ResultadoEmpresa> resultados;
    for (; !Q_EmpresaSelecionada->eof(); Q_EmpresaSelecionada->next()) {
        Desfecho desfecho = gerar_empresa(pedido, observador);
        resultados << std::move(desfecho.resultado);
        if (desfecho.parada)
            break;
    }
    return resultados;
}

TF_IntegracaoNeoGridDataModule::Desfecho TF_IntegracaoNeoGridDataModule::gerar_empresa(const PedidoGeracao &pedido,
                                                                                       ObservadorGeracao &observador)
{
    EmpresaEmCurso empresa{.pedido = pedido,
                           .observador = observador,
                           .codigo_empresa = codigoDe(*Q_EmpresaSelecionada),
                           .caminho = coluna(*Q_EmpresaSelecionada, "integracao_neogrid_caminho")};
    ResultadoEmpresa &resultado = empresa.resultado;
    resultado.codigo_empresa = empresa.codigo_empresa;
    if (empresa.caminho.isEmpty())
        resultado.avisos << QStringLiteral("A empresa %1 não tem pasta configurada: os arquivos vão para a pasta "
                                           "atual, %2.")
                                .arg(empresa.codigo_empresa)
                                .arg(QDir::toNativeSeparators(QDir::currentPath()));
    Desfecho desfecho;
    QString mensagem;
    // A failure that a stop provoked (a statement cancelled) is told as the
    // stop.
    const auto falhou = [&](const QString &motivoDaFalha) {
        const QString motivo = observador.parar();
        desfecho.parada = !motivo.isEmpty();
        mensagem = QStringLiteral("Erro: ") + (desfecho.parada ? motivo : motivoDaFalha);
    };
    try {
        publicar_empresa(empresa);
    } catch (const Parada &e) {
        mensagem = QStringLiteral("Erro: ") + e.message();
        desfecho.parada = true;
    } catch (const compat::Failure &e) {
        falhou(e.message());
    } catch (const std::exception &e) {
        falhou(QString::fromUtf8(e.what()));
    }
    resultado.mensagem = mensagem;
    if (!mensagem.isEmpty() && resultado.arquivos.isEmpty())
        resultado.gerados.clear(); // nothing of the company was published

    resultado.historico = gravar_historico(empresa, mensagem);
    empresa.trava.reset();
    observador.empresaConcluida(resultado);
    desfecho.resultado = std::move(resultado);
    return desfecho;
}

void TF_IntegracaoNeoGridDataModule::publicar_empresa(EmpresaEmCurso &empresa)
{
    const QString &caminho = empresa.caminho;
    conferir_pasta(empresa.codigo_empresa, caminho, coluna(*Q_EmpresaSelecionada, Arquivos[Produtos].coluna));
    conferir_fornecedor(empresa.codigo_empresa);
    compat::SystemError erro;
    empresa.pasta = compat::openFolder(caminho, &erro);
    if (!empresa.pasta.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2")
                              .arg(QDir::toNativeSeparators(QDir(caminho.isEmpty() ? QStringLiteral(".") : caminho)
                                                                .absolutePath()),
                                   erro.text()));
    empresa.trava.emplace(empresa.pasta, empresa.pedido.esperaSegundos);
    for (const QString &nota : PublicacaoArquivos::recolherAbandonadas(empresa.pasta))
        registrar(nota);
    PublicacaoArquivos publicacao(empresa.pasta, caminho);
    publicacao.aoPublicar = [&empresa](const QString &caminhoFinal) {
        for (const ArquivoGerado &a : std::as_const(empresa.resultado.gerados))
            if (a.caminho == caminhoFinal)
                empresa.observador.arquivoPublicado(empresa.codigo_empresa, a);
    };
    publicacao.aoDesfazer = [&empresa] { empresa.observador.publicacaoDesfeita(empresa.codigo_empresa); };
    empresa.publicacao = &publicacao;
    const auto soltar = qScopeGuard([&empresa] { empresa.publicacao = nullptr; });
    {
        // The six files show one state of the database: a change committed
        // while they are read shows in none of them.
        LeituraUnica leitura(*m_sessao);
        for (const ArquivoDaExportacao &arquivo : Arquivos)
            if (!arquivo.soComResumo || empresa.pedido.GerarResumo)
                (this->*arquivo.escritor)(empresa, coluna(*Q_EmpresaSelecionada, arquivo.coluna));
        leitura.concluir();
    }
    // A stop asked while the last file was finished still holds.
    conferir_parada(empresa.observador);
    try {
        publicar(publicacao, empresa.resultado);
    } catch (...) {
        // What was put in place before a rename failed is published.
        manter_publicados(publicacao, empresa.resultado);
        throw;
    }
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_produtos(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[Produtos], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_cds(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[CDS], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_estoque(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[Estoque], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_vendas(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[Vendas], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_clientes(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[Clientes], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo_vendas_resumo(EmpresaEmCurso &empresa, const QString &nome_arquivo)
{
    gerar_arquivo(Arquivos[VendasResumo], empresa, nome_arquivo);
}

void TF_IntegracaoNeoGridDataModule::gerar_arquivo(const ArquivoDaExportacao &arquivo, EmpresaEmCurso &empresa,
                                                   const QString &nome_arquivo)
{
    static_assert(arquivosEmOrdem(), "Arquivos has one row per TipoArquivo, in its order");
    conferir_parada(empresa.observador);
    empresa.observador.progresso(empresa.codigo_empresa, nome_arquivo);
    TLinhas linhas(empresa, nome_arquivo);
    ler(arquivo.cabecalho, linhas, empresa);
    const qint64 detalhes = ler(arquivo.detalhe, linhas, empresa);
    ler(arquivo.fim, linhas, empresa);
    linhas.avisarAndamento();
    linhas.SaveToFile();
    empresa.resultado.gerados.append(linhas.figuras(qMax<qint64>(0, detalhes - arquivo.linhasDeTitulo)));
}

void TF_IntegracaoNeoGridDataModule::publicar(PublicacaoArquivos &publicacao, ResultadoEmpresa &resultado)
{
    publicacao.publicar();
    manter_publicados(publicacao, resultado);
}

void TF_IntegracaoNeoGridDataModule::manter_publicados(const PublicacaoArquivos &publicacao,
                                                       ResultadoEmpresa &resultado)
{
    QList<ArquivoGerado> publicados;
    resultado.arquivos.clear();
    for (ArquivoGerado a : std::as_const(resultado.gerados)) {
        if (!publicacao.publicados().contains(a.caminho))
            continue;
        // Reported with their full paths, also when the folder is the current one.
        a.caminho = QDir::cleanPath(QFileInfo(a.caminho).absoluteFilePath());
        resultado.arquivos << a.caminho;
        publicados << a;
    }
    resultado.gerados = publicados;
}

void TF_IntegracaoNeoGridDataModule::registrar(const QString &nota)
{
    // A note that cannot be written does not stop the run; whoever wants
    // to know (an unattended run) is told why.
    const auto avisar = [this](const QString &motivo) {
        if (m_biblioteca.logUnavailable)
            m_biblioteca.logUnavailable(motivo);
    };
    try {
        m_biblioteca.SaveLog(nota);
    } catch (const compat::Failure &e) {
        avisar(e.message());
    } catch (const std::exception &e) {
        avisar(QString::fromUtf8(e.what()));
    }
}

void TF_IntegracaoNeoGridDataModule::carregar_pastas(const QDate &data_final)
{
    // The company selection of a run of every company.
    db::Query todas(m_sessao);
    todas.setSql(exportsql::Q_EmpresaSelecionada);
    todas.setParam(QStringLiteral("codigo_empresa"), 0, db::ParamType::Float);
    todas.setParam(QStringLiteral("todas_empresas"), 1, db::ParamType::Integer);
    todas.setParam(QStringLiteral("data_final"), data_final, db::ParamType::Date);
    todas.open();
    m_pastas.clear();
    for (; !todas.eof(); todas.next())
        m_pastas.append(PastaEmpresa{codigoDe(todas),
                                     pastaComparavel(todas.fieldByName(QStringLiteral("integracao_neogrid_caminho")).asString()),
                                     todas.fieldByName(QStringLiteral("nome_arquivo_produtos")).asString().left(2)});
}

QStringList TF_IntegracaoNeoGridDataModule::pastas_das_empresas(const QDate &data_final)
{
    carregar_pastas(data_final);
    QStringList pastas;
    for (const PastaEmpresa &p : m_pastas)
        pastas << p.pasta;
    return pastas;
}

void TF_IntegracaoNeoGridDataModule::conferir_pasta(int codigo_empresa, const QString &caminho,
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
                              .arg(codigo_empresa)
                              .arg(outra.codigo_empresa)
                              .arg(QDir::toNativeSeparators(pasta), prefixo));
    }
}

void TF_IntegracaoNeoGridDataModule::conferir_fornecedor(int codigo_empresa)
{
    db::Connection &sessao = *m_sessao;
    // The key is bound as the number the server has always been given.
    const QVariant codigo = BuscaValor(sessao, QStringLiteral("QUARV_FIS.EMPRESA"),
                                       QStringLiteral("integracao_neogrid_fornec"), QStringLiteral("CODIGO_EMPRESA"),
                                       QString(), double(codigo_empresa));
    const QString texto = codigo.toString().trimmed();
    if (texto.isEmpty())
        throw ErroArquivo(QStringLiteral("A empresa %1 não tem Fornecedor Integração informado: nenhum arquivo foi "
                                         "gerado. Informe o fornecedor no detalhe da empresa.")
                              .arg(codigo_empresa));
    bool numero = false;
    const double fornecedor = texto.toDouble(&numero);
    if (!numero
        || BuscaValor(sessao, QStringLiteral("QUARV_MAT.FORNECEDOR"), QStringLiteral("CODIGO_FORNECEDOR"),
                      QStringLiteral("CODIGO_FORNECEDOR"), QString(), fornecedor)
               .isNull())
        throw ErroArquivo(QStringLiteral("O Fornecedor Integração %1 da empresa %2 não existe no cadastro de "
                                         "fornecedores: nenhum arquivo foi gerado. Corrija o fornecedor no detalhe "
                                         "da empresa.")
                              .arg(texto)
                              .arg(codigo_empresa));
}

qint64 TF_IntegracaoNeoGridDataModule::ler(const Leitura &leitura, TLinhas &linhas, const EmpresaEmCurso &empresa)
{
    if (!leitura.consulta)
        return 0;
    db::Query *query = this->*leitura.consulta;
    Fechar fechar(query);
    query->close();
    const Parametros p = leitura.parametros;
    if (p != Parametros::Nenhum)
        query->setParam(QStringLiteral("codigo_empresa"), empresa.codigo_empresa, db::ParamType::Float);
    if (p == Parametros::EmpresaEDataInicial || p == Parametros::EmpresaEPeriodo)
        query->setParam(QStringLiteral("data_inicial"), empresa.pedido.data_inicial, db::ParamType::Date);
    if (p == Parametros::EmpresaEPeriodo)
        query->setParam(QStringLiteral("data_final"), empresa.pedido.data_final, db::ParamType::Date);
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
        if (linhas.quantas() % ObservadorGeracao::LinhasPorAndamento == 0) {
            linhas.avisarAndamento();
            conferir_parada(linhas.observador());
        }
    });
    return quantas;
}

// A history row that cannot be written does not stop the run, but it is not
// lost without a trace either: the failure goes to the notification log, and
// to the caller, who may report it (the unattended run does).
QString TF_IntegracaoNeoGridDataModule::gravar_historico(const EmpresaEmCurso &empresa, const QString &mensagem)
{
    // A stop cancels the statement under way on the server, but the request
    // travels on its own: it may land on this row's statements instead,
    // when the run had already stopped between rows. The row of a stopped
    // run is then written again (twice at most: one request per stop).
    const bool parou = !empresa.observador.parar().isEmpty();
    for (int tentativa = 0;; ++tentativa) {
        QString motivo;   // for the caller
        QString detalhes; // for the notification log
        bool sessaoPerdida = false;
        try {
            Q_historico->close();
            Q_historico->open();
            Q_historico->append();
            QDateTime agora = QDateTime::currentDateTime();
            agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
            Q_historico->fieldByName(QStringLiteral("data_integracao")).setValue(agora);
            // The company as the number the server has always been given.
            Q_historico->fieldByName(QStringLiteral("codigo_empresa")).setValue(double(empresa.codigo_empresa));
            Q_historico->fieldByName(QStringLiteral("data_inicial"))
                .setValue(QDateTime(empresa.pedido.data_inicial, QTime(0, 0)));
            Q_historico->fieldByName(QStringLiteral("data_final"))
                .setValue(QDateTime(empresa.pedido.data_final, QTime(0, 0)));
            Q_historico->fieldByName(QStringLiteral("automatico")).setValue(empresa.pedido.Automatico ? 1 : 0);
            // Oracle keeps no empty text: an empty folder or message is a null.
            if (!empresa.caminho.isEmpty())
                Q_historico->fieldByName(QStringLiteral("caminho_arquivos")).setValue(empresa.caminho);
            if (!mensagem.isEmpty())
                Q_historico->fieldByName(QStringLiteral("mensagem_integracao"))
                    .setValue(MensagemHistorico::limitar(mensagem));
            Q_historico->post();
            return QString();
        } catch (const db::SessionLost &e) {
            motivo = e.message();
            detalhes = e.details();
            sessaoPerdida = true;
        } catch (const compat::Failure &e) {
            motivo = e.message();
            detalhes = db::errorDetails(e);
        } catch (const std::exception &e) {
            motivo = QString::fromUtf8(e.what());
            detalhes = motivo;
        }
        try {
            if (Q_historico->state() == db::Query::State::Insert)
                Q_historico->cancel();
        } catch (...) {
        }
        if (parou && tentativa < 2 && !sessaoPerdida)
            continue;
        registrar(QStringLiteral("Histórico NeoGrid/Virivovo da empresa %1 não gravado: %2")
                      .arg(empresa.codigo_empresa)
                      .arg(detalhes));
        return motivo.isEmpty() ? QStringLiteral("não gravado") : motivo;
    }
}

void TF_IntegracaoNeoGridDataModule::Q_historicoAfterInsert(db::Query &DataSet)
{
    DataSet.fieldByName(QStringLiteral("id_historico_neogrid"))
        .setValue(ProximoSequencial(*DataSet.connection(), QStringLiteral("quarv_ven.sq_historico_neogrid")));
}

// The row goes to the server at once; a refused insert is rolled back and
// taken out of the dataset, and the failure reaches gravar_historico.
void TF_IntegracaoNeoGridDataModule::Q_historicoAfterPost(db::Query &DataSet)
{
    DataSet.applyNow(db::Query::AfterFailure::Revert);
}

