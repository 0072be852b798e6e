#pragma once
// Benchmarks that need an X server: each screen size gets an Xvfb of its
// own, started here, and the benchmarks run in a child process (this same
// program again) on that display, with the size and the server's process id
// in GLINTOR_BENCH_SCREEN and GLINTOR_BENCH_SERVER.

#include "core/image/Bitmap.h"

#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Starts Xvfb at the size and returns its display name ("" on failure).
inline std::string startServer(const std::string& size, pid_t* pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        // Quiet: it tries display numbers in use on its way to a free one.
        freopen("/dev/null", "w", stderr);
        const std::string screen = size + "x24", fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// Runs this program again on a fresh Xvfb of each size ("1920x1080"), one
// after the other; non-zero when a server or a run failed.
template <std::size_t N>
int runOnEachScreen(const char* const (&sizes)[N], char** argv)
{
    for (const char* size : sizes) {
        pid_t server = 0;
        const std::string display = startServer(size, &server);
        if (display.empty()) {
            std::fprintf(stderr, "Xvfb did not start for %s\n", size);
            return 1;
        }
        const pid_t child = fork();
        if (child == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("GLINTOR_BENCH_SCREEN", size, 1);
            setenv("GLINTOR_BENCH_SERVER", std::to_string(server).c_str(), 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}

// The program's main: the benchmarks on one display in the child, the
// servers and the children in the parent.
template <std::size_t N>
int mainOnEachScreen(const char* const (&sizes)[N], int argc, char** argv,
                     int (*runOn)(const std::string& size, int argc, char** argv))
{
    if (const char* size = std::getenv("GLINTOR_BENCH_SCREEN"))
        return runOn(size, argc, argv);
    return runOnEachScreen(sizes, argv);
}

// CPU time in nanoseconds: the X server's (its scheduler statistics), in
// the child, and this process's. Measured on both sides, a step's cost is
// disturbed far less by the load on a shared machine than its wall clock.
inline std::int64_t serverCpu()
{
    static const std::string path = std::string("/proc/") + std::getenv("GLINTOR_BENCH_SERVER") + "/schedstat";
    std::ifstream f(path);
    std::int64_t ns = 0;
    f >> ns;
    return ns;
}
inline std::int64_t ownCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

inline xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// Sets the root's background to the picture, so that it stays on the screen.
inline void showPicture(xcb_connection_t* c, const core::Bitmap& picture)
{
    xcb_screen_t* s = firstScreen(c);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, s->root_depth, pixmap, s->root, std::uint16_t(picture.width()),
                      std::uint16_t(picture.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    for (int y = 0; y < picture.height(); y += 32) {
        const int rows = std::min(32, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(picture.width()), std::uint16_t(rows), 0,
                      std::int16_t(y), 0, s->root_depth, std::uint32_t(picture.stride() * std::size_t(rows)),
                      picture.row(y));
    }
    xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace bench
