// Runs the NeoGrid/Virivovo export unattended, as a scheduler would:
//
//   neogrid-export --settings FILE --company N (--from YYYY-MM-DD --to YYYY-MM-DD | --period NAME)
//                  [--summary] [--report CSV]
//   neogrid-export --settings FILE --check
//
// FILE holds the host's settings text (SERVER NAME=..., USER NAME=...,
// PASSWORD=..., DEFAULT COMPANY=...). Company 0 runs every company with a
// product list. --period names the period relative to the database server's
// date (yesterday, previous-week, previous-month, month-to-date,
// last-N-days); the dates it comes to are printed before the run. Progress
// and, at the end, the run report (one line per company and file: detail
// lines, bytes, seconds, values cleaned, the company's outcome) go to
// standard error, the path of each file written to standard output; --report
// also writes the report as CSV. Exit status: 0 when every company
// succeeded, 1 when a company (or the connection, or the report) failed,
// 2 for bad arguments.
// --check checks the installation instead: one line per database object,
// status 0 when every one is OK, 1 otherwise.
#include "data/DeploymentCheck.h"
#include "data/U_Global_Library.h"
#include "data/DatabaseRoutines.h"
#include "db/DbError.h"
#include "export/PeriodoRelativo.h"
#include "export/RelatorioExecucao.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleCore.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

enum Saida { Sucesso = 0, Falha = 1, UsoIncorreto = 2 };

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

