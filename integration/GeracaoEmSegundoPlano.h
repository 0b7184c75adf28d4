#pragma once

#include "export/ExportOutcome.h"
#include "export/ObservadorGeracao.h"
#include "export/PedidoGeracao.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>

class TGlobal_Library;
namespace db {
class Connection;
}

// A generation on a thread of its own, so that the window answers while the
// server computes: the run works on a session of its own, prepared as the
// module's session is (TGlobal_Library::NovaSessao), and tells its progress
// by signals, which reach the window queued. The folder lock, the
// publication and the history row are the run's own, as on the interface
// thread.
class GeracaoEmSegundoPlano : public QThread, private ObservadorGeracao
{
    Q_OBJECT
public:
    // Called on the interface thread: the session is made here, from the
    // module's, and opened by the run's thread.
    GeracaoEmSegundoPlano(TGlobal_Library &biblioteca, const PedidoGeracao &pedido);
    ~GeracaoEmSegundoPlano() override;

    // From any thread: the run stops at its next row, and a statement under
    // way is cancelled on the server (PostgreSQL's cancel request; Qt's
    // Oracle driver has none, so there the run stops after the statement).
    void cancelar();

    // After the thread has finished, on the interface thread: the companies'
    // outcomes, or the failure that ended the run before them (rethrown).
    QList<ResultadoEmpresa> resultado() const;

signals:
    void passo(int empresa, const QString &arquivo);
    void linhas(int empresa, const QString &arquivo, qint64 quantas);

protected:
    void run() override;

private:
    // The run's side, on its thread.
    void progresso(int codigo_empresa, const QString &nome_arquivo) override;
    void andamento(int codigo_empresa, const QString &nome_arquivo, qint64 quantas) override;
    QString parar() override;

    TGlobal_Library &m_biblioteca;
    PedidoGeracao m_pedido;
    std::unique_ptr<db::Connection> m_sessao;
    QMutex m_sessaoMutex; // the session goes away on the run's thread
    bool m_sessaoAberta = false;
    std::atomic<bool> m_cancelado{false};
    QList<ResultadoEmpresa> m_resultados;
    std::exception_ptr m_erro;
};
