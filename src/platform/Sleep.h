#pragma once
// Blocking sleeps of the user-interface thread (the capture delay) go
// through here so that tests can replace them.

#include <functional>

namespace platform {

void sleepMs(int milliseconds);
// Replaces the sleep; an empty function restores the real one.
void setSleepFunction(std::function<void(int)> sleeper);

} // namespace platform
