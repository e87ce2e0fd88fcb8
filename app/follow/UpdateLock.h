#pragma once
// Only one update of the followed entries runs at a time, across processes:
// a lock file beside the history, held with flock for the whole update. The
// system gives it back when its holder ends, however it ends; the file stays.
#include <QString>

class UpdateLock {
public:
    explicit UpdateLock(QString file);
    ~UpdateLock();
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

    // Takes the lock without waiting; false when another update holds it
    // (in this process or another) or the file cannot be made.
    bool tryLock();
    void unlock();
    bool held() const { return m_fd >= 0; }

    // The lock file of a history file.
    static QString besideHistory(const QString &historyFile) { return historyFile + QStringLiteral(".update-lock"); }

private:
    QString m_file;
    int m_fd = -1;
};
