// The host's settings text: any bytes, as the host may pass them.
#include "host/SettingsText.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The host's text ends at its first NUL.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray cstr = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    const QString text = SettingsText::fromHost(cstr.constData());
    const SettingsText s = SettingsText::parse(text);
    for (const char *key : {"SERVER NAME", "USER NAME", "PASSWORD", "DEFAULT COMPANY"}) {
        const QString v = s.value(QString::fromLatin1(key));
        // A value never holds a line end.
        if (v.contains(QLatin1Char('\r')) || v.contains(QLatin1Char('\n')))
            __builtin_trap();
    }
    return 0;
}
