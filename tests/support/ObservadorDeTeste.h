#pragma once

#include "export/ObservadorGeracao.h"

#include <functional>

// An observer of a generation whose calls run what a test sets, each doing
// nothing when it is left empty.
struct ObservadorDeTeste : ObservadorGeracao
{
    std::function<void(int codigo_empresa, const QString &nome_arquivo)> aoProgresso;
    std::function<void(int codigo_empresa, const QString &nome_arquivo, qint64 linhas)> aoAndamento;
    std::function<QString()> aoParar;
    std::function<void(int codigo_empresa, const ArquivoGerado &arquivo)> aoPublicar;

    void progresso(int codigo_empresa, const QString &nome_arquivo) override
    {
        if (aoProgresso)
            aoProgresso(codigo_empresa, nome_arquivo);
    }
    void andamento(int codigo_empresa, const QString &nome_arquivo, qint64 linhas) override
    {
        if (aoAndamento)
            aoAndamento(codigo_empresa, nome_arquivo, linhas);
    }
    QString parar() override { return aoParar ? aoParar() : QString(); }
    void arquivoPublicado(int codigo_empresa, const ArquivoGerado &arquivo) override
    {
        if (aoPublicar)
            aoPublicar(codigo_empresa, arquivo);
    }
};
