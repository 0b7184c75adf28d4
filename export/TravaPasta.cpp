#include "TravaPasta.h"

#include "ErroArquivo.h"
#include "FileLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

const QString TravaPasta::NomeArquivo = QStringLiteral(".neogrid-virivovo.lock");

namespace {

constexpr int IntervaloDeEspera = 100; // ms between tries while waiting
// How long a lock file that its holder is removing may refuse to open
// (Windows, until the holder's handle is closed) before that is an error.
constexpr qint64 EsperaDaRemocao = 2000;
// What is read of a lock file, and shown of each of its fields.
constexpr qint64 TamanhoLido = 1024;
constexpr int LetrasPorCampo = 64;

QString mostrar(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
}

// A field of the lock file without control or format characters (a
// terminal's escape codes, line breaks, direction overrides), cut to
// LetrasPorCampo characters.
QString campoSeguro(const QString &campo)
{
    QString limpo;
    int letras = 0;
    for (const uint c : campo.toUcs4()) {
        const QChar::Category categoria = QChar::category(c);
        if (categoria == QChar::Other_Control || categoria == QChar::Other_Format
            || categoria == QChar::Other_Surrogate || categoria == QChar::Other_NotAssigned
            || categoria == QChar::Separator_Line || categoria == QChar::Separator_Paragraph)
            continue;
        if (++letras > LetrasPorCampo) {
            limpo += QChar(0x2026);
            break;
        }
        const char32_t codigo[] = {char32_t(c)};
        limpo += QString::fromUcs4(codigo, 1);
    }
    return limpo.trimmed();
}

} // namespace

QByteArray TravaPasta::descricao()
{
    // One field per line: machine, process, program, since when (ISO).
    return (QSysInfo::machineHostName() + QLatin1Char('\n') + QString::number(QCoreApplication::applicationPid())
            + QLatin1Char('\n') + QCoreApplication::applicationName() + QLatin1Char('\n')
            + QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char('\n'))
        .toUtf8();
}

QString TravaPasta::descricaoLida(const QByteArray &conteudo)
{
    QStringList campos = QString::fromUtf8(conteudo.left(TamanhoLido)).split(QLatin1Char('\n'));
    if (campos.size() < 4)
        return QString();
    for (QString &campo : campos)
        campo = campoSeguro(campo);
    if (campos.at(0).isEmpty())
        return QString();
    const QDateTime desde = QDateTime::fromString(campos.at(3), Qt::ISODate);
    return QStringLiteral("segundo o arquivo de trava: máquina %1, processo %2 %3, desde %4")
        .arg(campos.at(0), campos.at(1), campos.at(2),
             desde.isValid() ? desde.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : campos.at(3));
}

TravaPasta::TravaPasta(const compat::Handle &pasta, int esperaSegundos) : m_pasta(pasta)
{
    compat::SystemError erro;
    QElapsedTimer espera;
    espera.start();
    const qint64 limite = qint64(qMax(0, esperaSegundos)) * 1000;
    for (;;) {
        bool deNovo = false;
        m_arquivo = compat::openLockFileAt(pasta, NomeArquivo, &erro, &deNovo);
        if (!m_arquivo.isValid()) {
            if (deNovo && espera.elapsed() < qMax(limite, EsperaDaRemocao)) {
                QThread::msleep(IntervaloDeEspera);
                continue;
            }
            // The folder is what the user knows; the lock file is the module's.
            throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(mostrar(pasta.path()), erro.text()));
        }
        const compat::LockResult r = compat::tryLock(m_arquivo, &erro);
        if (r == compat::LockResult::Failed)
            throw ErroArquivo(QStringLiteral("Não foi possível travar a pasta %1: %2").arg(mostrar(pasta.path()), erro.text()));
        if (r == compat::LockResult::Taken) {
            // The file locked must still be the folder's lock file: one
            // removed by its holder meanwhile is no lock any more.
            if (compat::statusOf(m_arquivo).identity == compat::statusAt(pasta, NomeArquivo).identity) {
                compat::replaceContent(m_arquivo, descricao());
                return;
            }
            m_arquivo.close();
            continue;
        }
        if (espera.elapsed() >= limite)
            throw ErroArquivo(emUso());
        m_arquivo.close();
        QThread::msleep(IntervaloDeEspera);
    }
}

TravaPasta::~TravaPasta()
{
    if (!m_arquivo.isValid())
        return;
    // Removed while held; where it cannot be (another account's file in a
    // sticky folder), the holder's description goes with the lock.
    compat::SystemError erro;
    if (!compat::removeOpenFileAt(m_pasta, NomeArquivo, m_arquivo, &erro))
        compat::replaceContent(m_arquivo, QByteArray());
}

QString TravaPasta::emUso() const
{
    // The system holds the lock for a live process only: there is nothing
    // to remove, only a run to wait for.
    const QString quem = descricaoLida(compat::readContent(m_arquivo, TamanhoLido));
    if (quem.isEmpty())
        return QStringLiteral("A pasta %1 está em uso por outra geração. Aguarde o fim dela.").arg(mostrar(m_pasta.path()));
    return QStringLiteral("A pasta %1 está em uso por outra geração (%2). Aguarde o fim dela.")
        .arg(mostrar(m_pasta.path()), quem);
}
