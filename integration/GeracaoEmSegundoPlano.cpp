#include "GeracaoEmSegundoPlano.h"

#include "data/U_Global_Library.h"
#include "db/Connection.h"
#include "export/U_IntegracaoNeoGridDataModule.h"

#include <QMutexLocker>

GeracaoEmSegundoPlano::GeracaoEmSegundoPlano(TGlobal_Library &biblioteca, const Pedido &pedido)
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

void GeracaoEmSegundoPlano::run()
{
    try {
        m_sessao->open();
        {
            const QMutexLocker trava(&m_sessaoMutex);
            m_sessaoAberta = true;
        }
        TF_IntegracaoNeoGridDataModule dataModule(m_biblioteca, nullptr, m_sessao.get());
        dataModule.progresso = [this](int empresa, const QString &arquivo) { emit passo(empresa, arquivo); };
        dataModule.andamento = [this](int empresa, const QString &arquivo, qint64 quantas) {
            emit linhas(empresa, arquivo, quantas);
        };
        dataModule.parar = [this] {
            return m_cancelado ? QStringLiteral("Geração cancelada pelo usuário.") : QString();
        };
        // This company only, also when its code is 0 (which the run would
        // otherwise read as every company).
        m_resultados = dataModule.gerar_arquivos(m_pedido.codigo_empresa, m_pedido.data_inicial, m_pedido.data_final,
                                                 false, m_pedido.GerarResumo,
                                                 TF_IntegracaoNeoGridDataModule::Empresas::SoAInformada);
    } catch (...) {
        m_erro = std::current_exception();
    }
    const QMutexLocker trava(&m_sessaoMutex);
    m_sessaoAberta = false;
    m_sessao.reset();
}
