/*
 * Routes blocking sleeps through a replaceable function kept in a function-local static, which
 * receives every request when set.
 */
#include "platform/Sleep.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
std::function<void(int)>& sleeper()
{
    static std::function<void(int)> f;
    return f;
}
} // namespace

void sleepMs(int milliseconds)
{
    if (sleeper()) {
        sleeper()(milliseconds);
        return;
    }
    // The real sleep skips zero and negative durations.
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setSleepFunction(std::function<void(int)> f) { sleeper() = std::move(f); }

} // namespace platform
