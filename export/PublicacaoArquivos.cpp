#include "PublicacaoArquivos.h"

#include "ErroArquivo.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

const QString PublicacaoArquivos::PrefixoPasta = QStringLiteral(".neogrid-virivovo-");
const QString PublicacaoArquivos::ListaPublicacao = QStringLiteral("publicar");

namespace {

// The publications of this process, for the stop of a run past its time
// limit (another thread); renames happen under the same mutex.
QMutex g_mutex;
QSet<PublicacaoArquivos *> g_ativas;
bool g_encerradas = false;

constexpr int LetrasDoNome = 6;
// The list's first line: a list in any other form (an earlier version's)
// proves nothing and is discarded.
const QByteArray CabecalhoLista = QByteArrayLiteral("neogrid-virivovo publicar 2");
constexpr qint64 TamanhoMaximoLista = 64 * 1024;

QString mostrar(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
}

QString caminhoEm(const compat::Handle &pasta, const QString &nome)
{
    return mostrar(QDir(pasta.path()).filePath(nome));
}

// The folder as configured, a separator unless it is empty or ends with
// one, the name.
QString juntar(const QString &pasta, const QString &nome)
{
    if (pasta.isEmpty() || pasta.endsWith(QDir::separator()) || pasta.endsWith(QLatin1Char('/')))
        return pasta + nome;
    return pasta + QDir::separator() + nome;
}

// A name of the folder itself: no separator, no "." or "..", not hidden,
// nothing that would break a line of the list.
bool nomeSimples(const QString &nome)
{
    if (nome.isEmpty() || nome.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : nome)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

// What a name of the company's folder was when the list was written: "-"
// for nothing, otherwise its kind, identity, size and modification time.
// The same text later means nothing was put there since.
QByteArray estado(const compat::EntryStatus &st)
{
    using Kind = compat::EntryStatus::Kind;
    if (st.kind == Kind::Missing)
        return QByteArrayLiteral("-");
    const char tipo = st.kind == Kind::File ? 'F' : st.kind == Kind::Link ? 'L' : st.kind == Kind::Folder ? 'D' : 'O';
    return QByteArray(1, tipo) + ':' + QByteArray::number(st.identity.device) + ':'
        + QByteArray::number(st.identity.file) + ':' + QByteArray::number(st.size) + ':'
        + QByteArray::number(st.modifiedNs);
}

struct ItemLista
{
    QString nome;
    QByteArray arquivo; // the work file's state
    QByteArray antes;   // the final name's state when the list was written
};

// The list of renames, complete on disk before the first of them: a line
// per file, its name, its state (a rename keeps it: identity, size and
// modification time) and what its final name was then.
void gravarLista(const compat::Handle &pasta, const compat::Handle &trabalho, const QStringList &nomes)
{
    QByteArray bytes = CabecalhoLista + '\n';
    QString erro;
    for (const QString &nome : nomes) {
        const compat::EntryStatus arquivo = compat::statusAt(trabalho, nome);
        if (arquivo.kind != compat::EntryStatus::Kind::File)
            throw ErroArquivo(QStringLiteral("O arquivo %1 sumiu da pasta de trabalho.").arg(caminhoEm(trabalho, nome)));
        bytes += nome.toUtf8() + '\t' + estado(arquivo) + '\t' + estado(compat::statusAt(pasta, nome)) + '\n';
    }
    const QString caminho = caminhoEm(trabalho, PublicacaoArquivos::ListaPublicacao);
    compat::Handle lista = compat::createFileAt(trabalho, PublicacaoArquivos::ListaPublicacao, &erro);
    if (!lista.isValid() || !compat::writeAll(lista, bytes, &erro) || !compat::syncHandle(lista, &erro))
        throw ErroArquivo(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, erro));
}

// The list as written by gravarLista; false when it is in any other form.
bool lerLista(const QByteArray &bytes, QList<ItemLista> *itens)
{
    QList<QByteArray> linhas = bytes.split('\n');
    if (linhas.size() < 2 || linhas.first() != CabecalhoLista || !linhas.last().isEmpty())
        return false;
    linhas.removeLast();
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QList<QByteArray> campos = linhas.at(i).split('\t');
        if (campos.size() != 3)
            return false;
        const QString nome = QString::fromUtf8(campos.at(0));
        if (!nomeSimples(nome) || nome.toUtf8() != campos.at(0))
            return false;
        itens->append(ItemLista{nome, campos.at(1), campos.at(2)});
    }
    return true;
}

