#include "core/formats/FileIO.h"

#include "core/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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

// The file a chain of symbolic links ends at (the path itself when it is no
// link); the last link may name a file that does not exist yet.
std::string resolveSymlinks(const std::string& path)
{
    std::string current = path;
    // The kernel's own limit on links followed in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || std::size_t(n) >= target.size())
            return current;
        target.resize(std::size_t(n));
        if (!target.empty() && target.front() != '/') {
            const std::size_t slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = std::move(target);
    }
    throw EWriteFile(systemMessage(ELOOP));
}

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

namespace {

// Writes everything to fd; errno on failure, else 0.
int writeAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += k;
        n -= std::size_t(k);
    }
    return 0;
}

// The file at `requested` replaced by what `fill` writes to a descriptor
// (0, or the errno of a failure).
void replaceFile(const std::string& requested, const std::function<int(int fd)>& fill)
{
    // A link is kept and the file it names is replaced.
    const std::string path = resolveSymlinks(requested);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            throw EWriteFile(systemMessage(EISDIR));
        // Renaming needs only the folder's permission: refuse to replace a
        // file we could not have written in place (a read-only file).
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            throw EWriteFile(systemMessage(errno));
    }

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
    if (const int error = fill(f.fd))
        fail(error);
    if (::fsync(f.fd) != 0)
        fail(errno);
    // mkstemp makes the file private; give it the permissions a new file
    // would have had, or keep the mode (and, where allowed, the owner) of
    // the file it replaces.
    mode_t mode;
    if (exists) {
        mode = old.st_mode & 07777;
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(f.fd, old.st_uid, old.st_gid) != 0) {
            // Only privileged processes may give a file away; ours keeps its owner.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(f.fd, mode) != 0)
        fail(errno);
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
}

} // namespace

void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes)
{
    replaceFile(path, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

void copyFileAtomically(const std::string& from, const std::string& to)
{
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) {
        const int e = errno;
        throw EOpenFile(e == ENOENT ? "File not found!" : systemMessage(e));
    }
    replaceFile(to, [&](int fd) {
        std::vector<std::uint8_t> chunk(std::size_t(1) << 20);
        for (;;) {
            const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return 0;
            if (const int error = writeAll(fd, chunk.data(), std::size_t(n)))
                return error;
        }
    });
}

} // namespace core
