#pragma once

#include <QString>

#include <exception>
#include <utility>

// One place where an error that ends an event handler is reported: the
// standard error box with the error's message. db::Abort is the silent
// refusal and shows nothing. Every Qt slot and event override of the module
// runs its work through guarded(), so no exception ever leaves a Qt handler.
namespace ui {

// The message an exception carries, in the user's language where it has one.
// A value the server refused to store (too long, too large, missing) is told
// in Portuguese, naming the field as the screen labels it where the server
// names the column, with the server's own text after it.
QString exceptionMessage(std::exception_ptr error);

// Shows the standard error box for the error, unless it is db::Abort.
// Never throws.
void reportException(std::exception_ptr error = std::current_exception());

// Runs the work; an exception it raises is reported and stops there.
// Returns false when the work raised.
template <class Work>
bool guarded(Work &&work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

} // namespace ui