// The renames of a list not yet done, when the folder shows that nothing
// was put at any of its names since the list was written: each name is
// either still as it was (its file waits in the work folder) or holds the
// very file the list renamed there. Empty optional otherwise, with why.
std::optional<QStringList> pendentes(const compat::Handle &pasta, const compat::Handle &trabalho,
                                     const QList<ItemLista> &itens, QString *motivo)
{
    QStringList restantes;
    for (const ItemLista &item : itens) {
        const compat::EntryStatus aguardando = compat::statusAt(trabalho, item.nome);
        const compat::EntryStatus final = compat::statusAt(pasta, item.nome);
        if (estado(aguardando) == item.arquivo) {
            if (estado(final) != item.antes) {
                *motivo = QStringLiteral("%1 mudou depois dela").arg(item.nome);
                return std::nullopt;
            }
            restantes << item.nome;
        } else if (estado(final) != item.arquivo) {
            *motivo = QStringLiteral("%1 não é mais o arquivo que ela publicou").arg(item.nome);
            return std::nullopt;
        }
    }
    return restantes;
}

// Renames the names from the work folder onto the company's folder, in
// order, each with the mode and group of the file it replaces. `publicados`
// gets each one done.
void renomear(const compat::Handle &pasta, const compat::Handle &trabalho, const QStringList &nomes,
              QStringList &publicados, const std::function<void(const QString &)> &aoPublicar = {})
{
    // A file another program holds open on Windows without sharing its
    // deletion (a spreadsheet showing it) would refuse its rename after
    // others were done: refused before any, so that the earlier set stays
    // whole until it is closed.
    for (const QString &nome : nomes) {
        QString erro;
        if (!compat::mayReplaceAt(pasta, nome, &erro))
            throw ErroArquivo(QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: %2; ele está aberto em outro "
                                             "programa, que não deixa substituí-lo. Nenhum arquivo foi substituído; "
                                             "feche-o e gere de novo.")
                                  .arg(caminhoEm(pasta, nome), erro));
    }
    for (const QString &nome : nomes) {
        QString erro;
        {
            // The mode and group are set on the file itself, opened without
            // following a link.
            const compat::Handle novo = compat::openFileAt(trabalho, nome, &erro);
            if (novo.isValid())
                compat::takeModeAndGroup(novo, pasta, nome);
        }
        if (!compat::renameAt(trabalho, nome, pasta, nome, &erro)) {
            const QStringList restantes = nomes.mid(nomes.indexOf(nome));
            QString texto = QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: %2.").arg(caminhoEm(pasta, nome), erro);
            if (!publicados.isEmpty())
                texto += QStringLiteral(" Já publicados: %1; não publicados: %2, que a próxima geração desta pasta "
                                        "publicará.")
                             .arg(publicados.join(QStringLiteral(", ")), restantes.join(QStringLiteral(", ")));
            throw ErroArquivo(texto);
        }
        publicados << nome;
        if (aoPublicar)
            aoPublicar(nome);
    }
    compat::syncFolder(pasta);
}

