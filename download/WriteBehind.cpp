#include "download/WriteBehind.h"

#include <QFileDevice>
#include <atomic>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace {

void startWriteBack(int fd, qint64 offset, qint64 length)
{
#ifdef Q_OS_LINUX
    // A hint: a failure here changes nothing, the fsync before the rename
    // still decides.
    (void)::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

std::atomic<WriteBehind::Starter> g_starter{&startWriteBack};

} // namespace

WriteBehind::WriteBehind(QFileDevice &file, qint64 step)
    : m_file(file), m_step(step > 0 ? step : kStep)
{
}

void WriteBehind::wrote(qint64 n)
{
    if (n <= 0 || !m_file.isOpen())
        return;
    if (m_started < 0)
        m_started = m_file.pos() - n;  // where this file's writing began
    m_pending += n;
    if (m_pending < m_step)
        return;
    if (!m_file.flush())
        return;  // the write that follows reports the failure
    const int fd = m_file.handle();
    if (fd >= 0)
        g_starter.load()(fd, m_started, m_pending);
    m_started += m_pending;
    m_pending = 0;
}

void WriteBehind::setStarter(Starter starter) { g_starter.store(starter ? starter : &startWriteBack); }
