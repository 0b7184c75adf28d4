#include "PublicacaoArquivos.h"

#include "ErroArquivo.h"

#include "Compat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>

const QString PublicacaoArquivos::PrefixoPasta = QStringLiteral(".neogrid-virivovo-");
const QString PublicacaoArquivos::ListaPublicacao = QStringLiteral("publicar");

namespace {

// The publications of this process, for the stop of a run past its time
// limit (another thread); renames happen under the same mutex.
QMutex g_mutex;
QSet<PublicacaoArquivos *> g_ativas;
bool g_encerradas = false;

QString pastaReal(const QString &pasta)
{
    return pasta.isEmpty() ? QStringLiteral(".") : pasta;
}

QString mostrar(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
}

QString pastaMostrada(const QString &pasta)
{
    return mostrar(QDir(pastaReal(pasta)).absolutePath());
}

// The folder as configured, a separator unless it is empty or ends with
// one, the name.
QString juntar(const QString &pasta, const QString &nome)
{
    if (pasta.isEmpty() || pasta.endsWith(QDir::separator()) || pasta.endsWith(QLatin1Char('/')))
        return pasta + nome;
    return pasta + QDir::separator() + nome;
}

// A name of the folder itself: no separator, no "." or "..", not hidden.
bool nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && !nome.startsWith(QLatin1Char('.')) && !nome.contains(QLatin1Char('/'))
        && !nome.contains(QLatin1Char('\\')) && !nome.contains(QLatin1Char(':'));
}

// The list of renames, complete on disk before the first of them.
void gravarLista(const QString &trabalho, const QStringList &nomes)
{
    const QString caminho = QDir(trabalho).filePath(PublicacaoArquivos::ListaPublicacao);
    QFile f(caminho);
    const QByteArray bytes = (nomes.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    QString erro;
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) || f.write(bytes) != bytes.size())
        erro = f.errorString();
    f.close();
    if (erro.isEmpty())
        compat::syncToDisk(caminho, &erro);
    if (!erro.isEmpty())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(mostrar(caminho), erro));
}

// Renames the names from the work folder onto the company's folder, in
// order. `publicados` gets each one done.
void renomear(const QString &pasta, const QString &trabalho, const QStringList &nomes, QStringList &publicados)
{
    for (const QString &nome : nomes) {
        const QString origem = QDir(trabalho).filePath(nome);
        const QString destino = juntar(pasta, nome);
        compat::takeModeAndGroup(origem, destino);
        QString erro;
        if (!compat::replaceFile(origem, destino, &erro)) {
            QStringList restantes = nomes.mid(nomes.indexOf(nome));
            QString texto = QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: %2.").arg(mostrar(destino), erro);
            if (!publicados.isEmpty())
                texto += QStringLiteral(" Já publicados: %1; não publicados: %2, que a próxima geração desta pasta "
                                        "publicará.")
                             .arg(publicados.join(QStringLiteral(", ")), restantes.join(QStringLiteral(", ")));
            throw ErroArquivo(texto);
        }
        publicados << nome;
    }
    compat::syncFolder(pastaReal(pasta));
}

} // namespace