// Removes a work folder of this account; throws when it cannot, since
// nothing may be published beside an interrupted publication.
void remover(const compat::Handle &pasta, const QString &nome, const QString &motivo)
{
    QString erro;
    if (!compat::removeFilesFolderAt(pasta, nome, &erro))
        throw ErroArquivo(QStringLiteral("A pasta de trabalho %1 (%2) não pôde ser removida: %3. Nada foi publicado "
                                         "nesta pasta até que ela seja removida.")
                              .arg(caminhoEm(pasta, nome), motivo, erro));
}

// One work folder of this account left by a killed run, dealt with.
QString recolher(const compat::Handle &pasta, const QString &nome, const compat::EntryStatus &st)
{
    const QString mostrada = caminhoEm(pasta, nome);
    QString erro;
    // Closed before the folder is removed: on Windows a folder that is open
    // cannot be removed.
    compat::Handle trabalho = compat::openFolderAt(pasta, nome, &erro);
    if (!trabalho.isValid() || compat::statusOf(trabalho).identity != st.identity)
        throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 não pôde ser aberta: %2. Nada foi publicado "
                                         "nesta pasta.")
                              .arg(mostrada, erro.isEmpty() ? QStringLiteral("ela mudou ao ser aberta") : erro));
    QByteArray bytes;
    bool semLista = false;
    if (!compat::readFileAt(trabalho, PublicacaoArquivos::ListaPublicacao, TamanhoMaximoLista, &bytes, &semLista, &erro)) {
        if (!semLista)
            throw ErroArquivo(QStringLiteral("A lista da publicação interrompida em %1 não pôde ser lida: %2. Nada foi "
                                             "publicado nesta pasta.")
                                  .arg(mostrada, erro));
        // Killed before its renames: nothing of it was published.
        trabalho.close();
        remover(pasta, nome, QStringLiteral("de uma geração interrompida"));
        return QStringLiteral("Pasta de trabalho de uma geração interrompida removida: %1").arg(mostrada);
    }
    QList<ItemLista> itens;
    QString motivo = QStringLiteral("a lista dela não está na forma desta versão");
    std::optional<QStringList> restantes;
    if (lerLista(bytes, &itens))
        restantes = pendentes(pasta, trabalho, itens, &motivo);
    if (!restantes) {
        trabalho.close();
        remover(pasta, nome, QStringLiteral("de uma publicação interrompida descartada"));
        return QStringLiteral("Publicação interrompida em %1 descartada sem completar, porque %2: arquivos mais novos "
                              "podem ter sido publicados depois dela.")
            .arg(mostrada, motivo);
    }
    QStringList publicados;
    try {
        renomear(pasta, trabalho, *restantes, publicados);
    } catch (const ErroArquivo &e) {
        throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 não pôde ser completada: %2 Nada foi "
                                         "publicado nesta pasta.")
                              .arg(mostrada, e.mensagem()));
    }
    trabalho.close();
    remover(pasta, nome, QStringLiteral("de uma publicação interrompida completada"));
    return QStringLiteral("Publicação interrompida completada em %1: %2")
        .arg(mostrar(pasta.path()), publicados.join(QStringLiteral(", ")));
}

} // namespace

