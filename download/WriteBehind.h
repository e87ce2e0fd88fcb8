#pragma once
// Puts a file's bytes on the disk while the download goes on, so that the
// forcing before the final rename finds little left to do: every few MiB the
// file's own buffer goes to the system, which is asked to start the
// write-back at once, and a background thread forces what came so far to the
// disk (fdatasync on a descriptor of its own). The download thread never
// waits for the disk; a file whose last forcing is still under way is not
// queued again. Without this, forcing a large file took a long pause after
// its last byte: the disk's own cache is emptied only by a sync.
//
// Every error the background forcing meets is kept for its file (the
// system reports a lost write-back only once per descriptor): the step that
// finishes the file asks for it (record()->settle()) and fails the file.
//
//   QFile file; WriteBehind behind(file);   // any time before the first write
//   ... file.write(data, n); behind.wrote(n);
//   ... if (behind.record()->settle() != 0) the bytes are not on the disk
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>

class QFileDevice;

class WriteBehind {
public:
    static constexpr qint64 kStep = 8LL * 1024 * 1024;

    // What the background forcing learnt about one file, shared by the
    // download and the step that finishes the file.
    class Record {
    public:
        // Waits until no forcing of the file is queued or under way; then the
        // errno of the first forcing that failed, or 0.
        int settle();
        // The background forcing's side.
        void begin();
        void end(int err);

    private:
        std::mutex m_lock;
        std::condition_variable m_idle;
        int m_pending = 0;
        int m_error = 0;
    };

    // The file may still be closed; its position at the first write is taken
    // as the start (0 for a new file, the resume offset for an appended one).
    explicit WriteBehind(QFileDevice &file, qint64 step = kStep);

    // After n bytes were written to the file.
    void wrote(qint64 n);

    // This file's record (the same object for the whole life of this WriteBehind).
    const std::shared_ptr<Record> &record() const { return m_record; }

    // Forces a descriptor's bytes to the disk: fdatasync (dataOnly) or fsync;
    // 0, or the errno of the failure. The background forcing and the forcing
    // before the rename both go through here.
    static int force(int fd, bool dataOnly);

    // Test seams. Starter: what is done with [offset, offset + length) of the
    // descriptor every step (by default: the write-back started, and the
    // file queued for the background forcing). Forcer: what force() does.
    // nullptr restores either.
    using Starter = void (*)(int fd, qint64 offset, qint64 length, const std::shared_ptr<Record> &record);
    static void setStarter(Starter starter);
    using Forcer = int (*)(int fd, bool dataOnly);
    static void setForcer(Forcer forcer);

    // Files queued for, or under, the background forcing.
    static int pendingFlushes();

private:
    QFileDevice &m_file;
    qint64 m_step;
    qint64 m_started = -1;  // file offset up to which write-back was started
    qint64 m_pending = 0;   // bytes written since then
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
};
