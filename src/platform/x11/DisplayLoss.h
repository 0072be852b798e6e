#pragma once
// Ends the program at once when its X server goes away (killed, crashed).
// Qt notices that only when its event loop runs next, and the
// user-interface thread may be held up for long meanwhile (the capture delay
// sleeps, for one): a thread of our own watches Qt's connection and ends the
// program with a message on stderr and status 1 within moments. Nothing can
// be shown or saved without the display.

#include <thread>

namespace platform::x11 {

class DisplayLossWatch {
public:
    // Watches Qt's connection; does nothing when Qt does not run on X11.
    DisplayLossWatch();
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

private:
    int wake_ = -1;
    std::thread thread_;
};

} // namespace platform::x11
