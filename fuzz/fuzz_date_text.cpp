// Text to date with the module's short date format.
#include "db/FormatSettings.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    db::FormatSettings fs;
    fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto d = fs.parseDate(text)) {
        if (!d->isValid())
            __builtin_trap();
        // A date written with the format reads back as itself.
        const auto again = fs.parseDate(fs.formatDate(*d));
        if (!again || *again != *d)
            __builtin_trap();
    }
    return 0;
}
