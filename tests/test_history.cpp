// The download history: schema and in-place upgrade, a corrupt file that
// gives one line and stops nothing, and what the worker does with it: a
// video already on disk is not requested again, one video in two rows makes
// one request, and only a file recorded as this video is ever replaced.
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "fakes/RangeServer.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Collects the (row, end) pair from every row_ended signal the Downloader emits and drops the
// message text; the tests compare ends by row, not by the order rows finished.
struct Recorder : QObject {
    // Filled in the order the signals arrive, which can differ from row order when several rows
    // run at once.
    QList<QPair<int, int>> ends;  // row, end
    explicit Recorder(Downloader *d)
    {
        // The lambda's context is this, so the connection goes away with the Recorder. It is made
        // in the constructor, so a Recorder has to exist before start_download or early ends would
        // be missed.
        connect(d, &Downloader::row_ended, this, [this](int row, int end, const QString &) { ends << qMakePair(row, end); });
    }
    // Returns a sorted copy. Pairs sort by row and then by end, so {(2, Done), (0, Exists)}
    // becomes {(0, Exists), (2, Done)} however the rows finished.
    QList<QPair<int, int>> sorted() const
    {
        QList<QPair<int, int>> s = ends;
        std::sort(s.begin(), s.end());
        return s;
    }
};

// Runs one statement on a file of our own, outside the History class.
QVariant query(const QString &file, const QString &sql)
{
    // Stays a null QVariant when the file does not open, the statement fails or it yields no row;
    // tests use isNull() for a NULL column too.
    QVariant out;
    {
        // Uses a fixed connection name of its own, separate from whatever History opens.
        // removeDatabase below frees the name so the next call can reuse it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // Only the first column of the first row is kept.
            if (q.exec(sql) && q.next())
                out = q.value(0);
        }
        // The inner scope ends here so that db and q are destroyed before removeDatabase; Qt warns
        // when a connection is removed while a handle to it is still alive.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return out;
}

// Counts the captured diagnostic lines that begin with the history-unavailable prefix. Tests
// expect exactly 1 for a run of several rows, so a broken history is reported once per run, not
// once per row.
int historyLines(const diag::Capture &cap)
{
    int n = 0;
    for (const QString &l : cap.lines())
        n += l.startsWith(QStringLiteral("下载记录不可用")) ? 1 : 0;
    return n;
}

} // namespace

// init() gives each test function a fresh temporary directory and fresh widgets. The RangeServer
// lives for the whole class, and only its request log is cleared between tests.
class HistoryTest : public QObject {
    Q_OBJECT
    RangeServer server;
    // Held by unique_ptr so init() can replace it, which deletes the previous test's directory.
    std::unique_ptr<QTemporaryDir> tmp;
    // The widgets are handed to each Downloader as they stand: spin is set to 3, folder holds the
    // save path, and both checkboxes stay unchecked.
    std::unique_ptr<QSpinBox> spin;
    std::unique_ptr<QLineEdit> folder;
    std::unique_ptr<QCheckBox> serial;
    std::unique_ptr<QCheckBox> subfolder;

    QString save() const { return tmp->path() + QStringLiteral("/save"); }
    // The history file sits beside the save folder, not inside it, so filesBelow(save()) lists
    // only downloaded files.
    QString db() const { return tmp->path() + QStringLiteral("/history.sqlite"); }

    // Downloads the rows and returns each row's end, sorted by row.
    QList<QPair<int, int>> endsOf(const SelectionList &list, bool skip)
    {
        // A new Downloader on each call, so every run opens the history file anew; only the file
        // on disk carries state from one run to the next.
        Downloader d(list, spin.get(), folder.get(), net::Headers{}, serial.get(), subfolder.get());
        d.setHistoryFile(db());
        d.setSkipDownloaded(skip);
        d.setSource(QStringLiteral("batch"));
        Recorder r(&d);
        d.start_download();
        // QTRY_ macros fail with a bare return, which cannot compile in a function that returns a
        // list. Inside a lambda, a failed wait returns only from the lambda, and the caller's
        // comparison then shows the mismatch.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(d.isFinished(), 30000); }();
        // Also waits for one end per row, so the list returned holds every row.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(r.ends.size(), list.size(), 5000); }();
        return r.sorted();
    }

