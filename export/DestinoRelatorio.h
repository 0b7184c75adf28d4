#pragma once

#include "Files.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// Where an unattended run's CSV report goes. Its folder is opened once, as
// the run starts, and every write goes through that open folder, so that a
// folder swapped for a link during the run cannot lead the report
// elsewhere. Each write is made as the export writes its files: into a
// fresh file of that folder, on the disk and closed, then renamed onto the
// report's name (replacing a link there, never following it). Writes from
// two threads (the time limit's last resort) come one after the other.
class DestinoRelatorio
{
public:
    // Opens the folder of `caminho` (checked with RelatorioExecucao::recusa
    // first); an empty path asks for no report, and every write is then a
    // success that writes nothing.
    explicit DestinoRelatorio(const QString &caminho);
    DestinoRelatorio(const DestinoRelatorio &) = delete;
    DestinoRelatorio &operator=(const DestinoRelatorio &) = delete;

    bool pedido() const { return !m_caminho.isEmpty(); }
    const QString &caminho() const { return m_caminho; }

    // Replaces the report with `bytes`. Empty on success, else why not.
    QString gravar(const QByteArray &bytes);
    // Removes the report this run wrote where it must not be.
    void remover();

private:
    QString m_caminho;
    QString m_nome;
    compat::SystemError m_erro; // why the folder could not be opened
    compat::Handle m_pasta;
    std::mutex m_mutex;
};
