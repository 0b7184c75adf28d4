#pragma once

#include <QString>

namespace compat {

// Why a call of the system failed: the system's code (errno on POSIX,
// GetLastError on Windows) and its text in the module's language: the
// module's own words for the common ones (missing, read-only, full, no
// permission), otherwise Qt's Portuguese where it has one, otherwise the
// system's own text (in the system's language where it has one). A refusal
// of the module's own (a name that is not a file) has its text and no code.
class SystemError
{
public:
    // No error.
    SystemError() = default;
    // The system's code, with its text.
    explicit SystemError(int code) : m_code(code), m_text(textOf(code)) {}
    // A code with the module's own text (0: a refusal that is not the
    // system's).
    SystemError(int code, const QString &text) : m_code(code), m_text(text) {}

    // The calling thread's last error (errno, GetLastError): taken before
    // any other call can change it.
    static SystemError last();

    int code() const { return m_code; }
    const QString &text() const { return m_text; }
    bool isError() const { return m_code != 0 || !m_text.isEmpty(); }

private:
    static QString textOf(int code);

    int m_code = 0;
    QString m_text;
};

} // namespace compat
