// The window's side of remembering, skipping, resuming, retrying and
// stopping: the settings box, "停止下载" then "重试失败项" continuing the
// stopped rows, "已存在" for what is on disk (also after a restart), the
// retry status and "打开保存文件夹".
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "fakes/RangeServer.h"
#include "support/TableCells.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// QFileInfo gives 0 for a path that does not exist, so the waits below read "size > 0" as "this
// part file has been created and has bytes in it".
qint64 sizeOf(const QString &path) { return QFileInfo(path).size(); }

// Runs SQL on a history file with the sqlite3 program; its output, trimmed.
QByteArray sql(const QString &file, const QString &statement)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {file, statement});
    // If sqlite3 cannot be started or runs past 10 seconds, this marker text is returned instead
    // of output, so the QCOMPARE that uses it fails and shows a readable value.
    if (!sqlite.waitForFinished(10000))
        return "<sqlite3 did not finish>";
    // Trimming drops the newline sqlite3 prints after its output. Rows of a longer result keep the
    // newlines between them, as the two-path comparison near the end of this file expects.
    return sqlite.readAllStandardOutput().trimmed();
}

// The working folder for one test, put back afterwards.
struct CurrentFolder {
    // Default member initializers run before the constructor body, so this records the folder as
    // it was before the change.
    const QString before = QDir::currentPath();
    explicit CurrentFolder(const QString &path) { QDir::setCurrent(path); }
    // Restores the folder on scope exit, so a QCOMPARE that returns early still leaves later tests
    // in the original working folder.
    ~CurrentFolder() { QDir::setCurrent(before); }
};

} // namespace

// init() gives each test a fresh TestAppDir and window. The RangeServer lives as long as the test
// object, so its hold state and recorded requests are reset in init() and cleanup() rather than by
// building it again.
class ResumeUiTest : public QObject {
    Q_OBJECT
    RangeServer server;
    // Declared before w, so when the test object is destroyed the window goes first and its folder
    // outlives it.
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    QString saveFolder() const { return dir->path() + QStringLiteral("/save_video"); }
    // For id "s0" this is the server's URL for "/s0" followed by "?video_id=s0". Each id gets its
    // own served path, so requests are counted per video.
    QString video(const QString &id) const { return server.url("/" + id) + QStringLiteral("?video_id=") + id; }

    void openWindow()
    {
        // The new window is built before the assignment destroys the old one. The tests use this
        // as a restart on the same folder. The window is not touched until m_versionCheck has
        // become null.
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(w->m_versionCheck.isNull(), 20000);
    }
    void addSingle(const QString &title, const QString &address)
    {
        // Single-page rows have five cells, so the status these tests read is in column 4.
        w->add_row({".", title, address, "作者", "未下载"}, w->tableWidget);
    }
    void addBatch(const QString &title, const QString &address)
    {
        // Batch-page rows have an extra date cell before the status, which moves the status to
        // column 5.
        w->add_row({".", title, address, "作者", "2024-01-31 16:00:00", "未下载"}, w->tableWidget_3);
    }

private slots:
    void init()
    {
        // Retry pauses are scaled down to a hundredth so failed tries do not slow the tests.
        // cleanup() puts the scale back to 1.0.
        Downloader::setDefaultRetryTimeScale(0.01);
        // Clears any hold and any recorded requests left by an earlier test, so counts such as
        // requests("/e0").size() start from zero.
        server.release();
        server.clearRequests();
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", "127.0.0.1:1"}, {"maker/server_host", "127.0.0.1:1"}});
        openWindow();
    }
    void cleanup()
    {
        // The server is released before the window goes, so no transfer is still waiting on a held
        // reply while the window is torn down.
        server.release();
        w.reset();
        Downloader::setDefaultRetryTimeScale(1.0);
    }

