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
// standard output; --report also writes the report as CSV. A company whose
// folder another run holds waits up to --wait seconds; --timeout ends a run
// that takes longer, publishing nothing more.
//
// Exit status (see Saida): 0 every company written and recorded; 1 a
// company, the connection, the report or standard output failed; 2 bad
// arguments; 3 every file written but a history row not recorded; 4 stopped
// at --timeout.
// --check checks the installation instead: one line per database object,
// status 0 when every one is OK, 1 otherwise.
#include "data/DatabaseRoutines.h"
#include "data/DeploymentCheck.h"
#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "export/LimiteDeTempo.h"
#include "export/PeriodoRelativo.h"
#include "export/PublicacaoArquivos.h"
#include "export/RelatorioExecucao.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleCore.h"

#include "Compat.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDate>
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
        QString erro;
        if (compat::writeStandardStream(fluxo, texto.toUtf8(), &erro))
            return true;
        if (fluxo == 1 && m_erroSaida.isEmpty())
            m_erroSaida = erro;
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

QString mensagemDe(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&e))
        return dbError->message();
    return QString::fromUtf8(e.what());
}

// Dates only in the ISO form, and only real ones (no 2024-02-30).
std::optional<QDate> lerData(const QString &texto)
{
    const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || texto.size() != 10)
        return std::nullopt;
    return d;
}

// A whole number of seconds, digits only.
std::optional<int> lerSegundos(const QString &texto, int minimo)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < minimo || texto.isEmpty()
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
    std::mutex mutex;
    QList<ResultadoEmpresa> concluidas;
    std::optional<int> empresaAtual;
    std::atomic<bool> esgotado{false};
};

// The report at the end, on standard error and, when asked for, as CSV.
bool relatar(const QList<ResultadoEmpresa> &resultados, const QString &arquivoCsv)
{
    const RelatorioExecucao relatorio(resultados);
    QString texto = QStringLiteral("relatório:\n");
    for (const QString &linha : relatorio.linhas())
        texto += QStringLiteral("  ") + linha + QLatin1Char('\n');
    fluxos().err(texto);
    if (arquivoCsv.isEmpty())
        return true;
    const QString erro = RelatorioExecucao::gravar(arquivoCsv, relatorio.csv());
    if (erro.isEmpty())
        return true;
    fluxos().err(QStringLiteral("neogrid-export: não foi possível gravar o relatório %1: %2\n")
                     .arg(QDir::toNativeSeparators(arquivoCsv), erro));
    return false;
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
                                             "(padrão 0: falha de imediato)."),
                              QStringLiteral("SECONDS")};
    QCommandLineOption limite{QStringLiteral("timeout"),
                              QStringLiteral("Encerra a execução que passar desse tempo, sem publicar os arquivos da "
                                             "empresa em andamento (saída 4)."),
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
    QString relatorio;           // --report, or empty
    int segundosEspera = 0;
    int segundosLimite = 0;      // 0: no limit
};

