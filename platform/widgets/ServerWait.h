#pragma once

namespace ui {

// The module's way of waiting for what a read off the interface thread must
// bring before a screen can go on (db::waitForServer): the windows paint
// meanwhile, under the busy cursor; a click is dropped, a key typed then
// reaches the focused control once the wait is over, and Esc gives up
// waiting (the read is cancelled and the action stops silently, db::Abort).
// Installed with the key dispatch.
void installServerWait();
void removeServerWait();

} // namespace ui