    void skipBoxStoredLikeTheOthers()
    {
        // No settings file: ticked, and nothing written at start.
        QVERIFY(w->skip_downloaded_checkBox->isChecked());
        QCOMPARE(w->skip_downloaded_checkBox->text(), QStringLiteral("跳过已下载的视频"));
        // A fresh profile has no settings file, and the default tick alone does not write one.
        QVERIFY(!QFile::exists(dir->settingsFile()));
        // In the 保存 group (that nothing overlaps is the settings page test's).
        QCOMPARE(w->skip_downloaded_checkBox->parentWidget(), w->groupBox);

        // Capture collects diagnostic output while it lives. The change must log its new value in
        // the form it is stored, "False".
        diag::Capture cap;
        w->skip_downloaded_checkBox->setChecked(false);
        QVERIFY(cap.contains(QStringLiteral("跳过已下载状态已更新 False")));
        // sync() writes the file now, so the separate QSettings opened below reads the new value
        // and not a stale one.
        w->settings->sync();
        QCOMPARE(QSettings(dir->settingsFile(), QSettings::IniFormat).value("SERVER/SkipDownloaded").toString(),
                 QStringLiteral("False"));
        // A new window on the same folder reads the stored False back, so the choice survives a
        // restart.
        openWindow();
        QVERIFY(!w->skip_downloaded_checkBox->isChecked());
        w->skip_downloaded_checkBox->setChecked(true);
        w->settings->sync();
        QCOMPARE(QSettings(dir->settingsFile(), QSettings::IniFormat).value("SERVER/SkipDownloaded").toString(),
                 QStringLiteral("True"));
    }

    void stopThenRetryFailedContinues()
    {
        const QStringList ids{"s0", "s1", "s2"};
        for (int i = 0; i < ids.size(); ++i)
            server.serve("/" + ids[i], RangeServer::Mode::Honour, RangeServer::body(400000, 10 + i));
        server.hold();  // half of each body, then the line goes quiet
        // Two downloaders for three rows: s0 and s1 start, while s2 waits its turn. That is why s2
        // has no request when the stop comes.
        w->spinBox_th->setValue(2);
        for (const QString &id : ids)
            addSingle(id, video(id));
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->Download_button->click();
        // The stop must come mid-transfer, so the test waits until both running rows have bytes in
        // their part files.
        QTRY_VERIFY_WITH_TIMEOUT(sizeOf(saveFolder() + "/s0.mp4.part") > 0 && sizeOf(saveFolder() + "/s1.mp4.part") > 0,
                                 10000);
        w->stop_download_batch();  // the other page's download: nothing happens here
        w->stop_download();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("已停止"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 1, 4), QStringLiteral("已停止"), 10000);
        // Stopped rows are counted apart, the row never started with them.
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 0，已停止 3）"), 10000);
        QCOMPARE(cell(w->tableWidget, 2, 4), QStringLiteral("已停止"));
        QCOMPARE(finalFilesBelow(saveFolder()), QStringList());
        // These kept sizes become the resume offsets. The retry must ask only for the rest of each
        // file, starting at exactly these bytes.
        const qint64 kept0 = sizeOf(saveFolder() + "/s0.mp4.part");
        const qint64 kept1 = sizeOf(saveFolder() + "/s1.mp4.part");
        QVERIFY(kept0 > 0 && kept1 > 0);
        QCOMPARE(server.requests("/s2").size(), 0);

