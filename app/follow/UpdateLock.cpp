#include "app/follow/UpdateLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

UpdateLock::UpdateLock(QString file) : m_file(std::move(file)) {}

UpdateLock::~UpdateLock() { unlock(); }

bool UpdateLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // Each UpdateLock opens the file anew: flock locks belong to the open
    // file, so two updaters of one process exclude each other as well.
    const int fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void UpdateLock::unlock()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
