#include "TravaPasta.h"

#include "ErroArquivo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

const QString TravaPasta::NomeArquivo = QStringLiteral(".neogrid-virivovo.lock");

namespace {

QString pastaMostrada(const QString &pasta)
{
    return QDir::toNativeSeparators(QDir(pasta.isEmpty() ? QStringLiteral(".") : pasta).absolutePath());
}

} // namespace

TravaPasta::TravaPasta(const QString &pasta, int esperaSegundos)
    : m_pasta(pasta),
      m_arquivo(QDir(pasta.isEmpty() ? QStringLiteral(".") : pasta).filePath(NomeArquivo)),
      m_trava(std::make_unique<QLockFile>(m_arquivo))
{
    // A generation may take longer than any fixed age: only a holder that
    // is gone makes a lock stale, never its age.
    m_trava->setStaleLockTime(0);
    if (m_trava->tryLock(qMax(0, esperaSegundos) * 1000))
        return;
    if (m_trava->error() == QLockFile::LockFailedError)
        throw ErroArquivo(emUso());
    throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2")
                          .arg(pastaMostrada(m_pasta), motivoDaFalha()));
}

TravaPasta::~TravaPasta() = default;

QString TravaPasta::emUso() const
{
    qint64 processo = 0;
    QString maquina;
    QString programa;
    const QString arquivo = QDir::toNativeSeparators(QFileInfo(m_arquivo).absoluteFilePath());
    if (!m_trava->getLockInfo(&processo, &maquina, &programa))
        return QStringLiteral("A pasta %1 está em uso por outra geração. Aguarde o fim dela; se nenhuma estiver em "
                              "andamento, remova o arquivo %2.")
            .arg(pastaMostrada(m_pasta), arquivo);
    const QString desde =
        QFileInfo(m_arquivo).lastModified().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    return QStringLiteral("A pasta %1 está em uso por outra geração (máquina %2, processo %3 %4, desde %5). Aguarde "
                          "o fim dela; se ela não estiver mais em andamento na máquina %2, remova o arquivo %6.")
        .arg(pastaMostrada(m_pasta), maquina, QString::number(processo), programa, desde, arquivo);
}

// QLockFile tells only that the file could not be made: the system's reason
// comes from making one here the same way (a missing or read-only folder, no
// right to write, a full disk).
QString TravaPasta::motivoDaFalha() const
{
    const QString prova = m_arquivo + QStringLiteral(".prova");
    QFile f(prova);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return f.errorString();
    const QByteArray bytes(64, '\n');
    const bool gravou = f.write(bytes) == bytes.size();
    const QString motivo = f.errorString();
    f.close();
    f.remove();
    return gravou ? QStringLiteral("o arquivo de trava %1 não pôde ser criado").arg(NomeArquivo) : motivo;
}
