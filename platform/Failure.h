#pragma once

#include <QString>

#include <exception>
#include <string>

namespace compat {

// A failure with the message the module shows and keeps for it: what an
// error box tells the user and a company's history row stores after
// "Erro: ", unchanged. The module's exceptions that carry such a text derive
// from it (the data-access layer's errors, the export's file and folder
// errors, the stop of a run), so that one catch finds the message. what()
// gives the message in UTF-8, or the longer text a subclass keeps for the
// log and for test failures.
class Failure : public std::exception
{
public:
    explicit Failure(const QString &message) : m_message(message), m_what(message.toStdString()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

protected:
    void setWhat(const QString &text) { m_what = text.toStdString(); }

private:
    QString m_message;
    std::string m_what;
};

} // namespace compat
