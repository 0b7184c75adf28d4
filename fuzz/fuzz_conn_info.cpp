// The PostgreSQL "SERVER NAME": libpq keyword/value text from the host's
// settings, any text at all.
#include "db/ConnInfo.h"
#include "db/DbError.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QPair<QString, QString>> pairs;
    try {
        pairs = db::parseConnInfo(text);
    } catch (const db::DbError &e) {
        // A refusal says why in a few words, never the whole text.
        if (e.message().isEmpty() || e.message().size() > 200)
            __builtin_trap();
        return 0;
    }
    QString again;
    for (const auto &[key, value] : pairs) {
        // A keyword ends at a blank or "=": it holds neither.
        for (const QChar c : key)
            if (c.isSpace() || c == QLatin1Char('='))
                __builtin_trap();
        again += key + QLatin1Char('=') + db::quoteConnValue(value) + QLatin1Char(' ');
    }
    // Written back with every value quoted, the text reads as the same pairs.
    if (db::parseConnInfo(again) != pairs)
        __builtin_trap();
    return 0;
}
