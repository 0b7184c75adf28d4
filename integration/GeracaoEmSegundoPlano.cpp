#include "GeracaoEmSegundoPlano.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "export/U_IntegracaoNeoGridDataModule.h"

#include <QMutexLocker>

GeracaoEmSegundoPlano::GeracaoEmSegundoPlano(TGlobal_Library &biblioteca, const PedidoGeracao &pedido)
    : m_biblioteca(biblioteca), m_pedido(pedido), m_sessao(biblioteca.NovaSessao())
{
    setObjectName(QStringLiteral("GeracaoEmSegundoPlano"));
    // Its statements belong to the run's thread: it connects there.
    m_sessao->moveToThread(this);
}

GeracaoEmSegundoPlano::~GeracaoEmSegundoPlano()
{
    wait();
}

void GeracaoEmSegundoPlano::cancelar()
{
    m_cancelado = true;
    const QMutexLocker trava(&m_sessaoMutex);
    if (m_sessao && m_sessaoAberta)
        m_sessao->requestCancel();
}

QList<ResultadoEmpresa> GeracaoEmSegundoPlano::resultado() const
{
    if (m_erro)
        std::rethrow_exception(m_erro);
    return m_resultados;
}

void GeracaoEmSegundoPlano::progresso(int codigo_empresa, const QString &nome_arquivo)
{
    emit passo(codigo_empresa, nome_arquivo);
}

void GeracaoEmSegundoPlano::andamento(int codigo_empresa, const QString &nome_arquivo, qint64 quantas)
{
    emit linhas(codigo_empresa, nome_arquivo, quantas);
}

QString GeracaoEmSegundoPlano::parar()
{
    return m_cancelado ? QStringLiteral("Geração cancelada pelo usuário.") : QString();
}

void GeracaoEmSegundoPlano::run()
{
    try {
        m_sessao->open();
        {
            const QMutexLocker trava(&m_sessaoMutex);
            m_sessaoAberta = true;
        }
        TF_IntegracaoNeoGridDataModule dataModule(m_biblioteca, nullptr, m_sessao.get());
        m_resultados = dataModule.gerar_arquivos(m_pedido, *this);
    } catch (...) {
        m_erro = std::current_exception();
    }
    const QMutexLocker trava(&m_sessaoMutex);
    m_sessaoAberta = false;
    m_sessao.reset();
}
