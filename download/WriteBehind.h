#pragma once
// Puts a file's bytes on the disk while the download goes on, so that the
// fsync before the final rename finds little left to do: every few MiB the
// file's own buffer goes to the system, which is asked to start the
// write-back at once, and a background thread forces what came so far to the
// disk (fdatasync on a descriptor of its own). The download thread
// never waits for the disk; a file whose last forcing is still under way is
// not queued again. Without this, forcing a large file took a long pause
// after its last byte: the disk's own cache is emptied only by a sync.
//
//   QFile file; WriteBehind behind(file);   // any time before the first write
//   ... file.write(data, n); behind.wrote(n);
#include <QtGlobal>

class QFileDevice;

class WriteBehind {
public:
    static constexpr qint64 kStep = 8LL * 1024 * 1024;

    // The file may still be closed; its position at the first write is taken
    // as the start (0 for a new file, the resume offset for an appended one).
    explicit WriteBehind(QFileDevice &file, qint64 step = kStep);

    // After n bytes were written to the file.
    void wrote(qint64 n);

    // Test seam: what is done with [offset, offset + length) of the
    // descriptor every step (by default: the write-back started, and the
    // file queued for the background forcing). nullptr restores it.
    using Starter = void (*)(int fd, qint64 offset, qint64 length);
    static void setStarter(Starter starter);

    // Files queued for, or under, the background forcing.
    static int pendingFlushes();

private:
    QFileDevice &m_file;
    qint64 m_step;
    qint64 m_started = -1;  // file offset up to which write-back was started
    qint64 m_pending = 0;   // bytes written since then
};
