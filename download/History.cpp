/*
 * Keeps the download history in SQLite and runs every query on one worker thread. Each public call
 * goes through withDatabase. Under m_lock it creates the Connection thread on first use, hands
 * that thread a job and waits for it to end. On that thread the connection is opened on demand,
 * the schema is checked once per History by ensureSchema, and then the work runs. Any exception
 * from a job, usually a DbError from a failed statement, is caught there and passed to fail. From
 * then on every call returns false, empty or nullopt without touching the file. Paths are stored
 * in canonicalPath form so that lookups by path match what add wrote.
 */
#include "download/History.h"

#include "base/diag.h"
#include "download/FilePlacement.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <condition_variable>
#include <thread>
#include <stdexcept>

namespace history {

namespace {

// Counts Connection threads started in this process, so each one registers its own Qt connection
// name. A repeated name would make addDatabase replace a connection that another thread still
// uses.
std::atomic<int> g_connections{0};

// Thrown by the helpers below and inside jobs. withDatabase catches it on the connection thread,
// and its text becomes the message that fail writes.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text for a NOT NULL column: a null QString would be bound as NULL.
QString notNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Runs one statement on q and throws on failure. The message starts with at most 40 characters of
// the SQL, so the failing statement can be told apart.
void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw DbError((sql.left(40) + QStringLiteral(": ") + q.lastError().text()).toStdString());
}

// The columns of the current schema, in order, with their declarations.
const QList<QPair<QString, QString>> &columns()
{
    // One static list drives both the CREATE TABLE and the ALTER TABLE additions. Every column has
    // a DEFAULT, so adding a column to an existing table fills the old rows; for example,
    // published_at becomes 0 on rows from version 3.
    static const QList<QPair<QString, QString>> cols{
        {QStringLiteral("video_id"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("aweme_id"), QStringLiteral("TEXT")},
        {QStringLiteral("title"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("author"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("path"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("size"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("finished_at"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("source"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("published_at"), QStringLiteral("INTEGER NOT NULL DEFAULT 0")},
    };
    return cols;
}

// Rows of a history before version 2 may hold paths relative to where the
// program was started; they are taken as relative to the working folder.
void absolutePaths(QSqlQuery &q, QSqlDatabase &db, const QString &base)
{
    // Relative rows are collected first and updated afterwards, so the SELECT has finished before
    // any row changes. For example, videos/a.mp4 with base /home/u/work becomes
    // /home/u/work/videos/a.mp4 after canonicalPath.
    QList<QPair<qint64, QString>> relative;
    exec(q, QStringLiteral("SELECT id, path FROM downloads"));
    while (q.next()) {
        const QString path = q.value(1).toString();
        // Empty paths count as relative, so they are skipped here; joined to base they would turn
        // into the base folder itself.
        if (!path.isEmpty() && QFileInfo(path).isRelative())
            relative.append({q.value(0).toLongLong(), path});
    }
    QSqlQuery update(db);
    if (!update.prepare(QStringLiteral("UPDATE downloads SET path = ? WHERE id = ?")))
        throw DbError(update.lastError().text().toStdString());
    for (const auto &row : relative) {
        update.addBindValue(canonicalPath(base + QLatin1Char('/') + row.second));
        update.addBindValue(row.first);
        if (!update.exec())
            throw DbError(update.lastError().text().toStdString());
    }
}

// Creates the schema, or brings an older one up to date in place: missing
// columns are added, relative paths made absolute, the rows kept.
void ensureSchema(QSqlDatabase &db, const QString &base)
{
    QSqlQuery q(db);
    // WAL is a lasting setting of the file. It lets readers, such as the history view, read while
    // this connection writes. It is set before the version check, so even an up-to-date file gets
    // it.
    exec(q, QStringLiteral("PRAGMA journal_mode=WAL"));
    const auto readVersion = [&q] {
        exec(q, QStringLiteral("PRAGMA user_version"));
        // A query that yields no row counts as version 0. finish() releases the statement before q
        // runs the next one.
        const int v = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        return v;
    };
    // An up-to-date history takes no write lock here.
    if (readVersion() >= kSchemaVersion)
        return;
    // Another program (a window, a cron run) may be upgrading the same file
    // at this moment: the write lock is taken first and the version read
    // again under it, so that the upgrade is made once, from the version the
    // file really has.
    exec(q, QStringLiteral("BEGIN IMMEDIATE"));
    // From here the transaction is open, so any throw must roll it back before it reaches
    // withDatabase.
    try {
        const int version = readVersion();
        // Another program finished the upgrade between the first read and the lock, so the lock is
        // simply let go.
        if (version >= kSchemaVersion) {
            exec(q, QStringLiteral("COMMIT"));
            return;
        }
        QStringList decl;
        for (const auto &c : columns())
            decl << c.first + QLatin1Char(' ') + c.second;
        // On a new file this creates the whole table in one step. On an older file it does
        // nothing, and the missing columns are added below.
        exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, ")
                    + decl.join(QStringLiteral(", ")) + QLatin1Char(')'));
        // table_info gives one row per column, with the column name at index 1.
        exec(q, QStringLiteral("PRAGMA table_info(downloads)"));
        QSet<QString> present;
        while (q.next())
            present.insert(q.value(1).toString());
        // A version 3 file, for example, lacks published_at and gets it here with its default of
        // 0.
        for (const auto &c : columns())
            if (!present.contains(c.first))
                exec(q, QStringLiteral("ALTER TABLE downloads ADD COLUMN ") + c.first + QLatin1Char(' ') + c.second);
        exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS downloads_video ON downloads(video_id)"));
        // Only files coming from version 0 or 1 need their paths made absolute; rows written by
        // version 2 or later are absolute already.
        if (version < 2)
            absolutePaths(q, db, base);
        // Serves the aweme_id lookups of recordsForPost and knows.
        exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS downloads_aweme ON downloads(aweme_id)"));
        // Followed authors and collections (schema version 3).
        exec(q, QStringLiteral("CREATE TABLE IF NOT EXISTS followed (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "address TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '', "
                               "last_update INTEGER NOT NULL DEFAULT 0, new_count INTEGER NOT NULL DEFAULT -1, "
                               "last_result TEXT NOT NULL DEFAULT '')"));
        // The version is written last, inside the same transaction. A failure at any earlier step
        // leaves the old version in place, and the whole upgrade runs again on the next open.
        exec(q, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        exec(q, QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback's own outcome is ignored, so the exception rethrown is the first failure.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

// Only the folder is resolved, because the file itself may not exist yet and canonicalFilePath
// returns empty for a missing path. For example, /home/u/dl/./a.mp4, where dl links to /mnt/x,
// gives /mnt/x/a.mp4. When the folder is missing, the cleaned absolute path is used instead. Empty
// stays empty.
QString canonicalPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir::cleanPath(folder + QLatin1Char('/') + info.fileName());
}

// For example, an address ending in play?video_id=abc&ratio=720p gives abc. An address with no
// video_id value, or an empty one, is returned whole, so it still serves as the key.
QString videoKey(const QString &url)
{
    const QUrl u(url);
    const QString id = QUrlQuery(u).queryItemValue(QStringLiteral("video_id"), QUrl::FullyDecoded);
    return id.isEmpty() ? url : id;
}

// The thread that owns the connection: it opens nothing by itself; each job
// gets the connection (open or not) and runs to its end before the next.
class History::Connection {
public:
    // The thread starts as the object is built. It only registers the driver connection; opening
    // the file is left to the first job.
    Connection() : m_thread([this] { loop(); }) {}
    ~Connection()
    {
        {
            // m_quit is set under the lock, so the loop cannot miss it between its check and its
            // wait. The join also waits for a job under way, because the loop looks at m_quit only
            // between jobs.
            std::lock_guard<std::mutex> locker(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();  // the connection is closed there
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs job on the connection's thread and waits for its end.
    void run(const std::function<void(QSqlDatabase &)> &job)
    {
        // Only one caller at a time gets here, because History::m_lock is held around run. m_job
        // points at the caller's function, which stays alive because run blocks until m_done. Both
        // sides wait on one condition variable, hence notify_all.
        std::unique_lock<std::mutex> locker(m_lock);
        m_job = &job;
        m_done = false;
        m_wake.notify_all();
        m_wake.wait(locker, [this] { return m_done; });
        // Cleared while the lock is still held, because the pointer would dangle once run returns.
        m_job = nullptr;
    }

private:
    void loop()
    {
        // Pre-increment numbers the names from 1 upward.
        const QString name = QStringLiteral("reelwick-history-%1").arg(++g_connections);
        {
            // The handle lives in an inner scope, so it is destroyed before removeDatabase runs;
            // removeDatabase expects no handle to the connection to remain.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            for (;;) {
                std::unique_lock<std::mutex> locker(m_lock);
                // Wakes for a job not yet done, or for quit. A pending job runs even when quit is
                // also set, so no caller is left waiting.
                m_wake.wait(locker, [this] { return m_quit || (m_job && !m_done); });
                if (m_job && !m_done) {
                    const std::function<void(QSqlDatabase &)> *job = m_job;
                    // The lock is released while the job runs, so the waiting caller and the
                    // destructor can take it. A job may wait up to the two-second busy time-out.
                    locker.unlock();
                    (*job)(db);
                    locker.lock();
                    m_done = true;
                    m_wake.notify_all();
                    continue;
                }
                break;  // asked to quit with no job waiting
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    const std::function<void(QSqlDatabase &)> *m_job = nullptr;
    bool m_done = false;
    bool m_quit = false;
    std::thread m_thread;  // last: starts once the members above exist
};

History::History(QString file) : m_file(std::move(file)) {}

History::~History() { close(); }

void History::close()
{
    std::lock_guard<std::mutex> locker(m_lock);
    // The reset takes place under m_lock, so it waits for any call in flight before joining the
    // thread. m_ready stays true, so a reopened connection does not check the schema again.
    m_connection.reset();
}

void History::fail(const QString &what)
{
    // exchange lets only the first failure write its line, even when two threads fail at once. The
    // flag is never cleared.
    if (!m_broken.exchange(true))
        diag::out(QStringLiteral("下载记录不可用，本次下载不使用记录:"), m_file, what);
}

bool History::withDatabase(const std::function<void(QSqlDatabase &)> &work)
{
    // Checked before the lock, so calls on a broken or file-less history return at once. Checked
    // again under the lock, because another call may have failed while this one waited.
    if (m_broken.load() || m_file.isEmpty())
        return false;
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_broken.load())
        return false;
    // The thread is made on the first call and again after each close().
    if (!m_connection)
        m_connection = std::make_unique<Connection>();
    bool ok = false;
    QString problem;
    m_connection->run([&](QSqlDatabase &db) {
        try {
            // isValid is false when addDatabase could not load the QSQLITE driver.
            if (!db.isValid())
                throw DbError("the SQLite driver is missing");
            // The file is opened once per connection thread. With the busy time-out, a locked file
            // makes a statement wait up to 2000 ms before it fails, and that failure then breaks
            // the history.
            if (!db.isOpen()) {
                db.setDatabaseName(m_file);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
                if (!db.open())
                    throw DbError(db.lastError().text().toStdString());
                // With the WAL journal a commit needs no sync of its own: the
                // database cannot be corrupted by a crash, and a record lost
                // to a power cut only means the file is fetched again.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            }
            // m_ready is read and written only on the connection thread, while the caller holds
            // m_lock.
            if (!m_ready) {
                // The working folder: the one whose config_setting holds the file.
                QDir base = QFileInfo(m_file).absoluteDir();
                // For /w/config_setting/history.sqlite the base is /w: absoluteDir gives
                // /w/config_setting, and cdUp moves to /w.
                base.cdUp();
                ensureSchema(db, base.absolutePath());
                m_ready = true;
            }
            // ok becomes true only when work returns without throwing. Otherwise the exception
            // text lands in problem, which the caller reads after run returns.
            work(db);
            ok = true;
        } catch (const std::exception &e) {
            problem = QString::fromUtf8(e.what());
        } catch (...) {
            problem = QStringLiteral("unknown failure");
        }
    });
    // fail runs on the calling thread after the job, while m_lock is still held.
    if (!ok)
        fail(problem);
    return ok;
}

// A limit of -1 becomes LIMIT -1, which SQLite reads as no limit.
QList<Record> History::recordsFor(const QString &videoId) { return select(QStringLiteral("video_id"), videoId, -1); }

QList<Record> History::recordsForPost(const QString &awemeId)
{
    // An empty aweme id means the post is not known, so no query is made.
    if (awemeId.isEmpty())
        return {};
    return select(QStringLiteral("aweme_id"), awemeId, -1);
}

std::optional<Record> History::existingFile(const QString &awemeId, const QString &videoId)
{
    // The post's video stands for the post here, whatever its video id is
    // now; the other files of a post are recorded under keys with a "#".
    for (const Record &r : recordsForPost(awemeId)) {
        if (r.videoId.contains(QLatin1Char('#')))
            continue;
        const QFileInfo info(r.path);
        // A record counts only if its path is still a regular file, and the newest record at that
        // path names this record's video with the file's current size. A file overwritten since by
        // another video is passed over.
        if (info.isFile() && placement::mayReplace(latestAt(r.path), r.videoId, info.size()))
            return r;
    }
    // When no record of the post qualifies, the video id alone decides.
    return existingFile(videoId);
}

std::optional<Record> History::latestAt(const QString &path)
{
    // The path is made canonical, as add stored it, so /a/./b.mp4 finds a row stored as /a/b.mp4.
    const QList<Record> got = select(QStringLiteral("path"), canonicalPath(path), 1);
    if (got.isEmpty())
        return std::nullopt;
    return got.first();
}

QList<Record> History::select(const QString &column, const QString &value, int limit)
{
    QList<Record> out;
    withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Newest first: the later insert wins a tie of the same second.
        q.prepare(QStringLiteral("SELECT video_id, aweme_id, title, author, path, size, finished_at, source, "
                                 "published_at FROM downloads WHERE %1 = ? ORDER BY id DESC LIMIT %2")
                      .arg(column)
                      .arg(limit));
        q.addBindValue(value);
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());
        // Values are read by position in the SELECT list.
        while (q.next()) {
            Record r;
            r.videoId = q.value(0).toString();
            r.awemeId = q.value(1).toString();
            r.title = q.value(2).toString();
            r.author = q.value(3).toString();
            r.path = q.value(4).toString();
            r.size = q.value(5).toLongLong();
            r.finishedAt = q.value(6).toLongLong();
            r.source = q.value(7).toString();
            r.publishedAt = q.value(8).toLongLong();
            out.append(r);
        }
    });
    return out;
}

bool History::add(const Record &r)
{
    return withDatabase([&](QSqlDatabase &db) {
        // The insert runs in an explicit transaction. A failed insert or commit rolls back and
        // throws, so withDatabase returns false and the history becomes unusable.
        if (!db.transaction())
            throw DbError(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO downloads (video_id, aweme_id, title, author, path, size, finished_at, "
                                 "source, published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(notNull(r.videoId));
        // An empty aweme id is stored as NULL rather than as '', so lookups by aweme_id never
        // match it.
        q.addBindValue(r.awemeId.isEmpty() ? QVariant(QVariant::String) : QVariant(r.awemeId));
        q.addBindValue(notNull(r.title));
        q.addBindValue(notNull(r.author));
        // notNull comes first, so a null path becomes '', which canonicalPath leaves empty.
        q.addBindValue(canonicalPath(notNull(r.path)));
        q.addBindValue(r.size);
        q.addBindValue(r.finishedAt);
        q.addBindValue(notNull(r.source));
        q.addBindValue(r.publishedAt);
        if (!q.exec()) {
            const QString text = q.lastError().text();
            db.rollback();
            throw DbError(text.toStdString());
        }
        if (!db.commit()) {
            const QString text = db.lastError().text();
            db.rollback();
            throw DbError(text.toStdString());
        }
    });
}

std::optional<Record> History::existingFile(const QString &videoId)
{
    // Records are tried newest first, and the first whose file still qualifies is returned.
    for (const Record &r : recordsFor(videoId)) {
        const QFileInfo info(r.path);
        if (info.isFile() && placement::mayReplace(latestAt(r.path), videoId, info.size()))
            return r;
    }
    return std::nullopt;
}

std::optional<bool> History::knows(const QString &awemeId, const QString &videoId)
{
    bool found = false;
    const bool ok = withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Each side applies only when its id is non-empty, so empty ids never match empty columns;
        // with both ids empty the answer is false. Each id is bound twice because positional
        // placeholders are filled in order.
        q.prepare(QStringLiteral("SELECT 1 FROM downloads WHERE (? <> '' AND aweme_id = ?) OR (? <> '' AND video_id = ?) "
                                 "LIMIT 1"));
        q.addBindValue(notNull(awemeId));
        q.addBindValue(notNull(awemeId));
        q.addBindValue(notNull(videoId));
        q.addBindValue(notNull(videoId));
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());
        found = q.next();
    });
    // nullopt rather than false when the history could not be asked, so a caller can tell unknown
    // apart from new.
    if (!ok)
        return std::nullopt;
    return found;
}

bool History::writable()
{
    return withDatabase([](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Nothing is written between the two statements, so the check leaves the file as it was.
        exec(q, QStringLiteral("BEGIN IMMEDIATE"));
        exec(q, QStringLiteral("ROLLBACK"));
    });
}

std::optional<QList<Followed>> History::followed()
{
    QList<Followed> out;
    const bool ok = withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT address, name, last_update, new_count, last_result FROM followed ORDER BY id")))
            throw DbError(q.lastError().text().toStdString());
        while (q.next()) {
            Followed f;
            f.address = q.value(0).toString();
            f.name = q.value(1).toString();
            f.lastUpdate = q.value(2).toLongLong();
            f.newCount = q.value(3).toInt();
            f.lastResult = q.value(4).toString();
            out.append(f);
        }
    });
    if (!ok)
        return std::nullopt;
    return out;
}

bool History::follow(const QString &address, const QString &name)
{
    bool added = false;
    const bool ok = withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // The address column is UNIQUE, so INSERT OR IGNORE leaves an existing address untouched
        // and numRowsAffected reads 0. That is how a duplicate is told apart from a new row.
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO followed (address, name) VALUES (?, ?)"));
        q.addBindValue(notNull(address));
        q.addBindValue(notNull(name));
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());
        added = q.numRowsAffected() > 0;
    });
    // False both for a duplicate and for a failure; after a failure usable() also turns false.
    return ok && added;
}

bool History::unfollow(const QString &address)
{
    return withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM followed WHERE address = ?"));
        q.addBindValue(address);
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());
    });
}

bool History::setUpdated(const QString &address, const QString &name, qint64 at, int newCount, const QString &result)
{
    return withDatabase([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // An empty name keeps the stored one, so an update that learned no name does not erase it.
        // An address that is not in the table updates nothing, and the call still returns true.
        q.prepare(QStringLiteral("UPDATE followed SET name = CASE WHEN ? <> '' THEN ? ELSE name END, last_update = ?, "
                                 "new_count = ?, last_result = ? WHERE address = ?"));
        q.addBindValue(notNull(name));
        q.addBindValue(notNull(name));
        q.addBindValue(at);
        q.addBindValue(newCount);
        q.addBindValue(notNull(result));
        q.addBindValue(notNull(address));
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());
    });
}

} // namespace history
