// Text to number: the "DEFAULT COMPANY" entry, typed supplier codes, decimal
// text from the server (numberText: Oracle's forms of a number as text).
#include "db/FormatSettings.h"
#include "db/ValueText.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    db::FormatSettings fs;
    fs.decimalSeparator = (data[0] & 1) ? QLatin1Char(',') : QLatin1Char('.');
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    if (const auto v = fs.parseFloat(text)) {
        if (!std::isfinite(*v))
            __builtin_trap();
        // What is written back (fifteen significant digits) reads again as
        // the same number to that precision.
        const auto again = fs.parseFloat(fs.formatFloat(*v));
        if (!again || std::fabs(*again - *v) > 1e-14 * std::fabs(*v) + 1e-300)
            __builtin_trap();
    }
    const QString c = db::canonicalDecimal(text);
    if (!c.isEmpty() && db::canonicalDecimal(c) != c)
        __builtin_trap();
    fs.formatDecimalText(text);

    // A server's number reads as canonical decimal text, which reads again
    // as itself; the exponent is bounded, and so is the text.
    const QString n = db::numberText(text);
    if (!n.isEmpty()) {
        if (db::canonicalDecimal(n) != n || db::numberText(n) != n)
            __builtin_trap();
        if (n.size() > text.size() + 410)
            __builtin_trap();
    }
    return 0;
}