    void runRows(const SelectionList &list, bool skip, QList<QPair<int, int>> expected)
    {
        // Sorted the same way as Recorder::sorted(), so callers may list expected ends in any
        // order.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(endsOf(list, skip), expected);
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(save());
        spin = std::make_unique<QSpinBox>();
        spin->setValue(3);
        folder = std::make_unique<QLineEdit>(save());
        serial = std::make_unique<QCheckBox>();
        subfolder = std::make_unique<QCheckBox>();
        // Clears the request log so that requests(path).size() counts only this test's fetches.
        server.clearRequests();
    }

    void videoKeyFromPlayAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        // Three cases: a play address gives its video_id parameter, a percent-encoded id is
        // decoded (v%2Fx gives v/x), and an address with no video_id is its own key.
        QTest::newRow("play address") << "https://www.douyin.com/aweme/v1/play/?video_id=v0200fg1&ratio=1080p&line=0"
                                      << "v0200fg1";
        QTest::newRow("encoded") << "https://h/aweme/v1/play/?video_id=v%2Fx&line=0" << "v/x";
        QTest::newRow("no video id") << "https://h/other.mp4" << "https://h/other.mp4";
    }
    void videoKeyFromPlayAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QCOMPARE(history::videoKey(url), key);
    }

    void recordsAndSchema()
    {
        history::History h(db());
        QVERIFY(h.recordsFor("v1").isEmpty());
        // Fields in order: video id, aweme id (empty here), title, author, path, size, finish
        // time, source.
        history::Record r{"v1", "", "标题", "作者", save() + "/a.mp4", 42, 1700000000, "single"};
        QVERIFY(h.add(r));
        r.path = save() + "/b.mp4";
        r.finishedAt = 1700000100;
        r.awemeId = "7300";
        // The same video id is added a second time; both rows are kept, not merged.
        QVERIFY(h.add(r));
        const QList<history::Record> got = h.recordsFor("v1");
        QCOMPARE(got.size(), 2);
        // recordsFor lists by finish time, newest first: 1700000100 comes before 1700000000.
        QCOMPARE(got.at(0).path, save() + "/b.mp4");  // newest first
        QCOMPARE(got.at(0).awemeId, QStringLiteral("7300"));
        QCOMPARE(got.at(1).title, QStringLiteral("标题"));
        QCOMPARE(got.at(1).size, qint64(42));
        // The schema version lives in SQLite's user_version, which this connection reads apart
        // from History.
        QCOMPARE(query(db(), "PRAGMA user_version").toInt(), history::kSchemaVersion);
        QCOMPARE(query(db(), "PRAGMA journal_mode").toString(), QStringLiteral("wal"));
        // An empty aweme id is stored as NULL, not as an empty string.
        QVERIFY(query(db(), "SELECT aweme_id FROM downloads WHERE path LIKE '%a.mp4'").isNull());
        QVERIFY(h.usable());
    }

    void olderSchemaUpgradedInPlace()
    {
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(db());
            QVERIFY(old.open());
            QSqlQuery q(old);
            // Only four columns and no user_version set (so 0). History has to add the missing
            // columns without losing the row.
            QVERIFY(q.exec("CREATE TABLE downloads (id INTEGER PRIMARY KEY, video_id TEXT, path TEXT, size INTEGER)"));
            QVERIFY(q.exec("INSERT INTO downloads (video_id, path, size) VALUES ('v9', '/x.mp4', 7)"));
            old.close();
        }
        // Removed once the scope has closed, so no handle on "old" remains when History opens the
        // same file.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        history::History h(db());
        const QList<history::Record> got = h.recordsFor("v9");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).path, QStringLiteral("/x.mp4"));
        QCOMPARE(got.at(0).size, qint64(7));
        QCOMPARE(query(db(), "PRAGMA user_version").toInt(), history::kSchemaVersion);
        QVERIFY(h.add({"v9", "", "t", "a", "/y.mp4", 8, 1, "batch"}));
        // The source column added by the upgrade takes values.
        QCOMPARE(query(db(), "SELECT source FROM downloads WHERE path = '/y.mp4'").toString(), QStringLiteral("batch"));
        // The old row is kept alongside the new one: 2 rows.
        QCOMPARE(query(db(), "SELECT count(*) FROM downloads").toInt(), 2);
    }

    // A history of every earlier version gets the followed table in place,
    // its downloads kept; an address is followed once.
    void followedTableFromEveryVersion_data()
    {
        QTest::addColumn<int>("version");
        // Each version is written into the same downloads table below; only user_version differs,
        // so each case checks one upgrade path to the followed table.
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
    }
    void followedTableFromEveryVersion()
    {
        QFETCH(int, version);
        {
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(db());
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec("CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, video_id TEXT NOT NULL DEFAULT '', "
                           "aweme_id TEXT, title TEXT NOT NULL DEFAULT '', author TEXT NOT NULL DEFAULT '', "
                           "path TEXT NOT NULL DEFAULT '', size INTEGER NOT NULL DEFAULT 0, "
                           "finished_at INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL DEFAULT '')"));
            QVERIFY(q.exec("INSERT INTO downloads (video_id, aweme_id, path, size) VALUES ('v7', '7301', '/x.mp4', 7)"));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(version)));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        history::History h(db());
        const std::optional<QList<history::Followed>> none = h.followed();
        // followed() has to give a value, and that value is an empty list, on a freshly upgraded
        // file.
        QVERIFY(none && none->isEmpty());
        QCOMPARE(query(db(), "PRAGMA user_version").toInt(), history::kSchemaVersion);
        QCOMPARE(h.recordsFor("v7").size(), 1);
        // knows matches on either the aweme id or the video id; two empty ids match nothing, even
        // though the row has values in both columns.
        QCOMPARE(h.knows("7301", "other"), std::optional<bool>(true));
        QCOMPARE(h.knows("", "v7"), std::optional<bool>(true));
        QCOMPARE(h.knows("", ""), std::optional<bool>(false));

        QVERIFY(h.follow("https://host/user/A"));
        // Following an address a second time returns false and adds nothing.
        QVERIFY(!h.follow("https://host/user/A"));
        QVERIFY(h.follow("https://host/collection/9"));
        // Arguments are address, name, last update, new count and last result, as the checks below
        // read them back.
        QVERIFY(h.setUpdated("https://host/user/A", "作者", 1700000000, 2, "新作品 2"));
        QVERIFY(h.unfollow("https://host/collection/9"));
        const std::optional<QList<history::Followed>> got = h.followed();
        QVERIFY(got);
        // After collection/9 is unfollowed, only user/A remains.
        QCOMPARE(got->size(), 1);
        QCOMPARE(got->at(0).name, QStringLiteral("作者"));
        QCOMPARE(got->at(0).newCount, 2);
        QCOMPARE(got->at(0).lastResult, QStringLiteral("新作品 2"));
        QCOMPARE(got->at(0).lastUpdate, qint64(1700000000));
    }

    void secondDownloadSkipsWhatIsOnDisk()
    {
        const QByteArray source = RangeServer::body(40000, 1);
        server.serve("/a", RangeServer::Mode::Honour, source);
        const QString url = server.url("/a?video_id=va");
        // The first run fetches the video and records author, source and size in one row.
        runRows({{0, url, "t", "作者"}}, true, {{0, Downloader::Done}});
        QCOMPARE(server.requests("/a").size(), 1);
        QCOMPARE(query(db(), "SELECT count(*) FROM downloads").toInt(), 1);
        QCOMPARE(query(db(), "SELECT author || ' ' || source || ' ' || size FROM downloads").toString(),
                 QStringLiteral("作者 batch 40000"));

        // Again, from a new worker and a new History on the same file: nothing requested.
        runRows({{0, url, "t", "作者"}}, true, {{0, Downloader::Exists}});
        // The second run answers Exists from the history and the file on disk, with no new
        // request.
        QCOMPARE(server.requests("/a").size(), 1);

        // The recorded file changed size: it is no longer known as this
        // video, so it keeps its place and the video takes the next name.
        QVERIFY(writeFile(save() + "/t.mp4", "damaged"));
        // t.mp4 now holds 7 bytes against the recorded 40000, so the record no longer vouches for
        // it; the video is fetched and written beside it.
        runRows({{0, url, "t", "作者"}}, true, {{0, Downloader::Done}});
        QCOMPARE(server.requests("/a").size(), 2);
        QCOMPARE(readAll(save() + "/t.mp4"), QByteArray("damaged"));
        QCOMPARE(readAll(save() + "/t (2).mp4"), source);

        // Gone from disk: fetched again.
        QVERIFY(QFile::remove(save() + "/t.mp4"));
        QVERIFY(QFile::remove(save() + "/t (2).mp4"));
        runRows({{0, url, "t", "作者"}}, true, {{0, Downloader::Done}});
        QCOMPARE(server.requests("/a").size(), 3);
        // With both files gone, the name t.mp4 is free again, and only one file results.
        QCOMPARE(filesBelow(save()), QStringList{"t.mp4"});

        // Skipping off: fetched again, replacing its own recorded file.
        runRows({{0, url, "t", "作者"}}, false, {{0, Downloader::Done}});
        // With skipping off the video is requested again. Because the history records t.mp4 as
        // this video, it is overwritten in place rather than given a new name.
        QCOMPARE(server.requests("/a").size(), 4);
        QCOMPARE(filesBelow(save()), QStringList{"t.mp4"});
        QCOMPARE(readAll(save() + "/t.mp4"), source);
    }

    // W saved as t.mp4, deleted by the user; V saved as t.mp4; W again: the
    // old record of W does not make V's file W's. V is untouched, W takes
    // the next name. (Both bodies have one size, so the size alone cannot tell.)
    void staleRecordNeverReplacesAnotherVideo_data()
    {
        // Both cases must end the same way: the stale record of W never lets W overwrite V.
        QTest::addColumn<bool>("skip");
        QTest::newRow("skipping on") << true;
        QTest::newRow("skipping off") << false;
    }
    void staleRecordNeverReplacesAnotherVideo()
    {
        QFETCH(bool, skip);
        const QByteArray w = RangeServer::body(25000, 5);
        const QByteArray v = RangeServer::body(25000, 6);
        server.serve("/w", RangeServer::Mode::Honour, w);
        server.serve("/v", RangeServer::Mode::Honour, v);
        runRows({{0, server.url("/w?video_id=vw"), "t", "a"}}, skip, {{0, Downloader::Done}});
        QVERIFY(QFile::remove(save() + "/t.mp4"));
        runRows({{0, server.url("/v?video_id=vv"), "t", "a"}}, skip, {{0, Downloader::Done}});
        QCOMPARE(readAll(save() + "/t.mp4"), v);
        runRows({{0, server.url("/w?video_id=vw"), "t", "a"}}, skip, {{0, Downloader::Done}});
        // W is requested a second time, since its recorded file now holds V.
        QCOMPARE(server.requests("/w").size(), 2);
        QCOMPARE(readAll(save() + "/t.mp4"), v);
        QCOMPARE(readAll(save() + "/t (2).mp4"), w);
        history::History h(db());
        // latestAt gives the newest record at a path; value_or keeps a missing record a plain
        // comparison failure instead of a dereference of an empty optional.
        QCOMPARE(h.latestAt(save() + "/t.mp4").value_or(history::Record{}).videoId, QStringLiteral("vv"));
        QCOMPARE(h.latestAt(save() + "/t (2).mp4").value_or(history::Record{}).videoId, QStringLiteral("vw"));
        // existingFile for vw now points at t (2).mp4, not at the stale t.mp4.
        QCOMPARE(h.existingFile(QStringLiteral("vw")).value_or(history::Record{}).path, save() + "/t (2).mp4");
    }

    // A file written at the claimed name while the download runs keeps its
    // place; the download takes the next free name.
    void fileAppearingMidDownloadSurvives()
    {
        const QByteArray source = RangeServer::body(80000, 7);
        server.serve("/mid", RangeServer::Mode::Honour, source);
        // Built here rather than through endsOf because the server has to be held and a file
        // written while the download runs.
        Downloader d(SelectionList{{0, server.url("/mid?video_id=vmid"), "t", "a"}}, spin.get(), folder.get(),
                     net::Headers{}, serial.get(), subfolder.get());
        d.setHistoryFile(db());
        d.setSource(QStringLiteral("single"));
        Recorder r(&d);
        server.hold();
        // Releases the server even when a QTRY wait fails and returns early, so a held transfer
        // does not outlive this test.
        const auto letGo = qScopeGuard([this] { server.release(); });
        d.start_download();
        // Data in t.mp4.part shows the download is under way and has claimed the name t.mp4.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(save() + "/t.mp4.part").size() > 0, 10000);
        QVERIFY(writeFile(save() + "/t.mp4", "written by hand"));
        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(d.isFinished(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(r.ends.size(), 1, 5000);
        QCOMPARE(r.ends.at(0).second, int(Downloader::Done));
        QCOMPARE(readAll(save() + "/t.mp4"), QByteArray("written by hand"));
        QCOMPARE(readAll(save() + "/t (2).mp4"), source);
        QCOMPARE(filesBelow(save()), QStringList({"t (2).mp4", "t.mp4"}));
        history::History h(db());
        QCOMPARE(h.latestAt(save() + "/t (2).mp4").value_or(history::Record{}).videoId, QStringLiteral("vmid"));
        // No record points at the hand-written file.
        QVERIFY(!h.latestAt(save() + "/t.mp4"));
    }

    void oneVideoInTwoRowsMakesOneRequest()
    {
        const QByteArray source = RangeServer::body(30000, 2);
        server.serve("/b", RangeServer::Mode::Honour, source);
        const QString url = server.url("/b?video_id=vb");
        // Whichever row's turn comes first fetches the video; the others find it.
        const QList<QPair<int, int>> ends =
            endsOf({{0, url, "t", "a"}, {1, url, "t", "a"}, {2, url + "&line=1", "t", "a"}}, true);
        // endsOf's waits sit inside lambdas and cannot stop this function, so a failed wait is
        // caught here.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(ends.size(), 3);
        // All three rows share video_id vb; row 2 differs only in line=1, which the key ignores.
        int done = 0, exists = 0;
        for (const auto &e : ends) {
            done += e.second == Downloader::Done;
            exists += e.second == Downloader::Exists;
        }
        QCOMPARE(done, 1);
        QCOMPARE(exists, 2);
        QCOMPARE(server.requests("/b").size(), 1);
        QCOMPARE(filesBelow(save()), QStringList{"t.mp4"});
        QCOMPARE(readAll(save() + "/t.mp4"), source);
    }

    void corruptHistoryStopsNothing()
    {
        // 8 KB of random bytes. The first 16 are then overwritten with fixed text, so the file
        // cannot begin with SQLite's 16-byte header.
        QByteArray noise(8192, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        noise.replace(0, 16, "not a database!!");
        QVERIFY(writeFile(db(), noise));
        const QByteArray source = RangeServer::body(20000, 3);
        server.serve("/c", RangeServer::Mode::Honour, source);
        diag::Capture cap;
        runRows({{0, server.url("/c?video_id=vc"), "t", "a"}, {1, server.url("/c?video_id=vd"), "u", "a"}}, true,
                {{0, Downloader::Done}, {1, Downloader::Done}});
        // Two rows, one line: the failure is reported once per run.
        QCOMPARE(historyLines(cap), 1);
        QCOMPARE(readAll(save() + "/t.mp4"), source);
        QCOMPARE(readAll(save() + "/u.mp4"), source);
        // The history neither repairs nor replaces an unreadable file.
        QCOMPARE(readAll(db()), noise);  // left as it was
    }

    void lockedHistoryStopsNothing()
    {
        // The file and its schema exist before the other connection takes its lock.
        history::History h(db());
        QVERIFY(h.add({"v0", "", "t", "a", "/z.mp4", 1, 1, "single"}));
        // Another connection holds the write lock for the whole download.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(db());
        QVERIFY(holder.open());
        {
            QSqlQuery q(holder);
            // This transaction holds the lock until the ROLLBACK below, so History's reads and
            // writes during the download meet a locked file.
            QVERIFY(q.exec("BEGIN EXCLUSIVE"));
        }
        const QByteArray source = RangeServer::body(10000, 4);
        server.serve("/d", RangeServer::Mode::Honour, source);
        diag::Capture cap;
        // Skipping is on, so the worker must consult the history; it still reaches Done.
        runRows({{0, server.url("/d?video_id=ve"), "t", "a"}}, true, {{0, Downloader::Done}});
        QCOMPARE(historyLines(cap), 1);
        QCOMPARE(readAll(save() + "/t.mp4"), source);
        {
            QSqlQuery q(holder);
            QVERIFY(q.exec("ROLLBACK"));
        }
        holder.close();
        // Drops the last handle so that removeDatabase finds the connection unused.
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
};

// Creates the application object and runs every private slot, calling init() before each test
// function.
QTEST_MAIN(HistoryTest)
#include "test_history.moc"
