#pragma once

#include <QGuiApplication>

namespace ui {

// The screen-wide hourglass while the object lives; the previous cursor comes
// back when it goes out of scope, also when an error leaves the scope.
// Qt::BusyCursor keeps the arrow beside it, for work that can be cancelled.
class HourglassCursor
{
public:
    explicit HourglassCursor(Qt::CursorShape shape = Qt::WaitCursor) { QGuiApplication::setOverrideCursor(shape); }
    ~HourglassCursor() { QGuiApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;
};

} // namespace ui
