// Runs the NeoGrid/Virivovo export unattended, as a scheduler would:
//
//   neogrid-export --settings FILE --company N --from YYYY-MM-DD --to YYYY-MM-DD [--summary]
//   neogrid-export --settings FILE --check
//
// FILE holds the host's settings text (SERVER NAME=..., USER NAME=...,
// PASSWORD=..., DEFAULT COMPANY=...). Company 0 runs every company with a
// product list. Progress goes to standard error, the path of each file
// written to standard output. Exit status: 0 when every company succeeded,
// 1 when a company (or the connection) failed, 2 for bad arguments.
// --check checks the installation instead: one line per database object,
// status 0 when every one is OK, 1 otherwise.
#include "data/DeploymentCheck.h"
#include "data/U_Global_Library.h"
#include "db/DbError.h"
#include "export/U_IntegracaoNeoGridDataModule.h"
#include "host/ModuleLifecycle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <memory>
#include <optional>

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
            module::load();
            module::dbSync(texto);
            return *Global_Library->DBXConnection;
        },
        out());
    module::libExit();
    return ok ? Sucesso : Falha;
}

} // namespace

int main(int argc, char *argv[])
{
    // Never needs a display: nothing is shown in an unattended run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    const QCommandLineOption resumo(QStringLiteral("summary"),
                                    QStringLiteral("Gera também o resumo das movimentações (SELLOUTALL)."));
    const QCommandLineOption verificacao(QStringLiteral("check"),
                                         QStringLiteral("Verifica a instalação: conexão, papel e cada objeto do "
                                                        "banco que o módulo usa (uma linha por item)."));
    parser.addOptions({configuracao, empresa, de, ate, resumo, verificacao});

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
        for (const QCommandLineOption *o : {&empresa, &de, &ate, &resumo})
            if (parser.isSet(*o))
                return recusar(QStringLiteral("--check não se combina com --%1").arg(o->names().first()));
        return verificarInstalacao(parser.value(configuracao));
    }
    for (const QCommandLineOption *o : {&configuracao, &empresa, &de, &ate})
        if (!parser.isSet(*o))
            return recusar(QStringLiteral("falta a opção --%1").arg(o->names().first()));

    bool numero = false;
    const QString textoEmpresa = parser.value(empresa);
    const int codigoEmpresa = textoEmpresa.toInt(&numero);
    if (!numero || codigoEmpresa < 0 || textoEmpresa.trimmed() != textoEmpresa)
        return recusar(QStringLiteral("código de empresa inválido: \"%1\" (use um número inteiro, 0 para todas)")
                           .arg(textoEmpresa));
    const std::optional<QDate> dataInicial = lerData(parser.value(de));
    if (!dataInicial)
        return recusar(QStringLiteral("data inicial inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(de)));
    const std::optional<QDate> dataFinal = lerData(parser.value(ate));
    if (!dataFinal)
        return recusar(QStringLiteral("data final inválida: \"%1\" (use AAAA-MM-DD)").arg(parser.value(ate)));
    if (*dataFinal < *dataInicial)
        return recusar(QStringLiteral("a data final é anterior à data inicial"));

    QFile arquivoConfiguracao(parser.value(configuracao));
    if (!arquivoConfiguracao.open(QIODevice::ReadOnly))
        return recusar(QStringLiteral("não foi possível ler %1: %2")
                           .arg(parser.value(configuracao), arquivoConfiguracao.errorString()));
    // The host's settings text is 8-bit text of the system's code page.
    const QString textoConfiguracao = QString::fromLocal8Bit(arquivoConfiguracao.readAll());

    int saida = Sucesso;
    module::load();
    try {
        module::dbSync(textoConfiguracao);

        auto dataModule = std::make_unique<TF_IntegracaoNeoGridDataModule>();
        dataModule->progresso = [](int codigo, const QString &nome) {
            err() << "empresa " << codigo << ": " << nome << "\n";
            err().flush();
        };
        const QList<ResultadoEmpresa> resultados =
            dataModule->gerar_arquivos(codigoEmpresa, *dataInicial, *dataFinal, true, parser.isSet(resumo));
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
        saida = Falha;
    }
    err().flush();
    module::libExit();
    return saida;
}
