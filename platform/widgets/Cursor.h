#pragma once

#include <QGuiApplication>

namespace ui {

// The screen-wide hourglass while the object lives; the previous cursor comes
// back when it goes out of scope, also when an error leaves the scope.
class HourglassCursor
{
public:
    HourglassCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QGuiApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor &) = delete;
    HourglassCursor &operator=(const HourglassCursor &) = delete;
};

} // namespace ui