int recusar(const QString &mensagem)
{
    err() << "neogrid-export: " << mensagem << "\n"
          << "Use --help para ver as opções.\n";
    err().flush();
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

// The deployment check on the database of the settings file.
int verificarInstalacao(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return recusar(QStringLiteral("não foi possível ler %1: %2").arg(arquivo, f.errorString()));
    const QString texto = QString::fromLocal8Bit(f.readAll());
    const bool ok = DeploymentCheck::check(
        [&]() -> db::Connection & {
            module::core::connect(texto);
            return *Global_Library->DBXConnection;
        },
        out());
    module::core::release();
    return ok ? Sucesso : Falha;
}

// The report as CSV, put in place whole (an earlier report stays until then).
bool gravarRelatorio(const QString &caminho, const RelatorioExecucao &relatorio)
{
    QSaveFile f(caminho);
    const QByteArray csv = relatorio.csv();
    if (f.open(QIODevice::WriteOnly) && f.write(csv) == csv.size() && f.flush() && f.commit())
        return true;
    err() << "neogrid-export: não foi possível gravar o relatório " << QDir::toNativeSeparators(caminho) << ": "
          << f.errorString() << "\n";
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // An unattended run shows nothing: a core application object needs no
    // display, and the module then creates no window and no search dialog.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("neogrid-export"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Gera os arquivos NeoGrid/Virivovo de um período sem interação (execução automática).\n"
        "Saída: 0 sucesso; 1 falha em alguma empresa ou na conexão; 2 argumentos inválidos."));
    const QCommandLineOption ajuda = parser.addHelpOption();
    const QCommandLineOption configuracao(QStringLiteral("settings"),
                                          QStringLiteral("Arquivo com o texto de configuração do ERP "
                                                         "(SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption empresa(QStringLiteral("company"),
                                     QStringLiteral("Código da empresa; 0 para todas as empresas com produtos."),
                                     QStringLiteral("N"));
    const QCommandLineOption de(QStringLiteral("from"), QStringLiteral("Data inicial do período."),
                                QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption ate(QStringLiteral("to"), QStringLiteral("Data final do período (data dos arquivos)."),
                                 QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption periodo(QStringLiteral("period"),
                                     QStringLiteral("Período relativo à data do servidor, no lugar de --from e --to: ")
                                         + PeriodoRelativo::nomes() + QLatin1Char('.'),
                                     QStringLiteral("NAME"));
    const QCommandLineOption relatorio(QStringLiteral("report"),
                                       QStringLiteral("Grava também o relatório da execução em CSV."),
                                       QStringLiteral("CSV"));
    const QCommandLineOption resumo(QStringLiteral("summary"),
                                    QStringLiteral("Gera também o resumo das movimentações (SELLOUTALL)."));
    const QCommandLineOption verificacao(QStringLiteral("check"),
                                         QStringLiteral("Verifica a instalação: conexão, papel e cada objeto do "
                                                        "banco que o módulo usa (uma linha por item)."));
    parser.addOptions({configuracao, empresa, de, ate, periodo, resumo, relatorio, verificacao});

    if (!parser.parse(QCoreApplication::arguments()))
        return recusar(parser.errorText());
    if (parser.isSet(ajuda)) {
        out() << parser.helpText();
        return Sucesso;
    }
    if (!parser.positionalArguments().isEmpty())
        return recusar(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()));
    if (parser.isSet(verificacao)) {
        if (!parser.isSet(configuracao))
            return recusar(QStringLiteral("falta a opção --settings"));
        for (const QCommandLineOption *o : {&empresa, &de, &ate, &periodo, &resumo, &relatorio})
            if (parser.isSet(*o))
                return recusar(QStringLiteral("--check não se combina com --%1").arg(o->names().first()));
        return verificarInstalacao(parser.value(configuracao));
    }
    for (const QCommandLineOption *o : {&configuracao, &empresa})
        if (!parser.isSet(*o))
            return recusar(QStringLiteral("falta a opção --%1").arg(o->names().first()));
    const bool relativo = parser.isSet(periodo);
    if (relativo && (parser.isSet(de) || parser.isSet(ate)))
        return recusar(QStringLiteral("--period não se combina com --from e --to"));
    if (!relativo)
        for (const QCommandLineOption *o : {&de, &ate})
            if (!parser.isSet(*o))
                return recusar(QStringLiteral("falta a opção --%1 (ou --period)").arg(o->names().first()));

    bool numero = false;
    const QString textoEmpresa = parser.value(empresa);
    const int codigoEmpresa = textoEmpresa.toInt(&numero);
    if (!numero || codigoEmpresa < 0 || textoEmpresa.trimmed() != textoEmpresa)
        return recusar(QStringLiteral("código de empresa inválido: \"%1\" (use um número inteiro, 0 para todas)")
                           .arg(textoEmpresa));
    std::optional<QDate> dataInicial;
    std::optional<QDate> dataFinal;
    const QString nomePeriodo = parser.value(periodo);
    if (relativo) {
        // The name is checked before connecting; its dates need the server.
        if (!PeriodoRelativo::calcular(nomePeriodo, QDate(2000, 1, 1)))
            return recusar(QStringLiteral("período desconhecido: \"%1\" (use %2)")
                               .arg(nomePeriodo, PeriodoRelativo::nomes()));
    } else {
        dataInicial = lerData(parser.value(de));
        if (!dataInicial)
            return recusar(QStringLiteral("data inicial inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(de)));
        dataFinal = lerData(parser.value(ate));
        if (!dataFinal)
            return recusar(QStringLiteral("data final inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(ate)));
        if (*dataFinal < *dataInicial)
            return recusar(QStringLiteral("a data final é anterior à data inicial"));
    }

    QFile arquivoConfiguracao(parser.value(configuracao));
    if (!arquivoConfiguracao.open(QIODevice::ReadOnly))
        return recusar(QStringLiteral("não foi possível ler %1: %2")
                           .arg(parser.value(configuracao), arquivoConfiguracao.errorString()));
    // The host's settings text is 8-bit text of the system's code page.
    const QString textoConfiguracao = QString::fromLocal8Bit(arquivoConfiguracao.readAll());

    int saida = Sucesso;
    QList<ResultadoEmpresa> resultados;
    module::core::load();
    try {
        module::core::connect(textoConfiguracao);

        if (relativo) {
            const QDate hoje = DataHoraServidor(*Global_Library->DBXConnection).date();
            const std::optional<PeriodoRelativo> p = PeriodoRelativo::calcular(nomePeriodo, hoje);
            if (!p)
                throw std::runtime_error("a data do servidor não pôde ser lida");
            dataInicial = p->inicio;
            dataFinal = p->fim;
            err() << "período " << nomePeriodo << ": " << p->inicio.toString(Qt::ISODate) << " a "
                  << p->fim.toString(Qt::ISODate) << " (data do servidor " << hoje.toString(Qt::ISODate) << ")\n";
            err().flush();
        }

        auto dataModule = std::make_unique<TF_IntegracaoNeoGridDataModule>();
        dataModule->progresso = [](int codigo, const QString &nome) {
            err() << "empresa " << codigo << ": " << nome << "\n";
            err().flush();
        };
        resultados = dataModule->gerar_arquivos(codigoEmpresa, *dataInicial, *dataFinal, true, parser.isSet(resumo));
        if (resultados.isEmpty())
            err() << "neogrid-export: nenhuma empresa com lista de produtos para gerar\n";
        for (const auto &r : resultados)
            for (const QString &caminho : r.arquivos)
                out() << QDir::toNativeSeparators(caminho) << "\n";
        out().flush();
        for (const auto &r : resultados) {
            if (r.mensagem.isEmpty())
                continue;
            err() << "neogrid-export: empresa " << r.codigo_empresa << ": " << r.mensagem << "\n";
            saida = Falha;
        }
    } catch (const std::exception &e) {
        err() << "neogrid-export: " << mensagemDe(e) << "\n";
        // The run stopped before (or while) reading the companies: the
        // report says so under the company asked for.
        ResultadoEmpresa falha;
        falha.codigo_empresa = codigoEmpresa;
        falha.mensagem = QStringLiteral("Erro: ") + mensagemDe(e);
        resultados.append(falha);
        saida = Falha;
    }
    const RelatorioExecucao relatorioExecucao(resultados);
    err() << "relatório:\n";
    for (const QString &linha : relatorioExecucao.linhas())
        err() << "  " << linha << "\n";
    err().flush();
    if (parser.isSet(relatorio) && !gravarRelatorio(parser.value(relatorio), relatorioExecucao))
        saida = Falha;
    err().flush();
    module::core::release();
    return saida;
}
