// Times the export against independent dumps of the same data, on a running
// test ERP (scripts/bench-export.sh sets one up and calls this):
//
//   bench-export --settings FILE --neogrid-export PATH --database DB --copy-dir DIR
//                --dump-script SQL --dump-dir DIR
//                --company N --from YYYY-MM-DD --to YYYY-MM-DD [--rounds N] [--print-copy-script]
//
// Each round runs, as child processes:
// - neogrid-export for the company with the summary (gerar_arquivos: the six
//   files with headers and end lines);
// - psql running the dump script (scripts/bench-dump.sql): the same six files,
//   byte for byte, from SQL written by hand from the file layouts, sharing no
//   statement with the export. This is the yardstick: how fast the lines can
//   be had at all;
// - psql dumping the export's own six detail statements, in their PostgreSQL
//   text, with \copy. Against the export this isolates the client's cost.
// psql connects through the PG* environment variables. The dump script's
// files are compared with the export's after the rounds: a difference stops
// the benchmark. Printed: each side's wall time (the median over the rounds
// and the fastest round), peak resident memory and CPU time of the client
// process, the ratios, and the time per file, read from the moment each side
// announces its next file on standard error.
#include "export/ExportStatements.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The six files in the order the export writes them, each with the detail
// statement that fills it.
struct Arquivo
{
    const char *tipo;              // kind in the export's file name
    const char *consulta;          // statement name, also the dump's file name
    const db::Statement *statement;
};

const Arquivo arquivos[] = {
    {"CADPROD", "Q_Produto", &exportsql::Q_Produto},
    {"CADSITE", "Q_CDS", &exportsql::Q_CDS},
    {"POSESTQ", "Q_PosicaoEstoque", &exportsql::Q_PosicaoEstoque},
    {"SELLOUT", "Q_Vendas", &exportsql::Q_Vendas},
    {"PDVS", "Q_Clientes", &exportsql::Q_Clientes},
    {"SELLOUTALL", "Q_ResumoVendas", &exportsql::Q_ResumoVendas},
};
constexpr int quantidadeArquivos = int(std::size(arquivos));

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

[[noreturn]] void falhar(const QString &mensagem)
{
    err() << "bench-export: " << mensagem << "\n";
    err().flush();
    std::exit(1);
}

