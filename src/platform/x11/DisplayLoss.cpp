#include "platform/x11/DisplayLoss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::x11 {
namespace {

// Made ready beforehand: once the display has gone, only write and _exit.
char message[512];
int messageLength = 0;
std::atomic<int> watchedFd{-1};
std::atomic<bool> ending{false};

bool hungUp(int fd, int timeoutMs)
{
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

[[noreturn]] void endForLostDisplay()
{
    // Both the watch and an exit Qt or Xlib started may get here: the
    // second waits for the first to write the message and end the process.
    if (ending.exchange(true))
        for (;;)
            ::pause();
    if (messageLength > 0) {
        const ssize_t written = ::write(STDERR_FILENO, message, std::size_t(messageLength));
        (void)written;
    }
    // Nothing of the program's state is of use without its display, and
    // running the exit handlers on a broken connection only risks a hang.
    ::_exit(1);
}

// Qt ends the program with exit(1) when its event loop finds the
// connection broken: our message then comes too, and the exit goes no
// further.
void atExit()
{
    const int fd = watchedFd.load();
    if (fd >= 0 && hungUp(fd, 0))
        endForLostDisplay();
}

} // namespace

DisplayLossWatch::DisplayLossWatch()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const int fd = xcb_get_file_descriptor(c);
    const char* display = std::getenv("DISPLAY");
    messageLength = std::snprintf(message, sizeof message,
                                  "%s: the X server of display %s has gone away; the program ends.\n",
                                  qPrintable(QCoreApplication::applicationName()), display ? display : "");
    if (messageLength < 0 || messageLength >= int(sizeof message))
        messageLength = int(sizeof message) - 1;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0)
        return;
    static const bool registered = std::atexit(atExit) == 0;
    (void)registered;
    watchedFd = fd;
    thread_ = std::thread([fd, wake = wake_] {
        pollfd fds[2] = {{fd, POLLRDHUP, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                endForLostDisplay();
        }
    });
}

DisplayLossWatch::~DisplayLossWatch()
{
    watchedFd = -1;
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        const ssize_t written = ::write(wake_, &one, sizeof one);
        (void)written;
        thread_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
}

} // namespace platform::x11
