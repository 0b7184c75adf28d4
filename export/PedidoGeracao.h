#pragma once

#include <QDate>

// What a generation is asked for: the arguments of gerar_arquivos, and what
// a company's own screen and the command line add to them.
struct PedidoGeracao
{
    // What a codigo_empresa of 0 asks for: every company with a product list
    // (the unattended run's choice), or the one company whose code is 0 (a
    // company's own generation, which never reaches the others).
    enum class Empresas { ZeroSaoTodas, SoAInformada };

    int codigo_empresa = 0;
    QDate data_inicial;
    QDate data_final;          // also dates the file names
    bool Automatico = false;   // the history rows record an unattended run
    bool GerarResumo = false;  // the sales summary is written too
    Empresas empresas = Empresas::ZeroSaoTodas;
    // How long a company waits for another run that holds its folder's lock
    // before it fails (seconds; 0: not at all).
    int esperaSegundos = 0;
};
