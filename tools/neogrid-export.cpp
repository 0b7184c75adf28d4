// Runs the NeoGrid/Virivovo export unattended, as a scheduler would:
//
//   neogrid-export --settings FILE --company N (--from YYYY-MM-DD --to YYYY-MM-DD | --period NAME)
//                  [--summary] [--report CSV] [--wait SECONDS] [--timeout SECONDS]
//   neogrid-export --settings FILE --check
//
// FILE holds the host's settings text (SERVER NAME=..., USER NAME=...,
// PASSWORD=..., DEFAULT COMPANY=...). Company 0 runs every company with a
// product list. --period names the period relative to the database server's
// date (yesterday, previous-week, previous-month, month-to-date,
// last-N-days); the dates it comes to are printed before the run. Progress
// and, at the end, the run report (one line per company and file: detail
// lines, bytes, seconds, values cleaned, the company's outcome and its
// history row) go to standard error, the path of each file published to
// standard output (quoted when it holds a line break); --report also writes
// the report as CSV, first of all with the company asked for "em andamento"
// (a refused command line leaves it "não executada: " and why), then with
// every company of the run, and at the end with what each came to. A company whose folder another run holds
// waits up to --wait seconds; --timeout (default NEOGRID_EXPORT_TIMEOUT, 6
// hours; 0: none) ends a run that takes longer, publishing nothing more.
//
// Exit status (see Saida): 0 every company written and recorded; 1 a
// company, the connection, the report or standard output failed; 2 bad
// arguments; 3 every file written but a history row not recorded; 4 stopped
// at --timeout.
// --check checks the installation instead: one line per database object,
// status 0 when every one is OK, 1 otherwise. The process writes no core
// dump: it holds the passwords.
#include "data/DatabaseRoutines.h"
#include "data/DeploymentCheck.h"
#include "data/DeploymentSettings.h"
#include "data/U_Global_Library.h"
#include "export/ObservadorGeracao.h"
#include "export/PedidoGeracao.h"
#include "export/LimiteDeTempo.h"
#include "export/PeriodoRelativo.h"
#include "export/DestinoRelatorio.h"
#include "export/PublicacaoArquivos.h"
#include "export/RelatorioExecucao.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleCore.h"

#include "Failure.h"
#include "Files.h"
#include "Process.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <variant>

namespace {

// The statuses a scheduler reacts to, from the most to the least severe.
enum Saida { Sucesso = 0, Falha = 1, UsoIncorreto = 2, HistoricoNaoGravado = 3, TempoEsgotado = 4 };

// The settings file holds the password: only a plain file of reasonable
// size is read (a pipe would hang the run, a device would never end).
constexpr qint64 TamanhoMaximoConfiguracao = 1024 * 1024;

// After the time limit, how long the run has to stop on its own before the
// process is ended.
constexpr int GracaDoLimite = 10;

// --wait and --timeout: at most a day.
constexpr int SegundosMaximos = 24 * 3600;

// Standard output and error written straight to the system, from either
// thread. A failed write to standard output (a full disk, a closed pipe) is
// a failure of the run; standard error has nowhere else to go.
class Fluxos
{
public:
    void err(const QString &texto) { escrever(2, texto); }
    void out(const QString &texto)
    {
        if (!escrever(1, texto) && !m_saidaFalhou.exchange(true))
            err(QStringLiteral("neogrid-export: não foi possível escrever na saída padrão: %1\n").arg(m_erroSaida));
    }
    bool saidaFalhou() const { return m_saidaFalhou; }

private:
    bool escrever(int fluxo, const QString &texto)
    {
        std::lock_guard<std::mutex> trava(m_mutex);
        compat::SystemError erro;
        if (compat::writeStandardStream(fluxo, texto.toUtf8(), &erro))
            return true;
        if (fluxo == 1 && m_erroSaida.isEmpty())
            m_erroSaida = erro.text();
        return false;
    }

    std::mutex m_mutex;
    std::atomic<bool> m_saidaFalhou{false};
    QString m_erroSaida;
};

Fluxos &fluxos()
{
    static Fluxos f;
    return f;
}

int recusar(const QString &mensagem)
{
    fluxos().err(QStringLiteral("neogrid-export: %1\nUse --help para ver as opções.\n").arg(mensagem));
    return UsoIncorreto;
}

// Dates only in the ISO form, and only real ones (no 2024-02-30).
std::optional<QDate> lerData(const QString &texto)
{
    const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || texto.size() != 10)
        return std::nullopt;
    return d;
}