bool PublicacaoArquivos::nomeDeTrabalho(const QString &nome)
{
    if (nome.size() != PrefixoPasta.size() + LetrasDoNome || !nome.startsWith(PrefixoPasta))
        return false;
    for (qsizetype i = PrefixoPasta.size(); i < nome.size(); ++i) {
        const char16_t c = nome.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

QStringList PublicacaoArquivos::recolherAbandonadas(const compat::Handle &pasta)
{
    QStringList notas;
    QStringList nomes = compat::entriesOf(pasta);
    nomes.sort();
    for (const QString &nome : std::as_const(nomes)) {
        if (!nomeDeTrabalho(nome))
            continue;
        const compat::EntryStatus st = compat::statusAt(pasta, nome);
        const QString mostrada = caminhoEm(pasta, nome);
        if (st.kind == compat::EntryStatus::Kind::Missing)
            continue;
        if (st.kind != compat::EntryStatus::Kind::Folder) {
            // Not made by a run: nothing to complete, and not ours to remove.
            notas << QStringLiteral("%1 não é uma pasta de trabalho de uma geração: deixada como está.").arg(mostrada);
            continue;
        }
        if (!st.ownedByMe)
            throw ErroArquivo(QStringLiteral("A publicação interrompida em %1 pertence a outra conta: esta geração não "
                                             "pode completá-la nem removê-la, e nada foi publicado nesta pasta. Gere "
                                             "com a conta dona dela, ou remova-a.")
                                  .arg(mostrada));
        if (!st.privateToMe) {
            // A run makes its work folder private; this one is someone's own.
            notas << QStringLiteral("%1 não é uma pasta de trabalho de uma geração (ela não é privada): deixada como "
                                    "está.")
                         .arg(mostrada);
            continue;
        }
        notas << recolher(pasta, nome, st);
    }
    return notas;
}

PublicacaoArquivos::PublicacaoArquivos(const compat::Handle &pasta, const QString &caminho)
    : m_pasta(pasta), m_caminho(caminho)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString erro;
    for (int tentativa = 0; tentativa < 100 && !m_trabalho.isValid(); ++tentativa) {
        QString nome = PrefixoPasta;
        for (int i = 0; i < LetrasDoNome; ++i)
            nome += QLatin1Char(letras[QRandomGenerator::system()->bounded(int(sizeof letras) - 1)]);
        bool existe = false;
        if (!compat::makePrivateFolderAt(pasta, nome, &existe, &erro)) {
            if (existe)
                continue;
            break;
        }
        m_nomeTrabalho = nome;
        m_trabalho = compat::openFolderAt(pasta, nome, &erro);
        if (!m_trabalho.isValid())
            break;
    }
    if (!m_trabalho.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível gravar na pasta %1: %2").arg(mostrar(pasta.path()), erro));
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

compat::Handle PublicacaoArquivos::criar(const QString &nome)
{
    QString erro;
    compat::Handle arquivo = nomeSimples(nome) ? compat::createFileAt(m_trabalho, nome, &erro) : compat::Handle();
    if (!arquivo.isValid())
        throw ErroArquivo(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                              .arg(mostrar(caminhoFinal(nome)),
                                   erro.isEmpty() ? QStringLiteral("o nome não é de um arquivo da pasta") : erro));
    return arquivo;
}

QString PublicacaoArquivos::caminhoFinal(const QString &nome) const
{
    return juntar(m_caminho, nome);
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
    for (const QString &nome : std::as_const(m_nomes))
        if (compat::statusAt(m_pasta, nome).kind == compat::EntryStatus::Kind::Folder)
            throw ErroArquivo(QStringLiteral("Não foi possível pôr o arquivo %1 no lugar: há uma pasta com esse nome.")
                                  .arg(mostrar(caminhoFinal(nome))));
    gravarLista(m_pasta, m_trabalho, m_nomes);
    QStringList publicados;
    try {
        renomear(m_pasta, m_trabalho, m_nomes, publicados, [this](const QString &nome) {
            m_publicados << caminhoFinal(nome);
            if (aoPublicar)
                aoPublicar(caminhoFinal(nome));
        });
    } catch (...) {
        // Nothing put in place: nothing is left for a later run either.
        if (publicados.isEmpty())
            descartar();
        else
            m_publicada = true; // what is left waits for the next run
        throw;
    }
    m_publicada = true;
    // Only the list is left in it; a list whose every file is in place is
    // removed by the next run of the folder if not here.
    QString erro;
    m_trabalho.close();
    compat::removeFilesFolderAt(m_pasta, m_nomeTrabalho, &erro);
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
    m_trabalho.close();
    if (!m_nomeTrabalho.isEmpty())
        compat::removeFilesFolderAt(m_pasta, m_nomeTrabalho, &erro);
    m_descartada = true;
}
