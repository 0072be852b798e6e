/*
 * Gives a test a file system it can fill. When run as root, a tmpfs of the requested size is
 * mounted over a private temporary folder. saveFailsForLackOfRoom empties it, writes an old file,
 * fills the remaining space with a filler file trimmed to leave `room` bytes, and runs the
 * caller's save. It then checks only the prompts recorded after that point, the old file's bytes
 * and the folder's listing. Every failure returns an AssertionFailure with a reason and never
 * throws.
 */
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

FullDisk::FullDisk(qint64 size)
{
    // Without root the object stays unmounted, and saveFailsForLackOfRoom reports whyNot_ instead
    // of checking anything.
    if (::geteuid() != 0) {
        whyNot_ = "mounting a small file system to fill up needs root (CI runs as root)";
        return;
    }
    if (!dir_.isValid()) {
        whyNot_ = "no temporary folder";
        return;
    }
    // With the default size this gives "size=1048576,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
    if (::mount("glintor-full-disk", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

FullDisk::~FullDisk()
{
    // Detached, so that a file still open somewhere cannot keep it mounted.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void FullDisk::empty()
{
    // Hidden and system entries are removed too, so nothing from an earlier check takes up space.
    for (const QString& name : everything(dir_.path())) {
        const QString path = dir_.filePath(name);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

bool FullDisk::fill(qint64 room)
{
    const QByteArray filler = QFile::encodeName(dir_.filePath(QStringLiteral("filler")));
    // O_TRUNC makes a second fill start from an empty filler.
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(65536, 'x');
    off_t size = 0;
    // Writes 64 KiB blocks until write returns zero or fails, retrying when a signal interrupts
    // it.
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
        if (n > 0) {
            size += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // The disk counts as full only if the last write stopped with ENOSPC.
    const bool full = errno == ENOSPC;
    // Trimming the filler frees `room` bytes. For example, a 900 KiB filler with room 4096 is cut
    // to 900 KiB − 4096. If room exceeds the filler, it is cut to nothing.
    const bool roomMade = room <= 0 || ::ftruncate(fd, size > room ? size - room : 0) == 0;
    ::close(fd);
    return full && roomMade;
}

::testing::AssertionResult FullDisk::saveFailsForLackOfRoom(const ScriptedPrompts& prompts, const QString& fileName,
                                                            const std::function<void(const QString& target)>& save,
                                                            qint64 room)
{
    if (!mounted_)
        return ::testing::AssertionFailure() << "no full disk: " << whyNot_;
    empty();
    const QString folder = dir_.filePath(QStringLiteral("saves"));
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;
    QByteArray old;
    // 3000 bytes of a repeating, non-uniform pattern, so a partial or shifted overwrite would
    // show.
    for (int i = 0; i < 3000; ++i)
        old.append(char(i * 7));
    {
        QFile f(target);
        // The old file is written before the fill, so the save has only the trimmed room to work
        // with.
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size())
            return ::testing::AssertionFailure() << "could not put the old file there";
    }
    if (!fill(room))
        return ::testing::AssertionFailure() << "could not fill the disk";

    // Prompts shown before the save are skipped when counting messages.
    const std::size_t before = prompts.shown.size();
    save(target);

    // The expected message must contain the system's own text for ENOSPC.
    const QString system = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QStringList shown;
    for (std::size_t i = before; i < prompts.shown.size(); ++i)
        if (prompts.shown[i].kind == ShownPrompt::Message)
            shown << prompts.shown[i].text;
    auto failure = [&] {
        return ::testing::AssertionFailure() << "saving " << fileName.toStdString() << " with " << room
                                             << " bytes free: ";
    };
    // Only Message prompts count here, so a save dialog or question on the way does not break the
    // "exactly one" rule.
    if (shown.size() != 1 || !shown[0].contains(system))
        return failure() << "expected one message with \"" << system.toStdString() << "\", shown: \""
                         << shown.join(QStringLiteral("\" \"")).toStdString() << "\"";
    if (readAll(target) != old)
        return failure() << "the old file changed";
    const QStringList left = everything(folder);
    // Any temporary or partial file the save left beside the target makes this fail.
    if (left != QStringList{fileName})
        return failure() << "its folder holds " << left.join(QLatin1Char(' ')).toStdString();
    return ::testing::AssertionSuccess();
}
