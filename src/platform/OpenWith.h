#pragma once
// Opening a file or address with the program the desktop associates with it,
// through xdg-open, without waiting for it.

#include <QString>

#include <functional>

namespace platform {

// Called on the UI thread once the opener has finished: true when it
// reported success (exit status 0).
using OpenDone = std::function<void(bool)>;

// Starts "xdg-open target" (found on PATH) and returns at once. The target
// is passed as one argument, never through a shell. done is always called
// later from the event loop, never from inside this call, also when the
// opener cannot be started.
void openWithXdgOpen(const QString& target, OpenDone done);

} // namespace platform