QStringList PublicacaoArquivos::recolherAbandonadas(const QString &pasta)
{
    QStringList notas;
    const QDir dir(pastaReal(pasta));
    const QFileInfoList achadas = dir.entryInfoList({PrefixoPasta + QLatin1Char('*')},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot);
    for (const QFileInfo &abandonada : achadas) {
        const QString trabalho = abandonada.filePath();
        QStringList publicados;
        QString nota;
        QFile lista(QDir(trabalho).filePath(ListaPublicacao));
        if (!abandonada.isSymLink() && abandonada.isDir() && lista.open(QIODevice::ReadOnly)) {
            // Only plain files of the work folder, under plain names.
            QStringList nomes;
            for (const QString &nome : QString::fromUtf8(lista.read(64 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QFileInfo arquivo(QDir(trabalho).filePath(nome));
                if (nomeSimples(nome) && !arquivo.isSymLink() && arquivo.isFile())
                    nomes << nome;
            }
            lista.close();
            try {
                renomear(pasta, trabalho, nomes, publicados);
                nota = QStringLiteral("Publicação interrompida completada em %1: %2")
                           .arg(pastaMostrada(pasta), publicados.join(QStringLiteral(", ")));
            } catch (const ErroArquivo &e) {
                nota = QStringLiteral("Publicação interrompida em %1 não completada: %2")
                           .arg(pastaMostrada(pasta), e.mensagem());
            }
        }
        QString erro;
        if (!compat::removeFilesFolder(trabalho, &erro))
            nota += (nota.isEmpty() ? QString() : QStringLiteral("; "))
                + QStringLiteral("a pasta de trabalho %1 não pôde ser removida: %2").arg(mostrar(trabalho), erro);
        else if (nota.isEmpty())
            nota = QStringLiteral("Pasta de trabalho de uma geração interrompida removida: %1").arg(mostrar(trabalho));
        notas << nota;
    }
    return notas;
}

PublicacaoArquivos::PublicacaoArquivos(const QString &pasta) : m_pasta(pasta)
{
    QTemporaryDir dir(QDir(pastaReal(pasta)).filePath(PrefixoPasta + QStringLiteral("XXXXXX")));
    dir.setAutoRemove(false);
    if (!dir.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2")
                              .arg(pastaMostrada(pasta), dir.errorString()));
    m_trabalho = dir.path();
    QMutexLocker trava(&g_mutex);
    if (g_encerradas) {
        descartar();
        throw ErroArquivo(QStringLiteral("A geração foi interrompida."));
    }
    g_ativas.insert(this);
}

PublicacaoArquivos::~PublicacaoArquivos()
{
    QMutexLocker trava(&g_mutex);
    g_ativas.remove(this);
    // A publication that stopped half-way keeps its list and the rest of
    // its files for the next run of the folder.
    if (!m_publicada && !m_descartada)
        descartar();
}

QString PublicacaoArquivos::caminhoTrabalho(const QString &nome) const
{
    return QDir(m_trabalho).filePath(nome);
}

QString PublicacaoArquivos::caminhoFinal(const QString &nome) const
{
    return juntar(m_pasta, nome);
}

void PublicacaoArquivos::incluir(const QString &nome)
{
    m_nomes << nome;
}

void PublicacaoArquivos::publicar()
{
    QMutexLocker trava(&g_mutex);
    if (g_encerradas)
        throw ErroArquivo(QStringLiteral("A geração foi interrompida."));
    // A folder where a file belongs would refuse its rename after others
    // were done: refused before any.
    for (const QString &nome : std::as_const(m_nomes)) {
        const QFileInfo destino(caminhoFinal(nome));
        if (destino.isDir() && !destino.isSymLink())
            throw ErroArquivo(QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: há uma pasta com esse nome.")
                                  .arg(mostrar(destino.filePath())));
    }
    gravarLista(m_trabalho, m_nomes);
    QStringList publicados;
    try {
        renomear(m_pasta, m_trabalho, m_nomes, publicados);
    } catch (const ErroArquivo &) {
        // Nothing put in place: nothing is left for a later run either.
        if (publicados.isEmpty())
            descartar();
        else
            m_publicada = true; // what is left waits for the next run
        throw;
    }
    m_publicada = true;
    QString erro;
    compat::removeFilesFolder(m_trabalho, &erro); // only the list is left in it
}

void PublicacaoArquivos::encerrarTodas()
{
    QMutexLocker trava(&g_mutex);
    g_encerradas = true;
    for (PublicacaoArquivos *p : std::as_const(g_ativas))
        if (!p->m_publicada)
            p->descartar();
}

void PublicacaoArquivos::descartar()
{
    QString erro;
    compat::removeFilesFolder(m_trabalho, &erro);
    m_descartada = true;
}