// A whole number of seconds, digits only, from `minimo` to a day.
std::optional<int> lerSegundos(const QString &texto, int minimo)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < minimo || n > SegundosMaximos || texto.isEmpty()
        || !std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return n;
}

// The host's settings text from the file: a plain file of at most 1 MB,
// 8-bit text of the system's code page. Empty optional, with the reason, when
// it cannot be read.
std::optional<QString> lerConfiguracao(const QString &arquivo, QString *motivo)
{
    const QFileInfo info(arquivo);
    QFile f(arquivo);
    if (info.exists() && !info.isFile()) {
        *motivo = QStringLiteral("%1 não é um arquivo comum").arg(QDir::toNativeSeparators(arquivo));
        return std::nullopt;
    }
    if (info.exists() && info.size() > TamanhoMaximoConfiguracao) {
        *motivo = QStringLiteral("%1 tem mais de 1 MB: não é um arquivo de configuração")
                      .arg(QDir::toNativeSeparators(arquivo));
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *motivo = QStringLiteral("não foi possível ler %1: %2").arg(QDir::toNativeSeparators(arquivo), f.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = f.read(TamanhoMaximoConfiguracao + 1);
    if (bytes.size() > TamanhoMaximoConfiguracao) {
        *motivo = QStringLiteral("%1 tem mais de 1 MB: não é um arquivo de configuração")
                      .arg(QDir::toNativeSeparators(arquivo));
        return std::nullopt;
    }
    // libpq refuses a password file others may read; this one is only
    // warned about, since the ERP's own settings may be kept so.
    if (compat::othersMayRead(arquivo))
        fluxos().err(QStringLiteral("neogrid-export: aviso: %1 contém a senha do banco e pode ser lido por outros "
                                    "usuários (restrinja-o, por exemplo com chmod 600)\n")
                         .arg(QDir::toNativeSeparators(arquivo)));
    // The deployment settings may hold the role's password too.
    if (DeploymentSettings::iniPasswordReadableByOthers())
        fluxos().err(QStringLiteral("neogrid-export: aviso: %1 contém a senha do papel (NEOGRID_ROLE_PASSWORD) e pode "
                                    "ser lido por outros usuários (restrinja-o, por exemplo com chmod 600)\n")
                         .arg(QDir::toNativeSeparators(DeploymentSettings::iniPath())));
    return QString::fromLocal8Bit(bytes);
}

// The deployment check on the database of the settings file.
int verificarInstalacao(const QString &texto)
{
    QString linhas;
    QTextStream saida(&linhas);
    const bool ok = DeploymentCheck::check(
        [&]() -> db::Connection & {
            module::core::connect(texto);
            return *Global_Library->DBXConnection;
        },
        saida);
    saida.flush();
    fluxos().out(linhas);
    module::core::release();
    if (fluxos().saidaFalhou())
        return Falha;
    return ok ? Sucesso : Falha;
}

// What the run has done so far, kept for the report of a run that the time
// limit ends from the other thread.
struct Andamento
{
    explicit Andamento(const QDateTime &inicio) : inicio(inicio) {}
    std::mutex mutex;
    const QDateTime inicio;
    QList<int> empresas;                    // the run's companies, once known
    std::optional<QDate> dataInicial, dataFinal; // the period, once known
    QList<ResultadoEmpresa> concluidas;
    std::optional<int> empresaAtual;
    QList<ArquivoGerado> publicadosDaAtual; // put in place, its history row not yet done
    std::atomic<bool> esgotado{false};
};

// The companies' rows of a report: those done, then the one under way (its
// files put in place so far, when `emAndamento` describes it), then each
// company of the run not reached, "não executada" (or "em andamento" while
// the run goes on).
QList<ResultadoEmpresa> linhasDoRelatorio(const QList<ResultadoEmpresa> &feitas, const QList<int> &empresas,
                                          const std::optional<ResultadoEmpresa> &emAndamento, bool terminou)
{
    QList<ResultadoEmpresa> linhas = feitas;
    QList<int> vistas;
    for (const ResultadoEmpresa &r : feitas)
        vistas << r.codigo_empresa;
    if (emAndamento) {
        linhas << *emAndamento;
        vistas << emAndamento->codigo_empresa;
    }
    for (const int codigo : empresas) {
        if (vistas.contains(codigo))
            continue;
        ResultadoEmpresa r;
        r.codigo_empresa = codigo;
        r.situacao = terminou ? ResultadoEmpresa::Situacao::NaoExecutada : ResultadoEmpresa::Situacao::EmAndamento;
        linhas << r;
    }
    return linhas;
}

// Writes the CSV report; false, told on standard error, when it cannot.
bool gravarRelatorio(const RelatorioExecucao &relatorio, DestinoRelatorio &destino)
{
    const QString erro = destino.gravar(relatorio.csv());
    if (erro.isEmpty())
        return true;
    fluxos().err(QStringLiteral("neogrid-export: não foi possível gravar o relatório %1: %2\n")
                     .arg(QDir::toNativeSeparators(destino.caminho()), erro));
    return false;
}

// The report at the end, on standard error and, when asked for, as CSV.
bool relatar(const QList<ResultadoEmpresa> &resultados, DestinoRelatorio &destino, const QDateTime &inicio,
             const std::optional<QDate> &dataInicial, const std::optional<QDate> &dataFinal)
{
    const RelatorioExecucao relatorio(resultados, inicio, dataInicial.value_or(QDate()), dataFinal.value_or(QDate()));
    QString texto = QStringLiteral("relatório:\n");
    for (const QString &linha : relatorio.linhas())
        texto += QStringLiteral("  ") + linha + QLatin1Char('\n');
    fluxos().err(texto);
    return gravarRelatorio(relatorio, destino);
}

// A path on a line of its own: quoted, with its line breaks and quotes
// escaped, when it holds a line break (a reader takes one path per line).
QString linhaDeCaminho(const QString &caminho)
{
    const QString nativo = QDir::toNativeSeparators(caminho);
    if (!nativo.contains(QLatin1Char('\n')) && !nativo.contains(QLatin1Char('\r')) && !nativo.startsWith(QLatin1Char('"')))
        return nativo + QLatin1Char('\n');
    QString citado = nativo;
    citado.replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + citado + QStringLiteral("\"\n");
}

// Why a company asked for by its code took no part: it does not exist, or
// it has no product list.
QString motivoSemExportacao(int codigo)
{
    const QVariant razao = BuscaValor(*Global_Library->DBXConnection, QStringLiteral("quarv_fis.empresa"),
                                      QStringLiteral("razao_social"), QStringLiteral("codigo_empresa"), QString(),
                                      codigo);
    if (razao.isNull())
        return QStringLiteral("Erro: a empresa %1 não existe; nada foi gerado.").arg(codigo);
    return QStringLiteral("Erro: a empresa %1 não tem lista de produtos NeoGrid/Virivovo; nada foi gerado.").arg(codigo);
}

// The command's options, added to its parser.
struct Opcoes
{
    QCommandLineOption configuracao{QStringLiteral("settings"),
                                    QStringLiteral("Arquivo com o texto de configuração do ERP "
                                                   "(SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY)."),
                                    QStringLiteral("FILE")};
    QCommandLineOption empresa{QStringLiteral("company"),
                               QStringLiteral("Código da empresa; 0 para todas as empresas com produtos."),
                               QStringLiteral("N")};
    QCommandLineOption de{QStringLiteral("from"), QStringLiteral("Data inicial do período."),
                          QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption ate{QStringLiteral("to"), QStringLiteral("Data final do período (data dos arquivos)."),
                           QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption periodo{QStringLiteral("period"),
                               QStringLiteral("Período relativo à data do servidor, no lugar de --from e --to: ")
                                   + PeriodoRelativo::nomes() + QLatin1Char('.'),
                               QStringLiteral("NAME")};
    QCommandLineOption relatorio{QStringLiteral("report"), QStringLiteral("Grava também o relatório da execução em CSV."),
                                 QStringLiteral("CSV")};
    QCommandLineOption resumo{QStringLiteral("summary"),
                              QStringLiteral("Gera também o resumo das movimentações (SELLOUTALL).")};
    QCommandLineOption espera{QStringLiteral("wait"),
                              QStringLiteral("Segundos que uma empresa espera quando outra geração usa a sua pasta "
                                             "(padrão 0: falha de imediato; no máximo um dia)."),
                              QStringLiteral("SECONDS")};
    QCommandLineOption limite{QStringLiteral("timeout"),
                              QStringLiteral("Encerra a execução que passar desse tempo, sem publicar os arquivos da "
                                             "empresa em andamento (saída 4). Padrão: NEOGRID_EXPORT_TIMEOUT, ou 6 "
                                             "horas; 0: sem limite; no máximo um dia."),
                              QStringLiteral("SECONDS")};
    QCommandLineOption verificacao{QStringLiteral("check"),
                                   QStringLiteral("Verifica a instalação: conexão, papel e cada objeto do banco que "
                                                  "o módulo usa (uma linha por item).")};

    explicit Opcoes(QCommandLineParser &parser)
    {
        parser.setApplicationDescription(QStringLiteral(
            "Gera os arquivos NeoGrid/Virivovo de um período sem interação (execução automática).\n"
            "Saída: 0 sucesso; 1 falha em alguma empresa, na conexão, no relatório ou na saída padrão; "
            "2 argumentos inválidos; 3 arquivos gerados, mas algum histórico não gravado; "
            "4 tempo esgotado (--timeout)."));
        parser.addOptions({configuracao, empresa, de, ate, periodo, resumo, relatorio, espera, limite, verificacao});
    }
};

// The generation a command line asks for, checked.
struct Pedido
{
    QString configuracao;        // the settings file
    QString textoConfiguracao;   // its text
    int codigoEmpresa = 0;
    std::optional<QDate> dataInicial;
    std::optional<QDate> dataFinal;
    QString nomePeriodo;         // --period: the dates come from the server
    bool resumo = false;
    int segundosEspera = 0;
    int segundosLimite = 0;      // 0: no limit
};

// A refusal of the command line: why, to end with status 2.
struct Recusa
{
    QString motivo;
};

// Reads and checks the generation's options and its settings file (the
// report's path was checked before).
std::variant<Pedido, Recusa> lerPedido(const QCommandLineParser &parser, const Opcoes &o)
{
    const auto recusar = [](const QString &motivo) { return Recusa{motivo}; };
    for (const QCommandLineOption *opcao : {&o.configuracao, &o.empresa})
        if (!parser.isSet(*opcao))
            return recusar(QStringLiteral("falta a opção --%1").arg(opcao->names().first()));
    Pedido pedido;
    if (parser.isSet(o.periodo) && (parser.isSet(o.de) || parser.isSet(o.ate)))
        return recusar(QStringLiteral("--period não se combina com --from e --to"));
    if (!parser.isSet(o.periodo))
        for (const QCommandLineOption *opcao : {&o.de, &o.ate})
            if (!parser.isSet(*opcao))
                return recusar(QStringLiteral("falta a opção --%1 (ou --period)").arg(opcao->names().first()));

    bool numero = false;
    const QString textoEmpresa = parser.value(o.empresa);
    pedido.codigoEmpresa = textoEmpresa.toInt(&numero);
    if (!numero || pedido.codigoEmpresa < 0 || textoEmpresa.trimmed() != textoEmpresa)
        return recusar(QStringLiteral("código de empresa inválido: \"%1\" (use um número inteiro, 0 para todas)")
                           .arg(textoEmpresa));
    if (parser.isSet(o.periodo)) {
        // The name is checked before connecting; its dates need the server.
        pedido.nomePeriodo = parser.value(o.periodo);
        if (!PeriodoRelativo::calcular(pedido.nomePeriodo, QDate(2000, 1, 1)))
            return recusar(QStringLiteral("período desconhecido: \"%1\" (use %2)")
                               .arg(pedido.nomePeriodo, PeriodoRelativo::nomes()));
    } else {
        pedido.dataInicial = lerData(parser.value(o.de));
        if (!pedido.dataInicial)
            return recusar(QStringLiteral("data inicial inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(o.de)));
        pedido.dataFinal = lerData(parser.value(o.ate));
        if (!pedido.dataFinal)
            return recusar(QStringLiteral("data final inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(o.ate)));
        if (*pedido.dataFinal < *pedido.dataInicial)
            return recusar(QStringLiteral("a data final é anterior à data inicial"));
    }
    // --wait and --timeout: whole seconds, up to a day. Without --timeout
    // the deployment's limit holds: a run whose server stopped answering
    // never hangs a night's schedule.
    try {
        pedido.segundosLimite = DeploymentSettings::exportTimeout();
    } catch (const compat::Failure &e) {
        return recusar(e.message());
    }
    for (const auto &[opcao, destino] : {std::pair{&o.espera, &pedido.segundosEspera},
                                         std::pair{&o.limite, &pedido.segundosLimite}}) {
        if (!parser.isSet(*opcao))
            continue;
        const std::optional<int> segundos = lerSegundos(parser.value(*opcao), 0);
        if (!segundos)
            return recusar(QStringLiteral("--%1 inválido: \"%2\" (use um número inteiro de segundos, de 0 a %3)")
                               .arg(opcao->names().first(), parser.value(*opcao))
                               .arg(SegundosMaximos));
        *destino = *segundos;
    }
    pedido.resumo = parser.isSet(o.resumo);

    QString motivo;
    pedido.configuracao = parser.value(o.configuracao);
    const std::optional<QString> texto = lerConfiguracao(pedido.configuracao, &motivo);
    if (!texto)
        return recusar(motivo);
    pedido.textoConfiguracao = *texto;
    return pedido;
}

// The period --period names, from the server's date; printed.
void calcularPeriodo(Pedido &pedido)
{
    const QDate hoje = DataHoraServidor(*Global_Library->DBXConnection).date();
    const std::optional<PeriodoRelativo> p = PeriodoRelativo::calcular(pedido.nomePeriodo, hoje);
    if (!p)
        throw std::runtime_error("a data do servidor não pôde ser lida");
    pedido.dataInicial = p->inicio;
    pedido.dataFinal = p->fim;
    fluxos().err(QStringLiteral("período %1: %2 a %3 (data do servidor %4)\n")
                     .arg(pedido.nomePeriodo, p->inicio.toString(Qt::ISODate), p->fim.toString(Qt::ISODate),
                          hoje.toString(Qt::ISODate)));
}

// Past the limit the run is asked to stop (a statement under way is
// cancelled on the server where the driver can); if it does not, the
// process ends from the watching thread, publishing nothing more, with the
// report of what was done: the files already put in place among it.
void vigiar(std::optional<LimiteDeTempo> &vigia, const Pedido &pedido, Andamento &andamento,
            DestinoRelatorio &destino, const QString &motivoLimite)
{
    if (pedido.segundosLimite == 0)
        return;
    vigia.emplace(
        pedido.segundosLimite, GracaDoLimite,
        [&andamento] {
            andamento.esgotado = true;
            // The request waits for a server that may not answer (a stopped
            // one): it is made from a thread of its own, so that the last
            // resort still comes in time.
            if (auto cancelar = Global_Library->DBXConnection->cancelRequest())
                std::thread([cancelar] { cancelar(); }).detach();
        },
        [&andamento, &destino, &motivoLimite, &pedido] {
            // No rename after this: what the run published is known.
            PublicacaoArquivos::encerrarTodas();
            QList<ResultadoEmpresa> linhas;
            std::optional<QDate> de, ate;
            {
                std::lock_guard<std::mutex> trava(andamento.mutex);
                std::optional<ResultadoEmpresa> atual;
                if (andamento.empresaAtual || andamento.empresas.isEmpty()) {
                    ResultadoEmpresa r;
                    r.codigo_empresa = andamento.empresaAtual.value_or(pedido.codigoEmpresa);
                    r.gerados = andamento.publicadosDaAtual;
                    for (const ArquivoGerado &a : std::as_const(r.gerados))
                        r.arquivos << a.caminho;
                    if (r.arquivos.isEmpty())
                        r.mensagem = QStringLiteral("Erro: ") + motivoLimite;
                    r.historico = QStringLiteral("o processo foi encerrado sem gravá-lo");
                    atual = r;
                }
                linhas = linhasDoRelatorio(andamento.concluidas, andamento.empresas, atual, true);
                de = andamento.dataInicial;
                ate = andamento.dataFinal;
            }
            for (const ResultadoEmpresa &r : std::as_const(linhas))
                for (const QString &caminho : r.arquivos)
                    fluxos().out(linhaDeCaminho(caminho));
            fluxos().err(QStringLiteral("neogrid-export: %1 A execução não terminou em %2 s: o processo foi "
                                        "encerrado.\n")
                             .arg(motivoLimite)
                             .arg(GracaDoLimite));
            relatar(linhas, destino, andamento.inicio, de, ate);
            std::_Exit(TempoEsgotado);
        });
}

// What the run does, kept for the report (also for one the time limit ends
// from the other thread) and told on standard error.
class ObservadorDoComando : public ObservadorGeracao
{
public:
    ObservadorDoComando(const Pedido &pedido, Andamento &andamento, DestinoRelatorio &destino,
                        const QString &motivoLimite)
        : m_pedido(pedido), m_andamento(andamento), m_destino(destino), m_motivoLimite(motivoLimite)
    {
    }

    void empresasDaExecucao(const QList<int> &codigos) override
    {
        {
            std::lock_guard<std::mutex> trava(m_andamento.mutex);
            m_andamento.empresas = codigos;
        }
        // Every company of the run "em andamento", with the run's period.
        gravarRelatorio(RelatorioExecucao(linhasDoRelatorio({}, codigos, std::nullopt, false), m_andamento.inicio,
                                          *m_pedido.dataInicial, *m_pedido.dataFinal),
                        m_destino);
    }
    void progresso(int codigo_empresa, const QString &nome_arquivo) override
    {
        {
            std::lock_guard<std::mutex> trava(m_andamento.mutex);
            m_andamento.empresaAtual = codigo_empresa;
        }
        fluxos().err(QStringLiteral("empresa %1: %2\n").arg(codigo_empresa).arg(nome_arquivo));
    }
    QString parar() override { return m_andamento.esgotado ? m_motivoLimite : QString(); }
    void arquivoPublicado(int codigo_empresa, const ArquivoGerado &arquivo) override
    {
        std::lock_guard<std::mutex> trava(m_andamento.mutex);
        m_andamento.empresaAtual = codigo_empresa;
        m_andamento.publicadosDaAtual << arquivo;
    }
    // Put back to the earlier files: not published after all.
    void publicacaoDesfeita(int) override
    {
        std::lock_guard<std::mutex> trava(m_andamento.mutex);
        m_andamento.publicadosDaAtual.clear();
    }
    void empresaConcluida(const ResultadoEmpresa &resultado) override
    {
        std::lock_guard<std::mutex> trava(m_andamento.mutex);
        m_andamento.concluidas << resultado;
        m_andamento.empresaAtual.reset();
        m_andamento.publicadosDaAtual.clear();
    }

private:
    const Pedido &m_pedido;
    Andamento &m_andamento;
    DestinoRelatorio &m_destino;
    const QString &m_motivoLimite;
};

// The generation itself, on a connected module; the companies' outcomes, a
// named company that took no part among them. Throws UsoRecusado for a
// report path among a company's files.
struct UsoRecusado : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

QList<ResultadoEmpresa> gerar(Pedido &pedido, Andamento &andamento, DestinoRelatorio &destino,
                              const QString &motivoLimite)
{
    if (!pedido.nomePeriodo.isEmpty())
        calcularPeriodo(pedido);
    {
        std::lock_guard<std::mutex> trava(andamento.mutex);
        andamento.dataInicial = pedido.dataInicial;
        andamento.dataFinal = pedido.dataFinal;
    }
    TF_IntegracaoNeoGridDataModule dataModule(*Global_Library);
    // The report goes beside the files it tells of only if it cannot be
    // taken for one of them: never into a company's folder.
    if (destino.pedido()
        && RelatorioExecucao::dentroDeAlguma(destino.caminho(), dataModule.pastas_das_empresas(*pedido.dataFinal)))
        throw UsoRecusado(QStringLiteral("--report recusado: %1 fica na pasta de exportação de uma empresa")
                              .arg(QDir::toNativeSeparators(destino.caminho()))
                              .toStdString());
    ObservadorDoComando observador(pedido, andamento, destino, motivoLimite);
    QList<ResultadoEmpresa> resultados = dataModule.gerar_arquivos({.codigo_empresa = pedido.codigoEmpresa,
                                                                    .data_inicial = *pedido.dataInicial,
                                                                    .data_final = *pedido.dataFinal,
                                                                    .Automatico = true,
                                                                    .GerarResumo = pedido.resumo,
                                                                    .esperaSegundos = pedido.segundosEspera},
                                                                   observador);
    if (resultados.isEmpty() && pedido.codigoEmpresa == 0) {
        // No company to run is a failure too: a wiped product list must not
        // stop a daily export in silence.
        ResultadoEmpresa nenhuma;
        nenhuma.codigo_empresa = 0;
        nenhuma.mensagem = QStringLiteral("Erro: nenhuma empresa tem lista de produtos NeoGrid/Virivovo; nada foi "
                                          "gerado.");
        resultados << nenhuma;
    } else if (resultados.isEmpty()) {
        // A company named on the command line that takes no part is a
        // failure: a mistyped code must not stop a daily export in silence.
        ResultadoEmpresa ausente;
        ausente.codigo_empresa = pedido.codigoEmpresa;
        ausente.mensagem = motivoSemExportacao(pedido.codigoEmpresa);
        resultados << ausente;
    }
    // A run stopped before its last company: the others were never reached.
    std::lock_guard<std::mutex> trava(andamento.mutex);
    return linhasDoRelatorio(resultados, andamento.empresas, std::nullopt, true);
}

// Prints what each company came to and gives the status: the most severe
// outcome of the run.
int saidaDe(const QList<ResultadoEmpresa> &resultados, bool falhouAntes, bool esgotado)
{
    int saida = Sucesso;
    const auto pior = [&saida](Saida s) {
        static const int gravidade[] = {0, 3, 4, 1, 5}; // by status: 0, 1, 2, 3, 4
        if (gravidade[s] > gravidade[saida])
            saida = s;
    };
    if (falhouAntes)
        pior(Falha);
    for (const auto &r : resultados) {
        for (const QString &aviso : r.avisos)
            fluxos().err(QStringLiteral("neogrid-export: aviso: %1\n").arg(aviso));
        if (!r.mensagem.isEmpty()) {
            fluxos().err(QStringLiteral("neogrid-export: empresa %1: %2\n").arg(r.codigo_empresa).arg(r.mensagem));
            pior(esgotado ? TempoEsgotado : Falha);
        }
        if (r.historico && !r.historico->isEmpty()) {
            fluxos().err(QStringLiteral("neogrid-export: empresa %1: histórico não gravado: %2\n")
                             .arg(r.codigo_empresa)
                             .arg(*r.historico));
            pior(HistoricoNaoGravado);
        }
    }
    if (esgotado)
        pior(TempoEsgotado);
    return saida;
}

// The run of a checked request, from loading the module to the status;
// the report (replaced already, "em andamento") goes to `destino`.
int executar(Pedido &pedido, DestinoRelatorio &destino, const QDateTime &inicio)
{
    Andamento andamento(inicio);
    const QString motivoLimite =
        QStringLiteral("Tempo esgotado: a geração passou do limite de %1 s (--timeout).").arg(pedido.segundosLimite);
    QList<ResultadoEmpresa> resultados;
    bool falhouAntes = false;
    module::core::load();
    Global_Library->logUnavailable = [](const QString &porque) {
        static std::atomic<bool> dito{false};
        if (!dito.exchange(true))
            fluxos().err(QStringLiteral("neogrid-export: aviso: o log de notificações não será gravado: %1\n")
                             .arg(porque));
    };
    // The limit covers the whole run, the connect too.
    std::optional<LimiteDeTempo> vigia;
    vigiar(vigia, pedido, andamento, destino, motivoLimite);
    // The run stopped before (or while) reading the companies: the report
    // says so under the company asked for.
    const auto falhou = [&](const QString &motivo) {
        vigia.reset();
        fluxos().err(QStringLiteral("neogrid-export: %1\n").arg(motivo));
        ResultadoEmpresa falha;
        falha.codigo_empresa = pedido.codigoEmpresa;
        falha.mensagem = QStringLiteral("Erro: ") + (andamento.esgotado ? motivoLimite : motivo);
        resultados.append(falha);
        falhouAntes = true;
    };
    try {
        module::core::connect(pedido.textoConfiguracao);
        resultados = gerar(pedido, andamento, destino, motivoLimite);
        vigia.reset();
        for (const auto &r : std::as_const(resultados))
            for (const QString &caminho : r.arquivos)
                fluxos().out(linhaDeCaminho(caminho));
    } catch (const UsoRecusado &e) {
        vigia.reset();
        destino.remover();
        module::core::release();
        return recusar(QString::fromStdString(e.what()));
    } catch (const compat::Failure &e) {
        falhou(e.message());
    } catch (const std::exception &e) {
        falhou(QString::fromUtf8(e.what()));
    }

    int saida = saidaDe(resultados, falhouAntes, andamento.esgotado);
    if (!relatar(resultados, destino, andamento.inicio, pedido.dataInicial, pedido.dataFinal)
        || fluxos().saidaFalhou())
        saida = saida == TempoEsgotado ? TempoEsgotado : Falha;
    module::core::release();
    return saida;
}

// The company and period a command line names, as far as they can be read
// (for the report written before they are checked): the company below 0
// and the dates invalid where they cannot.
RelatorioExecucao relatorioDoPedido(const QCommandLineParser &parser, const Opcoes &o, const QDateTime &inicio,
                                    ResultadoEmpresa::Situacao situacao, const QString &motivo = QString())
{
    ResultadoEmpresa pedida;
    bool numero = false;
    const QString empresa = parser.value(o.empresa);
    pedida.codigo_empresa = empresa.toInt(&numero);
    if (!numero || pedida.codigo_empresa < 0 || empresa.trimmed() != empresa)
        pedida.codigo_empresa = -1;
    pedida.situacao = situacao;
    pedida.mensagem = motivo;
    return RelatorioExecucao({pedida}, inicio, lerData(parser.value(o.de)).value_or(QDate()),
                             lerData(parser.value(o.ate)).value_or(QDate()));
}

} // namespace

int main(int argc, char *argv[])
{
    // The process holds the database's and the role's passwords.
    compat::disableCoreDumps();
    const QDateTime inicio = QDateTime::currentDateTime();
    // An unattended run shows nothing: a core application object needs no
    // display, and the module then creates no window and no search dialog.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("neogrid-export"));
    // A reader that goes away (a closed pipe) makes writes fail; the run
    // still ends with its report and status.
    compat::ignoreBrokenPipe();

    QCommandLineParser parser;
    const QCommandLineOption ajuda = parser.addHelpOption();
    const Opcoes o(parser);
    const bool analisada = parser.parse(QCoreApplication::arguments());
    if (analisada && parser.isSet(ajuda)) {
        fluxos().out(parser.helpText());
        return fluxos().saidaFalhou() ? Falha : Sucesso;
    }

    // The report is replaced before anything else can fail, so that every
    // end leaves a report of this run, never an earlier run's: only its
    // own path may refuse the run without one.
    DestinoRelatorio destino(parser.isSet(o.relatorio) ? parser.value(o.relatorio) : QString());
    if (destino.pedido()) {
        const QString recusa = RelatorioExecucao::recusa(destino.caminho(), parser.value(o.configuracao));
        if (!recusa.isEmpty())
            return recusar(QStringLiteral("--report recusado: %1").arg(recusa));
        const QString erro =
            destino.gravar(relatorioDoPedido(parser, o, inicio, ResultadoEmpresa::Situacao::EmAndamento).csv());
        if (!erro.isEmpty())
            return recusar(QStringLiteral("--report recusado: não foi possível gravar %1: %2")
                               .arg(QDir::toNativeSeparators(destino.caminho()), erro));
    }
    const auto recusarPedido = [&](const QString &motivo) {
        if (destino.pedido())
            gravarRelatorio(relatorioDoPedido(parser, o, inicio, ResultadoEmpresa::Situacao::NaoExecutada, motivo),
                            destino);
        return recusar(motivo);
    };

    if (!analisada)
        return recusarPedido(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return recusarPedido(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(o.verificacao)) {
        if (!parser.isSet(o.configuracao))
            return recusarPedido(QStringLiteral("falta a opção --settings"));
        for (const QCommandLineOption *opcao : {&o.empresa, &o.de, &o.ate, &o.periodo, &o.resumo, &o.relatorio,
                                                &o.espera, &o.limite})
            if (parser.isSet(*opcao))
                return recusarPedido(QStringLiteral("--check não se combina com --%1").arg(opcao->names().first()));
        QString motivo;
        const std::optional<QString> texto = lerConfiguracao(parser.value(o.configuracao), &motivo);
        if (!texto)
            return recusarPedido(motivo);
        return verificarInstalacao(*texto);
    }
    std::variant<Pedido, Recusa> pedido = lerPedido(parser, o);
    if (const Recusa *recusa = std::get_if<Recusa>(&pedido))
        return recusarPedido(recusa->motivo);
    return executar(std::get<Pedido>(pedido), destino, inicio);
}
