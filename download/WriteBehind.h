#pragma once
// Starts writing a file's bytes to the disk while the download goes on, so
// that the fsync before the final rename finds little left to do: every few
// MiB the file's own buffer goes to the system and the system is asked to
// start (not to wait for) the write-back of what came before. Linux only
// (sync_file_range); elsewhere it only passes the buffer on.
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

    // Test seam: what starts the write-back of [offset, offset + length) of
    // the descriptor (sync_file_range with SYNC_FILE_RANGE_WRITE on Linux,
    // nothing elsewhere). nullptr restores it.
    using Starter = void (*)(int fd, qint64 offset, qint64 length);
    static void setStarter(Starter starter);

private:
    QFileDevice &m_file;
    qint64 m_step;
    qint64 m_started = -1;  // file offset up to which write-back was started
    qint64 m_pending = 0;   // bytes written since then
};