// A statement's PostgreSQL text with its parameters as literals, on one line
// (\copy takes the rest of its line and nothing more). For this measurement
// only: the module itself always binds.
QString comLiterais(const db::Statement &statement, int empresa, const QDate &de, const QDate &ate)
{
    QString texto = statement.text(db::Dialect::PostgreSQL);
    const auto trocar = [&texto](const char *nome, const QString &literal) {
        texto.replace(QRegularExpression(QStringLiteral("(?<![:\\w]):%1\\b").arg(QLatin1String(nome))), literal);
    };
    trocar("codigo_empresa", QString::number(empresa));
    trocar("data_inicial", QLatin1Char('\'') + de.toString(Qt::ISODate) + QLatin1Char('\''));
    trocar("data_final", QLatin1Char('\'') + ate.toString(Qt::ISODate) + QLatin1Char('\''));
    const QRegularExpressionMatch resto = QRegularExpression(QStringLiteral("(?<![:\\w]):\\w+")).match(texto);
    if (resto.hasMatch())
        falhar(QStringLiteral("parâmetro sem valor no texto do benchmark: %1").arg(resto.captured()));
    if (texto.contains(QLatin1String("--")))
        falhar(QStringLiteral("um comentário não sobrevive à junção das linhas"));
    return texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString scriptCopy(int empresa, const QDate &de, const QDate &ate, const QString &pasta)
{
    QString script;
    QTextStream s(&script);
    s << "\\set ON_ERROR_STOP 1\n"
      // The module's session does this on connecting; the summary's sums depend on it.
      << "CALL quarv.set_nls_parameters();\n";
    for (const Arquivo &a : arquivos) {
        const QString destino = QDir(pasta).filePath(QLatin1String(a.consulta) + QLatin1String(".txt"));
        if (destino.contains(QLatin1Char('\'')))
            falhar(QStringLiteral("a pasta do dump não pode conter aspas: %1").arg(pasta));
        s << "\\warn arquivo " << a.tipo << "\n"
          << "\\copy (" << comLiterais(*a.statement, empresa, de, ate) << ") to '" << destino << "'\n";
    }
    return script;
}

// One line a child wrote, with when it arrived.
struct Linha
{
    double segundos; // since the child started
    QString texto;
};

struct Execucao
{
    double segundos = 0;
    double cpu = 0;  // user and system time of the child itself (not the server's)
    long picoKb = 0; // peak resident set of the child, as the kernel counts it
    int status = 0;
    std::vector<Linha> saida;
    std::vector<Linha> erros;
};

// Runs a program with its standard output and error read line by line as
// they come; wall time from fork to reaping, peak memory from wait4.
Execucao executar(const QStringList &argumentos)
{
    int pipeSaida[2], pipeErros[2];
    if (pipe2(pipeSaida, O_CLOEXEC) != 0 || pipe2(pipeErros, O_CLOEXEC) != 0)
        falhar(QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

    std::vector<QByteArray> bytes;
    for (const QString &a : argumentos)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const Clock::time_point inicio = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        falhar(QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (pid == 0) {
        dup2(pipeSaida[1], STDOUT_FILENO);
        dup2(pipeErros[1], STDERR_FILENO);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "exec %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(pipeSaida[1]);
    close(pipeErros[1]);

    Execucao e;
    QByteArray pendente[2];
    std::vector<Linha> *destinos[2] = {&e.saida, &e.erros};
    pollfd fds[2] = {{pipeSaida[0], POLLIN, 0}, {pipeErros[0], POLLIN, 0}};
    int abertos = 2;
    char buffer[65536];
    while (abertos > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            falhar(QStringLiteral("poll: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        const double agora = std::chrono::duration<double>(Clock::now() - inicio).count();
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                if (!pendente[i].isEmpty())
                    destinos[i]->push_back({agora, QString::fromLocal8Bit(pendente[i])});
                close(fds[i].fd);
                fds[i].fd = -1;
                --abertos;
                continue;
            }
            pendente[i].append(buffer, n);
            qsizetype fim;
            while ((fim = pendente[i].indexOf('\n')) >= 0) {
                destinos[i]->push_back({agora, QString::fromLocal8Bit(pendente[i].left(fim)).trimmed()});
                pendente[i].remove(0, fim + 1);
            }
        }
    }

    rusage uso{};
    while (wait4(pid, &e.status, 0, &uso) < 0)
        if (errno != EINTR)
            falhar(QStringLiteral("wait4: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    e.segundos = std::chrono::duration<double>(Clock::now() - inicio).count();
    e.picoKb = uso.ru_maxrss;
    e.cpu = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec)
            + double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    return e;
}

void exigirSucesso(const Execucao &e, const QString &quem)
{
    if (WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0)
        return;
    err() << "bench-export: " << quem << " falhou (status " << e.status << "):\n";
    for (const Linha &l : e.erros)
        err() << "  " << l.texto << "\n";
    falhar(QStringLiteral("benchmark interrompido"));
}

// Seconds per file from the moments each file was announced: from one
// announcement to the next, the last one to the end. Index 0 is the start
// (process, connection) up to the first file.
std::vector<double> tempos(const Execucao &e, const QRegularExpression &anuncio)
{
    std::vector<double> marcas;
    for (const Linha &l : e.erros)
        if (anuncio.match(l.texto).hasMatch())
            marcas.push_back(l.segundos);
    if (int(marcas.size()) != quantidadeArquivos)
        falhar(QStringLiteral("esperados %1 anúncios de arquivo, vistos %2").arg(quantidadeArquivos).arg(marcas.size()));
    std::vector<double> t{marcas.front()};
    for (int i = 0; i < quantidadeArquivos; ++i)
        t.push_back((i + 1 < quantidadeArquivos ? marcas[size_t(i + 1)] : e.segundos) - marcas[size_t(i)]);
    return t;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Records in a file: lines ended by the given terminator.
qint64 contar(const QString &caminho, const QByteArray &terminador)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("não foi possível ler %1: %2").arg(caminho, f.errorString()));
    return f.readAll().count(terminador);
}

QString segundos(double s) { return QString::number(s, 'f', 2); }
QString megabytes(double kb) { return QString::number(kb / 1024.0, 'f', 1); }

std::optional<QDate> lerData(const QString &texto)
{
    const QDate d = QDate::fromString(texto, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-export"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Mede neogrid-export (gerar_arquivos com resumo) contra o dump das mesmas seis consultas com \\copy do psql."));
    parser.addHelpOption();
    const QCommandLineOption configuracao(QStringLiteral("settings"), QStringLiteral("Configuração do neogrid-export."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption programa(QStringLiteral("neogrid-export"), QStringLiteral("Caminho do neogrid-export."),
                                      QStringLiteral("PATH"));
    const QCommandLineOption banco(QStringLiteral("database"), QStringLiteral("Banco para o psql."),
                                   QStringLiteral("DB"));
    const QCommandLineOption pastaCopy(QStringLiteral("copy-dir"), QStringLiteral("Pasta dos arquivos do \\copy."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption empresa(QStringLiteral("company"), QStringLiteral("Código da empresa."),
                                     QStringLiteral("N"));
    const QCommandLineOption de(QStringLiteral("from"), QStringLiteral("Data inicial."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption ate(QStringLiteral("to"), QStringLiteral("Data final."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption rodadas(QStringLiteral("rounds"), QStringLiteral("Rodadas (mediana); padrão 3."),
                                     QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption scriptDump(QStringLiteral("dump-script"),
                                        QStringLiteral("Script do dump independente (scripts/bench-dump.sql)."),
                                        QStringLiteral("SQL"));
    const QCommandLineOption pastaDump(QStringLiteral("dump-dir"), QStringLiteral("Pasta dos arquivos do dump independente."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption soScript(QStringLiteral("print-copy-script"),
                                      QStringLiteral("Só mostra o script do psql e sai."));
    parser.addOptions({configuracao, programa, banco, pastaCopy, scriptDump, pastaDump, empresa, de, ate, rodadas, soScript});
    parser.process(app);

    bool ok = false;
    const int codigoEmpresa = parser.value(empresa).toInt(&ok);
    if (!ok || codigoEmpresa <= 0)
        falhar(QStringLiteral("--company: um código de empresa"));
    const std::optional<QDate> dataInicial = lerData(parser.value(de));
    const std::optional<QDate> dataFinal = lerData(parser.value(ate));
    if (!dataInicial || !dataFinal)
        falhar(QStringLiteral("--from e --to: datas AAAA-MM-DD"));
    if (!parser.isSet(pastaCopy))
        falhar(QStringLiteral("falta --copy-dir"));
    const QString pasta = QDir(parser.value(pastaCopy)).absolutePath();
    const QString script = scriptCopy(codigoEmpresa, *dataInicial, *dataFinal, pasta);
    if (parser.isSet(soScript)) {
        out() << script;
        return 0;
    }
    for (const QCommandLineOption *o : {&configuracao, &programa, &banco, &scriptDump, &pastaDump})
        if (!parser.isSet(*o))
            falhar(QStringLiteral("falta --%1").arg(o->names().first()));
    const int quantidadeRodadas = parser.value(rodadas).toInt(&ok);
    if (!ok || quantidadeRodadas < 1)
        falhar(QStringLiteral("--rounds: um número positivo"));

    const QString pastaIndependente = QDir(parser.value(pastaDump)).absolutePath();
    for (const QString &p : {pasta, pastaIndependente})
        if (!QDir().mkpath(p))
            falhar(QStringLiteral("não foi possível criar %1").arg(p));
    const QString arquivoScript = QDir(pasta).filePath(QStringLiteral("copy.sql"));
    {
        QFile f(arquivoScript);
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
            falhar(QStringLiteral("não foi possível gravar %1").arg(arquivoScript));
    }

    const QStringList exportar = {parser.value(programa),
                                  QStringLiteral("--settings"), parser.value(configuracao),
                                  QStringLiteral("--company"), QString::number(codigoEmpresa),
                                  QStringLiteral("--from"), dataInicial->toString(Qt::ISODate),
                                  QStringLiteral("--to"), dataFinal->toString(Qt::ISODate),
                                  QStringLiteral("--summary")};
    const QStringList dump = {QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                              QStringLiteral("-d"), parser.value(banco), QStringLiteral("-f"), arquivoScript};
    // The export writes its numbers with the workstation's decimal
    // separator; the dump script is told the same one.
    const QString decimal = QLocale::system().decimalPoint();
    const QStringList independente = {QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                                      QStringLiteral("-d"), parser.value(banco),
                                      QStringLiteral("-v"), QStringLiteral("empresa=%1").arg(codigoEmpresa),
                                      QStringLiteral("-v"), QStringLiteral("inicio=") + dataInicial->toString(Qt::ISODate),
                                      QStringLiteral("-v"), QStringLiteral("fim=") + dataFinal->toString(Qt::ISODate),
                                      QStringLiteral("-v"), QStringLiteral("decimal=") + decimal,
                                      QStringLiteral("-v"), QStringLiteral("pasta=") + pastaIndependente,
                                      QStringLiteral("-f"), QDir(parser.value(scriptDump)).absolutePath()};
    // The export announces "empresa N: NN_ACC_KIND_DATE.txt" (its report at
    // the end names the files again, with figures after the name); the
    // dumps announce "arquivo KIND".
    const QRegularExpression anuncioExport(QStringLiteral("^empresa \\d+: \\d+_ACC_[A-Z]+_\\d+\\.txt$"));
    const QRegularExpression anuncioDump(QStringLiteral("^arquivo [A-Z]+$"));

    {
        QFile carga(QStringLiteral("/proc/loadavg"));
        if (carga.open(QIODevice::ReadOnly))
            out() << "load average before: " << QString::fromLatin1(carga.readAll()).section(QLatin1Char(' '), 0, 2)
                  << "  (" << sysconf(_SC_NPROCESSORS_ONLN) << " processors)\n";
    }
    // One untimed run of each dump first, so that no side pays for a cold cache.
    exigirSucesso(executar(dump), QStringLiteral("psql (aquecimento)"));
    exigirSucesso(executar(independente), QStringLiteral("psql, dump independente (aquecimento)"));

    std::vector<double> paredeExport, paredeDump, picoExport, picoDump, cpuExport, cpuDump;
    std::vector<double> paredeIndependente, picoIndependente, cpuIndependente;
    std::vector<std::vector<double>> porArquivoExport(quantidadeArquivos + 1), porArquivoDump(quantidadeArquivos + 1),
        porArquivoIndependente(quantidadeArquivos + 1);
    QStringList arquivosExport;
    for (int r = 0; r < quantidadeRodadas; ++r) {
        // Alternating the order spreads whatever the other processes of the
        // machine do over both sides.
        Execucao ex, du, in;
        if (r % 2 == 0) {
            ex = executar(exportar);
            in = executar(independente);
            du = executar(dump);
        } else {
            du = executar(dump);
            in = executar(independente);
            ex = executar(exportar);
        }
        exigirSucesso(ex, QStringLiteral("neogrid-export"));
        exigirSucesso(du, QStringLiteral("psql"));
        exigirSucesso(in, QStringLiteral("psql, dump independente"));
        paredeIndependente.push_back(in.segundos);
        picoIndependente.push_back(double(in.picoKb));
        cpuIndependente.push_back(in.cpu);
        paredeExport.push_back(ex.segundos);
        paredeDump.push_back(du.segundos);
        picoExport.push_back(double(ex.picoKb));
        cpuExport.push_back(ex.cpu);
        cpuDump.push_back(du.cpu);
        picoDump.push_back(double(du.picoKb));
        const std::vector<double> te = tempos(ex, anuncioExport);
        const std::vector<double> td = tempos(du, anuncioDump);
        const std::vector<double> ti = tempos(in, anuncioDump);
        for (int i = 0; i <= quantidadeArquivos; ++i) {
            porArquivoExport[size_t(i)].push_back(te[size_t(i)]);
            porArquivoDump[size_t(i)].push_back(td[size_t(i)]);
            porArquivoIndependente[size_t(i)].push_back(ti[size_t(i)]);
        }
        arquivosExport.clear();
        for (const Linha &l : ex.saida)
            arquivosExport << l.texto;
        out() << "round " << r + 1 << ": export " << segundos(ex.segundos) << " s, " << megabytes(ex.picoKb)
              << " MB; independent dump " << segundos(in.segundos) << " s, " << megabytes(in.picoKb)
              << " MB; psql \\copy " << segundos(du.segundos) << " s, " << megabytes(du.picoKb) << " MB\n";
        out().flush();
    }
    if (arquivosExport.size() != quantidadeArquivos)
        falhar(QStringLiteral("o neogrid-export listou %1 arquivos").arg(arquivosExport.size()));
    // The yardstick only counts if it writes the same bytes.
    for (int i = 0; i < quantidadeArquivos; ++i) {
        const QString deles = QDir(pastaIndependente).filePath(QLatin1String(arquivos[i].tipo) + QLatin1String(".txt"));
        QFile a(arquivosExport[i]), b(deles);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
            falhar(QStringLiteral("não foi possível ler %1 ou %2").arg(arquivosExport[i], deles));
        if (a.readAll() != b.readAll())
            falhar(QStringLiteral("o dump independente difere do export: %1 e %2").arg(arquivosExport[i], deles));
    }

    const double we = mediana(paredeExport), wd = mediana(paredeDump);
    const double me = mediana(picoExport), md = mediana(picoDump);
    const double ce = mediana(cpuExport), cd = mediana(cpuDump);
    const double wi = mediana(paredeIndependente), mi = mediana(picoIndependente), ci = mediana(cpuIndependente);
    out() << "\ncompany " << codigoEmpresa << ", " << dataInicial->toString(Qt::ISODate) << " to "
          << dataFinal->toString(Qt::ISODate) << ", " << quantidadeRodadas
          << " round(s): medians, and the fastest round (best)\n\n";
    // The client's CPU time tells its own work apart from the server's, which
    // both sides wait for. The best round is the one least disturbed by
    // whatever else the machine runs.
    const double be = *std::min_element(paredeExport.begin(), paredeExport.end());
    const double bd = *std::min_element(paredeDump.begin(), paredeDump.end());
    const double bi = *std::min_element(paredeIndependente.begin(), paredeIndependente.end());
    const auto linha = [](const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) {
        QString texto = QStringLiteral("%1 %2 %3 %4 %5").arg(a, -34).arg(b, 9).arg(c, 9).arg(d, 12).arg(e, 13);
        while (texto.endsWith(QLatin1Char(' ')))
            texto.chop(1);
        out() << texto << "\n";
    };
    linha(QString(), QStringLiteral("wall s"), QStringLiteral("best s"), QStringLiteral("peak RSS MB"),
          QStringLiteral("client CPU s"));
    linha(QStringLiteral("gerar_arquivos (neogrid-export)"), segundos(we), segundos(be), megabytes(me), segundos(ce));
    linha(QStringLiteral("independent dump (psql, by hand)"), segundos(wi), segundos(bi), megabytes(mi), segundos(ci));
    linha(QStringLiteral("ratio export / independent"), QString::number(we / wi, 'f', 2),
          QString::number(be / bi, 'f', 2), QString::number(me / mi, 'f', 2), QString());
    linha(QStringLiteral("export's queries, psql \\copy"), segundos(wd), segundos(bd), megabytes(md), segundos(cd));
    linha(QStringLiteral("ratio export / its queries"), QString::number(we / wd, 'f', 2),
          QString::number(be / bd, 'f', 2), QString::number(me / md, 'f', 2), QString());
    out() << "\n";

    // Export files hold a BOM, a header and an end line and end each line
    // with CR LF (a bare LF may sit inside a name); the dump has one LF per row.
    out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(QStringLiteral("per file (medians)"), -34)
                 .arg(QStringLiteral("export s"), 9).arg(QStringLiteral("indep. s"), 9).arg(QStringLiteral("copy s"), 9)
                 .arg(QStringLiteral("lines"), 9).arg(QStringLiteral("rows"), 9);
    out() << QStringLiteral("%1 %2 %3 %4\n").arg(QStringLiteral("  start, connect"), -34)
                 .arg(segundos(mediana(porArquivoExport[0])), 9)
                 .arg(segundos(mediana(porArquivoIndependente[0])), 9)
                 .arg(segundos(mediana(porArquivoDump[0])), 9);
    for (int i = 0; i < quantidadeArquivos; ++i) {
        const Arquivo &a = arquivos[i];
        const QString nome = QStringLiteral("  %1 (%2)").arg(QLatin1String(a.tipo), QLatin1String(a.consulta));
        out() << QStringLiteral("%1 %2 %3 %4 %5 %6\n").arg(nome, -34)
                     .arg(segundos(mediana(porArquivoExport[size_t(i + 1)])), 9)
                     .arg(segundos(mediana(porArquivoIndependente[size_t(i + 1)])), 9)
                     .arg(segundos(mediana(porArquivoDump[size_t(i + 1)])), 9)
                     .arg(contar(arquivosExport[i], QByteArrayLiteral("\r\n")), 9)
                     .arg(contar(QDir(pasta).filePath(QLatin1String(a.consulta) + QLatin1String(".txt")), "\n"), 9);
    }
    out() << "\n(the export's last file also holds writing the history row and closing)\n";
    out().flush();
    return 0;
}
