#include "widgets/ErrorReport.h"

#include "db/DbError.h"
#include "widgets/Dialogs.h"

#include <QDebug>

namespace ui {

QString exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::SessionLost &e) {
        return e.report();
    } catch (const db::DbError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void reportException(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const db::Abort &) {
        return; // the handler refused in silence; its message, if any, was shown
    } catch (...) {
    }
    const QString message = exceptionMessage(error);
    try {
        dialogs().messageBox(MsgType::Error, message, Buttons::Ok);
    } catch (...) {
        // The error box itself failed: the message must still go somewhere.
        qCritical("%s", qUtf8Printable(message));
    }
}

} // namespace ui
