#include "MensagemHistorico.h"

namespace MensagemHistorico {

namespace {

int bytesDoCaractere(const QString &texto, qsizetype i)
{
    const char16_t c = texto.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && QChar::isLowSurrogate(texto.at(i + 1).unicode()))
        return 6;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return 3; // also a lone surrogate, which becomes a 3-byte replacement
}

// Code units a character takes in the QString: 2 for a surrogate pair.
int unidades(const QString &texto, qsizetype i)
{
    return bytesDoCaractere(texto, i) == 6 ? 2 : 1;
}

} // namespace

int bytesNoBanco(const QString &texto)
{
    int total = 0;
    for (qsizetype i = 0; i < texto.size(); i += unidades(texto, i))
        total += bytesDoCaractere(texto, i);
    return total;
}

QString limitar(const QString &mensagem)
{
    if (bytesNoBanco(mensagem) <= LimiteBytes)
        return mensagem;
    const QString marca = QString::fromUtf8(MarcaCorte);
    const int espaco = LimiteBytes - bytesNoBanco(marca);
    int usados = 0;
    qsizetype fim = 0;
    while (fim < mensagem.size()) {
        const int b = bytesDoCaractere(mensagem, fim);
        if (usados + b > espaco)
            break;
        usados += b;
        fim += unidades(mensagem, fim);
    }
    return mensagem.left(fim) + marca;
}

} // namespace MensagemHistorico
