#include "core/formats/FileIO.h"

#include "core/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

std::string systemMessage(int error) { return std::strerror(error); }

// Closes a descriptor on every path.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::vector<std::uint8_t> readFile(const std::string& path)
{
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) {
        const int e = errno;
        throw EOpenFile(e == ENOENT ? "File not found!" : systemMessage(e));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        throw EOpenFile(systemMessage(errno));
    if (S_ISDIR(st.st_mode))
        throw EOpenFile(systemMessage(EISDIR));
    std::vector<std::uint8_t> data;
    if (st.st_size > 0)
        data.reserve(std::size_t(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EOpenFile(systemMessage(errno));
        }
        if (n == 0)
            break;
        data.insert(data.end(), buf, buf + n);
    }
    return data;
}

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    // The temporary file sits in the target's folder so the rename cannot
    // cross file systems.
    std::string tmp = path + ".XXXXXX";
    Fd f{::mkstemp(tmp.data())};
    if (f.fd < 0)
        throw EWriteFile(systemMessage(errno));
    auto fail = [&](int error) {
        ::unlink(tmp.c_str());
        throw EWriteFile(systemMessage(error));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += std::size_t(n);
    }
    if (::fsync(f.fd) != 0)
        fail(errno);
    // mkstemp makes the file private; give it the permissions a new file
    // would have had, or keep those of the file it replaces.
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(f.fd, mode);
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
}

} // namespace core
