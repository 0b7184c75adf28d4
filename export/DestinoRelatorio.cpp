#include "DestinoRelatorio.h"

#include <QFileInfo>
#include <QRandomGenerator>

DestinoRelatorio::DestinoRelatorio(const QString &caminho) : m_caminho(caminho)
{
    if (caminho.isEmpty())
        return;
    const QFileInfo relatorio(caminho);
    m_nome = relatorio.fileName();
    m_pasta = compat::openFolder(relatorio.absolutePath(), &m_erro);
}

QString DestinoRelatorio::gravar(const QByteArray &bytes)
{
    if (!pedido())
        return QString();
    std::lock_guard<std::mutex> trava(m_mutex);
    if (!m_pasta.isValid())
        return m_erro.text();
    compat::SystemError erro;
    QString temporario;
    compat::Handle arquivo;
    for (int tentativa = 0; tentativa < 100 && !arquivo.isValid(); ++tentativa) {
        temporario = QStringLiteral(".neogrid-relatorio-%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                                                  QLatin1Char('0'));
        arquivo = compat::createFileAt(m_pasta, temporario, &erro);
        if (!arquivo.isValid() && compat::statusAt(m_pasta, temporario).kind == compat::EntryStatus::Kind::Missing)
            return erro.text();
    }
    if (!arquivo.isValid())
        return erro.text();
    // Made as any file the account writes (the umask); one that replaces a
    // report of this account keeps its mode and group, never anything of a
    // file another account owns.
    compat::takeModeAndGroup(arquivo, m_pasta, m_nome);
    const bool ok = compat::writeAll(arquivo, bytes, &erro) && compat::syncHandle(arquivo, &erro);
    arquivo.close(); // Windows renames no file that is open
    if (ok && compat::renameAt(m_pasta, temporario, m_pasta, m_nome, &erro)) {
        compat::syncFolder(m_pasta);
        return QString();
    }
    compat::SystemError semUso;
    compat::removeFileAt(m_pasta, temporario, &semUso);
    return erro.text();
}

void DestinoRelatorio::remover()
{
    std::lock_guard<std::mutex> trava(m_mutex);
    compat::SystemError erro;
    if (m_pasta.isValid() && compat::statusAt(m_pasta, m_nome).kind == compat::EntryStatus::Kind::File)
        compat::removeFileAt(m_pasta, m_nome, &erro);
}
