#pragma once

#include <QString>
#include <QStringList>

// A company's files are published together or not at all. They are written
// into a work folder of the run, made fresh and private inside the
// company's folder (".neogrid-virivovo-XXXXXX", mode 0700 on POSIX), where
// nobody else can plant a link or read a half-written file; when every one
// is complete on disk they are renamed onto their final names, and a rename
// replaces a link at that name instead of following it. A run that fails or
// is stopped discards its work folder, so the earlier files stay as they
// were.
//
// Before the renames a list of them ("publicar") is put in the work folder:
// a run killed in the middle of the renames leaves the rest to the next run
// of that folder, which completes them (recolherAbandonadas). Work folders
// without the list are removed by that run. Both only under the folder's
// lock (TravaPasta), which shows that their owner is gone.
class PublicacaoArquivos
{
public:
    static const QString PrefixoPasta;
    static const QString ListaPublicacao;

    // What killed runs left in `pasta`, dealt with: a work folder whose
    // renames had begun is completed, any other is removed. Returns one
    // line per work folder for the notification log. The caller holds the
    // folder's lock.
    static QStringList recolherAbandonadas(const QString &pasta);

    // Creates the work folder in `pasta` (empty: the current folder). Throws
    // ErroArquivo with the system's reason.
    explicit PublicacaoArquivos(const QString &pasta);
    // Removes the work folder, with whatever it holds, unless published.
    ~PublicacaoArquivos();
    PublicacaoArquivos(const PublicacaoArquivos &) = delete;
    PublicacaoArquivos &operator=(const PublicacaoArquivos &) = delete;

    // Where a file of that name is written before it is published.
    QString caminhoTrabalho(const QString &nome) const;
    // Where it goes: the folder as configured, a separator unless the folder
    // is empty or ends with one, the name.
    QString caminhoFinal(const QString &nome) const;

    // A file written completely to its work path and flushed to the disk.
    void incluir(const QString &nome);

    // The company's folder, as configured.
    const QString &pasta() const { return m_pasta; }

    // Renames every file included onto its final name, in the order
    // included, and removes the work folder. Throws ErroArquivo when a file
    // cannot be put in place: nothing is published when the first rename
    // fails; when a later one fails the message names what was and was not
    // published.
    void publicar();

    // The last resort of a run past its time limit, from another thread:
    // waits for renames under way, then discards every work folder of the
    // process and refuses any publication from then on.
    static void encerrarTodas();

private:
    void descartar();

    QString m_pasta;         // as configured
    QString m_trabalho;      // the work folder
    QStringList m_nomes;     // included, in order
    bool m_publicada = false;
    bool m_descartada = false;
};
