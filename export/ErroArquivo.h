#pragma once

#include <QString>

#include <stdexcept>

// A file or folder of the export that could not be created, written or put
// in place; its text goes into the company's history row after "Erro: ".
class ErroArquivo : public std::runtime_error
{
public:
    explicit ErroArquivo(const QString &mensagem)
        : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}
    const QString &mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};
