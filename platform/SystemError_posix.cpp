#include "SystemError.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace compat {

QString SystemError::textOf(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("a pasta ou o arquivo não existe");
    case EROFS:
        return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("a cota de disco da conta se esgotou");
#endif
    case EACCES:
        return QStringLiteral("permissão negada");
    case EPERM:
        return QStringLiteral("operação não permitida");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    default:
        break;
    }
    // The C library's words (in the locale's language where it has them),
    // in the module's language where Qt's translations (loaded with the
    // module) have them. Qt 5's qt_error_string has English texts of its
    // own for the common numbers and Qt 6's asks the C library: one wording
    // for both.
    return QCoreApplication::translate("QIODevice", std::strerror(code));
}

SystemError SystemError::last()
{
    return SystemError(errno);
}

} // namespace compat