        // Released before the retry, so the continued transfers get their full remainder and can
        // finish.
        server.release();
        w->retry_failed();
        // retry_failed ticks all three stopped rows again, including s2, which never started.
        QCOMPARE(ticks(w->tableWidget), (QList<bool>{true, true, true}));
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("下载完成"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 1, 4), QStringLiteral("下载完成"), 10000);
        // If 200000 bytes were kept, for example, the last request's Range header must be
        // "bytes=200000-".
        QCOMPARE(server.requests("/s0").last().range, "bytes=" + QByteArray::number(kept0) + "-");
        QCOMPARE(server.requests("/s1").last().range, "bytes=" + QByteArray::number(kept1) + "-");
        QCOMPARE(readAll(saveFolder() + "/s0.mp4"), RangeServer::body(400000, 10));
        QCOMPARE(readAll(saveFolder() + "/s1.mp4"), RangeServer::body(400000, 11));
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 2, 4), QStringLiteral("下载完成"), 10000);
        // filesBelow lists every file, so this also shows that no .part files are left behind.
        QCOMPARE(filesBelow(saveFolder()), (QStringList{"s0.mp4", "s1.mp4", "s2.mp4"}));
    }

    void secondDownloadShowsExistsAfterRestart()
    {
        server.serve("/e0", RangeServer::Mode::Honour, RangeServer::body(50000, 20));
        addBatch("e0", video("e0"));
        box(w->tableWidget_3, 0)->setChecked(true);
        w->Download_button_3->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget_3, 0, 5), QStringLiteral("下载完成"), 10000);
        // The same row run a second time reads "已存在". The request count stays at 1, so the file
        // was not fetched again.
        w->Download_button_3->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget_3, 0, 5), QStringLiteral("已存在"), 10000);
        QCOMPARE(server.requests("/e0").size(), 1);

        // The new window shares the folder, and with it the history the batch page wrote. The
        // single page must find that entry.
        openWindow();  // a restart
        addSingle("e0", video("e0"));
        box(w->tableWidget, 0)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("已存在"), 10000);
        QCOMPARE(server.requests("/e0").size(), 1);
        // A file that already exists counts as a success in the summary line.
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 0）"), 10000);

        QProcess sqlite;
        sqlite.start("sqlite3", {dir->path() + "/config_setting/history.sqlite",
                                 "select count(*), source from downloads"});
        QVERIFY(sqlite.waitForFinished(10000));
        // sqlite3 separates columns with "|" by default. There is one row, from the batch
        // download; the later runs added none.
        QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("1|batch"));
    }

    void retryStatusThenStopInThePause()
    {
        // Scaling the pause up by 1000 makes the wait after the first failure outlast the test, so
        // only the stop can end it.
        Downloader::setDefaultRetryTimeScale(1000.0);  // a pause that only a stop ends
        server.serve("/r0", RangeServer::Mode::DropAlways, RangeServer::body(60000, 30));
        addBatch("r0", video("r0"));
        box(w->tableWidget_3, 0)->setChecked(true);
        w->Download_button_3->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget_3, 0, 5), QStringLiteral("重试 1/3"), 10000);
        // While it waits, the row says why its last try failed.
        const QString why = w->tableWidget_3->item(0, 5)->toolTip();
        // The tooltip must hold the reason the last try failed, not the retry text and not a " /
        // "-joined string.
        QVERIFY2(!why.isEmpty() && !why.startsWith(QStringLiteral("重试")) && !why.contains(QStringLiteral(" / ")),
                 qPrintable(why));
        w->stop_download_batch();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget_3, 0, 5), QStringLiteral("已停止"), 5000);
        // Still one request: the stop ended the pause before a second try.
        QCOMPARE(server.requests("/r0").size(), 1);
        // download_retrying writes only to tableWidget, so with the batch row in tableWidget_3 it
        // changes nothing and adds no row.
        w->download_retrying(0, 3);  // the single page's slot writes its own table
        QCOMPARE(w->tableWidget->rowCount(), 0);
        addSingle("x", "y");
        w->download_retrying(0, 3);
        // With a row present, the slot's arguments (row 0, try 3) show as "重试 3/3".
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("重试 3/3"));
    }

    void openSaveFolder()
    {
        QList<QUrl> opened;
        bool works = true;
        // The recorder replaces the real opener. Its return value stands for whether the desktop
        // managed to open the folder.
        w->folderOpener = [&](const QUrl &u) {
            opened << u;
            return works;
        };
        w->lineEdit_2->setText(saveFolder() + "/其他");
        w->open_save_folder();
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(saveFolder() + "/其他")});
        // A folder written relative to the working folder opens as an absolute one.
        const QString canonical = QFileInfo(saveFolder()).canonicalFilePath();
        CurrentFolder here(dir->path());
        w->lineEdit_2->setText("./save_video");
        w->open_save_folder();
        // The relative text is turned into an absolute local-file URL before it is opened.
        QCOMPARE(opened.last(), QUrl::fromLocalFile(canonical));
        // When the desktop cannot open it, the status line says so.
        works = false;
        w->open_save_folder();
        QCOMPARE(w->label_3->text(), QStringLiteral("无法打开文件夹：") + canonical);
        // The failure message goes to the current page's status label: label_3 while on the first
        // page, label_7 once page 2 is shown.
        w->stackedWidget->setCurrentIndex(2);
        w->open_save_folder();
        QCOMPARE(w->label_7->text(), QStringLiteral("无法打开文件夹：") + canonical);
    }

    // The history keeps absolute paths: a window started as "./reelwick"
    // records the file so that a start from another folder finds it.
    void historyPathsAreAbsolute()
    {
        server.serve("/h0", RangeServer::Mode::Honour, RangeServer::body(30000, 30));
        const QString file = QFileInfo(saveFolder()).canonicalFilePath() + "/h0.mp4";
        {
            CurrentFolder here(dir->path());
            // The window is built with "." as its folder while the working folder is the test
            // folder, so its save folder shows as "./save_video".
            w = std::make_unique<Reelwick>(QStringLiteral("."));
            QTRY_VERIFY_WITH_TIMEOUT(w->m_versionCheck.isNull(), 20000);
            QCOMPARE(w->lineEdit_2->text(), QStringLiteral("./save_video"));
            addSingle("h0", video("h0"));
            box(w->tableWidget, 0)->setChecked(true);
            w->Download_button->click();
            QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("下载完成"), 10000);
            // Reset inside the block, so the window and its history are closed before the working
            // folder is restored.
            w.reset();
        }
        // The stored path is the absolute canonical one, not "./save_video/h0.mp4", which would
        // only resolve from the test folder.
        QCOMPARE(sql(dir->path() + "/config_setting/history.sqlite", "select path from downloads"), file.toUtf8());
        // From the root folder "./save_video" would point elsewhere, so finding the file depends
        // on the absolute path in history.
        CurrentFolder elsewhere(QDir::rootPath());
        openWindow();
        addSingle("h0", video("h0"));
        box(w->tableWidget, 0)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("已存在"), 10000);
        QCOMPARE(server.requests("/h0").size(), 1);
    }

    // A history of the earlier schema with a relative path: the path is
    // resolved against the working folder once, and the file is found.
    void relativeRowOfAnOlderHistoryIsUpgraded()
    {
        // The window is closed first, so sqlite3 builds the history file before any window opens
        // it.
        w.reset();
        const QString db = dir->path() + "/config_setting/history.sqlite";
        QVERIFY(writeFile(saveFolder() + "/old.mp4", QByteArray(1234, 'o')));
        // The table is marked user_version 1. One row has a relative path to a file that exists;
        // the other has an absolute path. Empty output means sqlite3 reported no error.
        QCOMPARE(sql(db, "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, video_id TEXT NOT NULL DEFAULT '', "
                         "aweme_id TEXT, title TEXT NOT NULL DEFAULT '', author TEXT NOT NULL DEFAULT '', path TEXT NOT "
                         "NULL DEFAULT '', size INTEGER NOT NULL DEFAULT 0, finished_at INTEGER NOT NULL DEFAULT 0, source "
                         "TEXT NOT NULL DEFAULT ''); INSERT INTO downloads (video_id, path, size) VALUES ('old', "
                         "'./save_video/old.mp4', 1234), ('abs', '/elsewhere/abs.mp4', 1); PRAGMA user_version=1;"),
                 QByteArray());
        // The window opens with the root as working folder.
        CurrentFolder elsewhere(QDir::rootPath());
        openWindow();
        server.serve("/old", RangeServer::Mode::Honour, RangeServer::body(1234, 31));
        addSingle("old", video("old"));
        box(w->tableWidget, 0)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("已存在"), 10000);
        // No request at all: the upgraded row led straight to the file on disk.
        QCOMPARE(server.requests("/old").size(), 0);
        // After opening, the relative row holds the test folder's canonical absolute path, and the
        // absolute row is left as it was.
        QCOMPARE(sql(db, "select path from downloads order by id"),
                 (QFileInfo(saveFolder()).canonicalFilePath() + "/old.mp4\n/elsewhere/abs.mp4").toUtf8());
        // Opening the window raises the stored version to history::kSchemaVersion.
        QCOMPARE(sql(db, "PRAGMA user_version").toInt(), history::kSchemaVersion);
    }
};

QTEST_MAIN(ResumeUiTest)
#include "test_resume_ui.moc"
