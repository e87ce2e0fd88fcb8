#pragma once
// The record of finished downloads: config_setting/history.sqlite, table
// `downloads`, one row per file that took its final name. A history that
// cannot be opened, is locked or is corrupt never stops a download: its first
// failure writes one line to standard output and the history is left alone
// from then on.
//
// Any thread may call. A History keeps one connection, opened at its first
// call on a thread of its own (Qt's SQL module wants a connection used on the
// thread that made it), and carries its calls out there one at a time: no
// call pays for opening the file, and no call but the last pays for the
// checkpoint a closing connection makes.
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QSqlDatabase;

namespace history {

// Version of the schema this program writes (PRAGMA user_version).
// 2: every path is absolute (rows of version 1 and before may hold a path
// relative to the folder the program was started from).
// 3: the table of followed authors and collections.
// 4: the post's publish time beside each record.
constexpr int kSchemaVersion = 4;

struct Record {
    QString videoId;
    QString awemeId;     // empty when not known
    QString title;
    QString author;
    QString path;        // the final path, absolute (see canonicalPath)
    qint64 size = 0;     // bytes
    qint64 finishedAt = 0;  // epoch seconds
    QString source;      // "single" or "batch"
    qint64 publishedAt = 0; // the post's publish time, epoch seconds; 0 when not known
};

// One followed author or collection (table `followed`).
struct Followed {
    QString address;       // as the user added it
    QString name;          // the author's or collection's name once known
    qint64 lastUpdate = 0; // epoch seconds of the last update, 0: never
    int newCount = -1;     // posts found new at the last update, -1: never updated
    QString lastResult;    // "新作品 N" or the cause of the last update
};

// The video a play address is for: its video_id query value; the address
// itself when it has none.
QString videoKey(const QString &url);

// A path in the form the history keeps: absolute, its folder's symbolic links
// resolved when the folder exists, "." and ".." taken out.
QString canonicalPath(const QString &path);

class History {
public:
    // The history file; a relative path of an older history is resolved
    // against the folder that holds the file's folder (the working folder
    // whose config_setting holds it).
    explicit History(QString file);
    // Closes the connection (waits for a call under way).
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    QString file() const { return m_file; }
    // False once the history has failed (then every call does nothing).
    bool usable() const { return !m_broken.load(); }

    // The records of a video, newest first (none when the history is unusable).
    QList<Record> recordsFor(const QString &videoId);
    // Adds one record in its own transaction, its path made canonical; false
    // when it was not stored.
    bool add(const Record &record);

    // The newest record for a path, whatever its video.
    std::optional<Record> latestAt(const QString &path);

    // The records of a post (by its aweme id), newest first.
    QList<Record> recordsForPost(const QString &awemeId);

    // A record of this video whose file is still there and still counts as
    // this video's (placement::mayReplace: the newest record for the path is
    // this video, and the file has the recorded size).
    std::optional<Record> existingFile(const QString &videoId);
    // The same for a post: its aweme id is looked up first (the title, and
    // with it the file name, may have changed since, and the video its id),
    // then the video. Records of a post's other files (images, keys with a
    // "#") do not count.
    std::optional<Record> existingFile(const QString &awemeId, const QString &videoId);

    // Whether a post was downloaded before: by its aweme id, else by its
    // video id (nothing when the history is unusable).
    std::optional<bool> knows(const QString &awemeId, const QString &videoId);

    // Whether a record could be written now: the write lock is taken (within
    // the busy time-out) and given back at once. False when another program
    // holds it or the file cannot be written; the history is then unusable.
    bool writable();

    // Followed authors and collections, in the order they were added
    // (nothing when the history is unusable).
    std::optional<QList<Followed>> followed();
    // Adds an address once; false when it is there already or not stored.
    bool follow(const QString &address, const QString &name = QString());
    bool unfollow(const QString &address);
    // Records the end of one update of a followed entry.
    bool setUpdated(const QString &address, const QString &name, qint64 at, int newCount, const QString &result);

    // Ends the connection and its thread now (the database is checkpointed
    // on the calling thread's time, not the destructor's); a later call opens
    // it again.
    void close();

private:
    class Connection;  // the thread that owns the connection
    // Runs work on the connection's thread and waits for it; false when the
    // history is unusable or the work failed (then it has become unusable).
    bool withDatabase(const std::function<void(QSqlDatabase &)> &work);
    void fail(const QString &what);
    // The records whose column holds value, newest first; limit < 0: all.
    QList<Record> select(const QString &column, const QString &value, int limit);

    const QString m_file;
    std::mutex m_lock;             // one call at a time; guards m_connection
    std::unique_ptr<Connection> m_connection;
    bool m_ready = false;          // the schema has been checked on this file
    std::atomic<bool> m_broken{false};
};

} // namespace history