// Reads and checks the generation's options, its settings file and its
// report path; a refusal is the status to end with (2).
std::variant<Pedido, int> lerPedido(const QCommandLineParser &parser, const Opcoes &o)
{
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
    // --wait and --timeout: whole seconds, from their least value on.
    for (const auto &[opcao, minimo, destino] : {std::tuple{&o.espera, 0, &pedido.segundosEspera},
                                                 std::tuple{&o.limite, 1, &pedido.segundosLimite}}) {
        if (!parser.isSet(*opcao))
            continue;
        const std::optional<int> segundos = lerSegundos(parser.value(*opcao), minimo);
        if (!segundos)
            return recusar(QStringLiteral("--%1 inválido: \"%2\" (use um número inteiro de segundos, de %3 em diante)")
                               .arg(opcao->names().first(), parser.value(*opcao))
                               .arg(minimo));
        *destino = *segundos;
    }
    pedido.resumo = parser.isSet(o.resumo);

    QString motivo;
    pedido.configuracao = parser.value(o.configuracao);
    const std::optional<QString> texto = lerConfiguracao(pedido.configuracao, &motivo);
    if (!texto)
        return recusar(motivo);
    pedido.textoConfiguracao = *texto;
    if (parser.isSet(o.relatorio)) {
        pedido.relatorio = parser.value(o.relatorio);
        const QString recusa = RelatorioExecucao::recusa(pedido.relatorio, pedido.configuracao);
        if (!recusa.isEmpty())
            return recusar(QStringLiteral("--report recusado: %1").arg(recusa));
    }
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
// report of what was done.
void vigiar(std::optional<LimiteDeTempo> &vigia, const Pedido &pedido, Andamento &andamento,
            const QString &motivoLimite)
{
    if (pedido.segundosLimite == 0)
        return;
    vigia.emplace(
        pedido.segundosLimite, GracaDoLimite,
        [&andamento] {
            andamento.esgotado = true;
            Global_Library->DBXConnection->requestCancel();
        },
        [&andamento, &motivoLimite, &pedido] {
            PublicacaoArquivos::encerrarTodas();
            QList<ResultadoEmpresa> ate;
            {
                std::lock_guard<std::mutex> trava(andamento.mutex);
                ate = andamento.concluidas;
                ResultadoEmpresa interrompida;
                interrompida.codigo_empresa = andamento.empresaAtual.value_or(pedido.codigoEmpresa);
                interrompida.mensagem = QStringLiteral("Erro: ") + motivoLimite;
                interrompida.historico = QStringLiteral("o processo foi encerrado sem gravá-lo");
                ate << interrompida;
            }
            fluxos().err(QStringLiteral("neogrid-export: %1 A execução não terminou em %2 s: o processo foi "
                                        "encerrado.\n")
                             .arg(motivoLimite)
                             .arg(GracaDoLimite));
            relatar(ate, pedido.relatorio);
            std::_Exit(TempoEsgotado);
        });
}

// The generation itself, on a connected module; the companies' outcomes, a
// named company that took no part among them. Throws UsoRecusado for a
// report path among a company's files.
struct UsoRecusado : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

QList<ResultadoEmpresa> gerar(Pedido &pedido, Andamento &andamento)
{
    if (!pedido.nomePeriodo.isEmpty())
        calcularPeriodo(pedido);
    TF_IntegracaoNeoGridDataModule dataModule(*Global_Library);
    // The report goes beside the files it tells of only if it cannot be
    // taken for one of them: never into a company's folder.
    if (!pedido.relatorio.isEmpty()
        && RelatorioExecucao::dentroDeAlguma(pedido.relatorio, dataModule.pastas_das_empresas(*pedido.dataFinal)))
        throw UsoRecusado(QStringLiteral("--report recusado: %1 fica na pasta de exportação de uma empresa")
                              .arg(QDir::toNativeSeparators(pedido.relatorio))
                              .toStdString());
    dataModule.esperaSegundos = pedido.segundosEspera;
    dataModule.progresso = [&andamento](int codigo, const QString &nome) {
        {
            std::lock_guard<std::mutex> trava(andamento.mutex);
            andamento.empresaAtual = codigo;
        }
        fluxos().err(QStringLiteral("empresa %1: %2\n").arg(codigo).arg(nome));
    };
    dataModule.empresaConcluida = [&andamento](const ResultadoEmpresa &r) {
        std::lock_guard<std::mutex> trava(andamento.mutex);
        andamento.concluidas << r;
        andamento.empresaAtual.reset();
    };
    const QString motivoLimite =
        QStringLiteral("Tempo esgotado: a geração passou do limite de %1 s (--timeout).").arg(pedido.segundosLimite);
    dataModule.parar = [&andamento, &motivoLimite] { return andamento.esgotado ? motivoLimite : QString(); };

    std::optional<LimiteDeTempo> vigia;
    vigiar(vigia, pedido, andamento, motivoLimite);
    QList<ResultadoEmpresa> resultados = dataModule.gerar_arquivos(pedido.codigoEmpresa, *pedido.dataInicial,
                                                                   *pedido.dataFinal, true, pedido.resumo);
    vigia.reset();
    if (resultados.isEmpty() && pedido.codigoEmpresa == 0) {
        fluxos().err(QStringLiteral("neogrid-export: nenhuma empresa com lista de produtos para gerar\n"));
    } else if (resultados.isEmpty()) {
        // A company named on the command line that takes no part is a
        // failure: a mistyped code must not stop a daily export in silence.
        ResultadoEmpresa ausente;
        ausente.codigo_empresa = pedido.codigoEmpresa;
        ausente.mensagem = motivoSemExportacao(pedido.codigoEmpresa);
        resultados << ausente;
    }
    return resultados;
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

// The run of a checked request, from loading the module to the status.
int executar(Pedido &pedido)
{
    Andamento andamento;
    QList<ResultadoEmpresa> resultados;
    bool falhouAntes = false;
    module::core::load();
    Global_Library->logUnavailable = [](const QString &porque) {
        static std::atomic<bool> dito{false};
        if (!dito.exchange(true))
            fluxos().err(QStringLiteral("neogrid-export: aviso: o log de notificações não será gravado: %1\n")
                             .arg(porque));
    };
    try {
        module::core::connect(pedido.textoConfiguracao);
        resultados = gerar(pedido, andamento);
        for (const auto &r : resultados)
            for (const QString &caminho : r.arquivos)
                fluxos().out(QDir::toNativeSeparators(caminho) + QLatin1Char('\n'));
    } catch (const UsoRecusado &e) {
        module::core::release();
        return recusar(QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        fluxos().err(QStringLiteral("neogrid-export: %1\n").arg(mensagemDe(e)));
        // The run stopped before (or while) reading the companies: the
        // report says so under the company asked for.
        ResultadoEmpresa falha;
        falha.codigo_empresa = pedido.codigoEmpresa;
        falha.mensagem = QStringLiteral("Erro: ") + mensagemDe(e);
        resultados.append(falha);
        falhouAntes = true;
    }

    int saida = saidaDe(resultados, falhouAntes, andamento.esgotado);
    if (!relatar(resultados, pedido.relatorio) || fluxos().saidaFalhou())
        saida = saida == TempoEsgotado ? TempoEsgotado : Falha;
    module::core::release();
    return saida;
}

} // namespace

int main(int argc, char *argv[])
{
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
    if (!parser.parse(QCoreApplication::arguments()))
        return recusar(parser.errorText());
    if (parser.isSet(ajuda)) {
        fluxos().out(parser.helpText());
        return fluxos().saidaFalhou() ? Falha : Sucesso;
    }
    if (!parser.positionalArguments().isEmpty())
        return recusar(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(o.verificacao)) {
        if (!parser.isSet(o.configuracao))
            return recusar(QStringLiteral("falta a opção --settings"));
        for (const QCommandLineOption *opcao : {&o.empresa, &o.de, &o.ate, &o.periodo, &o.resumo, &o.relatorio,
                                                &o.espera, &o.limite})
            if (parser.isSet(*opcao))
                return recusar(QStringLiteral("--check não se combina com --%1").arg(opcao->names().first()));
        QString motivo;
        const std::optional<QString> texto = lerConfiguracao(parser.value(o.configuracao), &motivo);
        if (!texto)
            return recusar(motivo);
        return verificarInstalacao(*texto);
    }
    std::variant<Pedido, int> pedido = lerPedido(parser, o);
    if (const int *recusa = std::get_if<int>(&pedido))
        return *recusa;
    return executar(std::get<Pedido>(pedido));
}
