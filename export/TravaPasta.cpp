#include "TravaPasta.h"

#include "ErroArquivo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

const QString TravaPasta::NomeArquivo = QStringLiteral(".neogrid-virivovo.lock");

namespace {

constexpr int IntervaloDeEspera = 100; // ms between tries while waiting

QString mostrar(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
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

TravaPasta::TravaPasta(const compat::Handle &pasta, int esperaSegundos) : m_pasta(pasta.path())
{
    QString erro;
    const QString caminho = QDir(m_pasta).filePath(NomeArquivo);
    QElapsedTimer espera;
    espera.start();
    const qint64 limite = qint64(qMax(0, esperaSegundos)) * 1000;
    for (;;) {
        m_arquivo = compat::openLockFileAt(pasta, NomeArquivo, &erro);
        if (!m_arquivo.isValid())
            throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: o arquivo de trava %2 não pôde ser "
                                             "aberto: %3")
                                  .arg(mostrar(m_pasta), mostrar(caminho), erro));
        const compat::LockResult r = compat::tryLock(m_arquivo, &erro);
        if (r == compat::LockResult::Failed)
            throw ErroArquivo(QStringLiteral("Não foi possível travar a pasta %1 (arquivo %2): %3")
                                  .arg(mostrar(m_pasta), mostrar(caminho), erro));
        if (r == compat::LockResult::Taken) {
            // The file locked must still be the folder's lock file: one
            // removed and made anew meanwhile would be another lock.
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
    // The holder's description goes with the lock; the file stays.
    if (m_arquivo.isValid())
        compat::replaceContent(m_arquivo, QByteArray());
}

QString TravaPasta::emUso() const
{
    const QString arquivo = mostrar(QDir(m_pasta).filePath(NomeArquivo));
    const QStringList campos = QString::fromUtf8(compat::readContent(m_arquivo, 4096)).split(QLatin1Char('\n'));
    // The system holds the lock for a live process only: there is nothing
    // to remove, only a run to wait for.
    if (campos.size() < 4 || campos.at(0).isEmpty())
        return QStringLiteral("A pasta %1 está em uso por outra geração (trava %2). Aguarde o fim dela.")
            .arg(mostrar(m_pasta), arquivo);
    const QDateTime desde = QDateTime::fromString(campos.at(3), Qt::ISODate);
    return QStringLiteral("A pasta %1 está em uso por outra geração (máquina %2, processo %3 %4, desde %5). Aguarde "
                          "o fim dela.")
        .arg(mostrar(m_pasta), campos.at(0), campos.at(1), campos.at(2),
             desde.isValid() ? desde.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : campos.at(3));
}
