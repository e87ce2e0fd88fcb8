#include "download/WriteBehind.h"

#include <QFileDevice>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One thread, made at the first use and kept to the end of the process,
// forces queued files to the disk one after another. Each entry holds its
// own descriptor of the file, so the download may close its file (or
// the file may be renamed or removed) meanwhile.
class Syncer {
public:
    static Syncer &instance()
    {
        static Syncer *const syncer = new Syncer;  // never destroyed: its thread may outlive main()
        return *syncer;
    }

    void queue(int fd, const std::shared_ptr<WriteBehind::Record> &record)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return;
        const Key key{st.st_dev, st.st_ino};
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_keys.count(key))
            return;  // its last forcing has not ended: the next step will ask again
        const int copy = ownDescriptor(fd);
        if (copy < 0)
            return;
        m_keys.insert(key);
        record->begin();
        m_queue.push_back(Entry{key, copy, record});
        m_pending.fetch_add(1);
        if (!m_started) {
            m_started = true;
            std::thread([this] { run(); }).detach();
        }
        m_wake.notify_one();
    }

    int pending() const { return m_pending.load(); }

private:
    using Key = std::pair<dev_t, ino_t>;
    struct Entry {
        Key key;
        int fd;
        std::shared_ptr<WriteBehind::Record> record;
    };

    // A descriptor of the syncer's own for the same file. On Linux the file is
    // opened anew through /proc (a plain open, which every tool that follows
    // descriptors understands); elsewhere, or without /proc, a duplicate.
    static int ownDescriptor(int fd)
    {
#ifdef Q_OS_LINUX
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const int reopened = ::open(path, O_WRONLY | O_CLOEXEC);
        if (reopened >= 0)
            return reopened;
#endif
        const int copy = ::dup(fd);
        if (copy >= 0)
            (void)::fcntl(copy, F_SETFD, FD_CLOEXEC);
        return copy;
    }

    void run()
    {
        std::unique_lock<std::mutex> locker(m_lock);
        for (;;) {
            m_wake.wait(locker, [this] { return !m_queue.empty(); });
            const Entry entry = m_queue.front();
            m_queue.pop_front();
            locker.unlock();
            // The system reports a lost write-back once per descriptor: what
            // this forcing meets is kept for the file, and fails its finish.
            const int err = WriteBehind::force(entry.fd, true);
            ::close(entry.fd);
            entry.record->end(err);
            locker.lock();
            m_keys.erase(entry.key);
            m_pending.fetch_sub(1);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    std::set<Key> m_keys;  // queued or being forced
    std::atomic<int> m_pending{0};
    bool m_started = false;
};

void startWriteBack(int fd, qint64 offset, qint64 length, const std::shared_ptr<WriteBehind::Record> &record)
{
#ifdef Q_OS_LINUX
    // Hints: a failure here changes nothing, the fsync before the rename
    // still decides.
    (void)::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
    Syncer::instance().queue(fd, record);
}

int forceFd(int fd, bool dataOnly)
{
#ifdef Q_OS_LINUX
    const int rc = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
#else
    Q_UNUSED(dataOnly);
    const int rc = ::fsync(fd);
#endif
    return rc == 0 ? 0 : errno;
}

std::atomic<WriteBehind::Starter> g_starter{&startWriteBack};
std::atomic<WriteBehind::Forcer> g_forcer{&forceFd};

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
        g_starter.load()(fd, m_started, m_pending, m_record);
    m_started += m_pending;
    m_pending = 0;
}

void WriteBehind::setStarter(Starter starter) { g_starter.store(starter ? starter : &startWriteBack); }

void WriteBehind::setForcer(Forcer forcer) { g_forcer.store(forcer ? forcer : &forceFd); }

int WriteBehind::force(int fd, bool dataOnly) { return g_forcer.load()(fd, dataOnly); }

int WriteBehind::Record::settle()
{
    std::unique_lock<std::mutex> locker(m_lock);
    m_idle.wait(locker, [this] { return m_pending == 0; });
    return m_error;
}

void WriteBehind::Record::begin()
{
    std::lock_guard<std::mutex> locker(m_lock);
    ++m_pending;
}

void WriteBehind::Record::end(int err)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        --m_pending;
        if (err != 0 && m_error == 0)
            m_error = err;
    }
    m_idle.notify_all();
}

int WriteBehind::pendingFlushes() { return Syncer::instance().pending(); }
