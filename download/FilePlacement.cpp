/*
 * Gives a finished part file its final name without overwriting another file, or replacing only
 * the exact file judged earlier. Files are identified by device, inode and size from lstat. Part
 * files are locked with a non-blocking flock so that two downloads never share one part. The case
 * test that tells whether a folder ignores letter case can be swapped through an atomic function
 * pointer.
 */
#include "download/FilePlacement.h"

#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace placement {

bool mayReplace(const std::optional<history::Record> &newestAtPath, const QString &video, qint64 sizeOnDisk)
{
    // Replacing is allowed only when history's newest record for the path is of the same video and
    // its size equals what is now on disk. An empty video id never qualifies.
    return newestAtPath && !video.isEmpty() && newestAtPath->videoId == video && newestAtPath->size == sizeOnDisk;
}

OnDisk look(const QString &path)
{
    OnDisk d;
    struct stat st {};
    // lstat looks at a symbolic link itself, not at its target. A missing path leaves exists false
    // and all fields zero.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return d;
    d.exists = true;
    d.device = quint64(st.st_dev);
    d.inode = quint64(st.st_ino);
    d.size = qint64(st.st_size);
    return d;
}

namespace {

bool same(const OnDisk &a, const OnDisk &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size;
}

// The file system does not know the call or the flag.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

} // namespace

int moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    // Returns 0 on success or an errno value. EEXIST means the name is taken.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!unsupported(errno))
        return errno;
#endif
    // A link never replaces either.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return 0;
    }
    const int err = errno;
    if (err == EEXIST)
        return EEXIST;
    if (err != EPERM && !unsupported(err))
        return err;
    // Neither (FAT through an old driver): look, then rename.
    if (look(to).exists)
        return EEXIST;
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

int moveReplacing(const QString &from, const QString &to, const OnDisk &judged)
{
    // The target must still be the very file judged, by device, inode and size. Otherwise the move
    // is refused with EEXIST.
    if (!same(look(to), judged))
        return EEXIST;
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
#ifdef RENAME_EXCHANGE
    // Swap, then make sure what left the name is the file judged: a file put
    // there meanwhile goes back.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_EXCHANGE) == 0) {
        // After the exchange, the part's old name holds what was at the target. If that is not the
        // judged file, a second exchange restores both names and the move reports EEXIST.
        if (same(look(from), judged)) {
            ::unlink(f.constData());
            return 0;
        }
        if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_EXCHANGE) == 0)
            return EEXIST;
        return errno;
    }
    if (!unsupported(errno))
        return errno;
#endif
    // Without an exchange, a plain rename replaces whatever is at the target.
    return std::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

int lockPart(const QString &partPath)
{
    const int fd = ::open(QFile::encodeName(partPath).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return kNoLock;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        // Gives the descriptor when the lock is held. kHeldElsewhere means another holder has the
        // lock; kNoLock covers any other failure.
        return err == EWOULDBLOCK ? kHeldElsewhere : kNoLock;
    }
    return fd;
}

void unlockPart(int fd, const QString &partPath, const QString &metaPath)
{
    if (fd < 0)
        return;
    struct stat held {};
    // An empty part is removed only if it has no meta file and the path still names the same inode
    // with size 0. This keeps a part created anew under that name by someone else from being
    // deleted.
    if (::fstat(fd, &held) == 0 && held.st_size == 0 && !look(metaPath).exists) {
        const OnDisk there = look(partPath);
        if (there.exists && there.device == quint64(held.st_dev) && there.inode == quint64(held.st_ino)
            && there.size == 0)
            ::unlink(QFile::encodeName(partPath).constData());
    }
    ::close(fd);  // the lock goes with it
}

namespace {

bool probeCase(const QString &folder)
{
    // A random 64-bit hex name, created with O_EXCL, cannot collide with an existing file. The
    // test asks whether the upper-case spelling reaches the same inode.
    const QString name = QStringLiteral(".reelwick-case-%1.tmp")
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray lower = QFile::encodeName(folder + QLatin1Char('/') + name);
    const QByteArray upper = QFile::encodeName(folder + QLatin1Char('/') + name.toUpper());
    const int fd = ::open(lower.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // When the test file cannot be created, the folder is treated as case-sensitive.
    if (fd < 0)
        return false;
    struct stat a {}, b {};
    const bool folds = ::fstat(fd, &a) == 0 && ::stat(upper.constData(), &b) == 0 && a.st_dev == b.st_dev
                       && a.st_ino == b.st_ino;
    ::close(fd);
    ::unlink(lower.constData());
    return folds;
}

std::atomic<CaseProbe> g_caseProbe{&probeCase};

} // namespace

// The probe runs on every call; nothing here caches its answer.
bool ignoresCase(const QString &folder) { return g_caseProbe.load()(folder); }

// Passing null restores the built-in probe.
void setCaseProbe(CaseProbe probe) { g_caseProbe.store(probe ? probe : &probeCase); }

} // namespace placement
