#pragma once

#include <QString>

// The message a history row keeps. Oracle's SQL reads a CLOB as text up to
// 4 000 bytes in the database character set (TO_CHAR fails above that with
// ORA-22835, as in the ERP's own history statement), so a longer message is
// cut there, at a character boundary, and ends with MarcaCorte to show that
// it was cut.
namespace MensagemHistorico {

inline constexpr int LimiteBytes = 4000;
// Ends a message that was cut; counted within the limit.
inline constexpr const char *MarcaCorte = "… (mensagem cortada)";

// The bytes a text takes in the database: its UTF-8 length, which is
// AL32UTF8's and at least that of any single-byte character set; a
// character outside the Basic Multilingual Plane counts 6 bytes, as it takes
// in Oracle's older UTF8 character set.
int bytesNoBanco(const QString &texto);

// `mensagem` as the history row keeps it: unchanged within the limit,
// otherwise cut so that it and MarcaCorte take at most LimiteBytes.
QString limitar(const QString &mensagem);

} // namespace MensagemHistorico
