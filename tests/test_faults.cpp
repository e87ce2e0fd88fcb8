// The fault table: one test per fault, each through the real window (or the
// worker it starts) against local misbehaving peers, each ending in what the
// user sees: the row's status, the label's text, the files on disk. Nothing
// may hang, crash or leave half a file behind.
//
// Disk full, the read-only save folder and the read-only settings file use
// real mounts where the test may make them (a private mount namespace, so
// nothing outlives the process); elsewhere they fall back to a seam.
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/RetryPolicy.h"
#include "fakes/FaultServer.h"
#include "parsing/Worker_dy_batach.h"
#include "parsing/Worker_dy_single.h"
#include "support/TableCells.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

bool g_privateMounts = false;  // set in main: this process may mount, privately

QString u(const char *s) { return QString::fromUtf8(s); }

const QString kDone = u("所有下载器已完成任务。");
const QString kBusy = u("正在解析…");
// A parse that ends without a word: the busy text, then the label as it was.
const QStringList kQuiet{kBusy, QString()};
const QStringList kParseFailed{u("请求错误错误,请重新尝试"), u("数据获取错误,请重新尝试")};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif


// Peak resident memory of this process, in KiB, since the last resetPeak().
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT
    FaultServer platform;                           // the platform, HTTPS
    FaultServer maker{FakeServer::Scheme::Http};    // signing service and update server

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;
    LabelHistory labels;
    QStringList mounts;  // unmounted in cleanup, last first

    QString saveFolder() const { return w->lineEdit_2->text(); }

    // A window on a fresh application directory whose profile points at the
    // fakes; prepare runs after the profile is written, before the window.
    void openWindow(const QMap<QString, QString> &overrides = {},
                    const std::function<void(TestAppDir &)> &prepare = {})
    {
        dir = std::make_unique<TestAppDir>();
        QMap<QString, QString> v{{"platform/web_host", platform.host()},
                                 {"platform/short_host", platform.localhostHost()},
                                 {"maker/server_host", maker.host()},
                                 {"maker/signing_key", "fault-key-000016"},
                                 {"maker/claim_key", "7"},
                                 {"maker/claim_username", "faults"},
                                 {"network/connect_timeout_ms", "2000"},
                                 {"network/stall_timeout_ms", "1500"},
                                 {"network/update_timeout_ms", "3000"},
                                 {"network/page_tries", "3"},
                                 {"network/page_pause_ms", "20"}};
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            v.insert(it.key(), it.value());
        dir->writeProfile(v);
        if (prepare)
            prepare(*dir);
        w = std::make_unique<Reelwick>(dir->path());
        // The start-up version check is over before the test begins.
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
        w->label_3->clear();
        labels.watch(w->label_3);
    }

    // Mounts a tmpfs at path (made if missing); false when this process may not mount.
    bool mountTmpfs(const QString &path, const char *options, bool readOnly)
    {
        if (!g_privateMounts || !QDir().mkpath(path))
            return false;
        const QByteArray at = QFile::encodeName(path);
        if (::mount("tmpfs", at.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, options) != 0)
            return false;
        mounts << path;
        return true;
    }

    // Makes a folder read-only in place with a bind mount.
    bool bindReadOnly(const QString &path)
    {
        if (!g_privateMounts)
            return false;
        const QByteArray at = QFile::encodeName(path);
        if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        mounts << path;
        return ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    // Waits for the last parse worker to end and applies what it handed over.
    void finishParse()
    {
        const QPointer<Worker_dy_single> worker = w->Workerdy;
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(!worker || worker->isFinished(), 20000);
        gui::flush();
        // The parse button is back once the page has seen the worker end.
        QTRY_VERIFY_WITH_TIMEOUT((w->parse->text() == QStringLiteral("解析")), 5000);
    }

    // Parses text on the single page; gives the milliseconds it took.
    qint64 parse(const QString &text)
    {
        QElapsedTimer clock;
        clock.start();
        w->lineEdit->setText(text);
        w->parse->click();
        finishParse();
        return clock.elapsed();
    }

    // A parse that fails: both failure texts in order, no row, the two lines on stdout.
    void expectParseFails(const QString &text, qint64 withinMs)
    {
        const int rows = w->tableWidget->rowCount();
        labels.watch(w->label_3);
        diag::Capture cap;
        const qint64 ms = parse(text);
        if (QTest::currentTestFailed())
            return;
        // The busy text, then both failure texts with the same cause after
        // them, when there is one.
        QStringList shown = labels.texts();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.takeFirst(), kBusy);
        QVERIFY2(shown.at(0).startsWith(kParseFailed.at(0)) && shown.at(1).startsWith(kParseFailed.at(1)),
                 qPrintable(shown.join('\n')));
        QCOMPARE(shown.at(0).mid(kParseFailed.at(0).size()), shown.at(1).mid(kParseFailed.at(1).size()));
        QCOMPARE(w->label_3->text(), shown.last());
        QCOMPARE(w->tableWidget->rowCount(), rows);
        const auto lineStarting = [&cap](const QString &prefix) {
            for (int i = 0; i < cap.lines().size(); ++i)
                if (cap.lines().at(i).startsWith(prefix))
                    return i;
            return -1;
        };
        const int failed = lineStarting(u("请求错误"));
        QVERIFY2(failed > cap.indexOf(u("抖音单次链接")), qPrintable(cap.lines().join('\n')));
        QCOMPARE(lineStarting(u("数据获取错误")), failed + 1);
        QVERIFY2(ms < withinMs, qPrintable(QString::number(ms)));
    }

    // Downloads the given rows (title, address) from the single page, every
    // one ticked; waits for the end; gives the status cells.
    QStringList download(const QList<QPair<QString, QString>> &rows)
    {
        w->clear();
        for (const auto &r : rows)
            w->add_row({".", r.first, r.second, u("作者"), u("未下载")}, w->tableWidget);
        for (int row = 0; row < rows.size(); ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->label_3->clear();
        w->Download_button->click();
        QStringList status;
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w->label_3->text().startsWith(kDone), 30000); }();
        for (int row = 0; row < rows.size(); ++row)
            status << cell(w->tableWidget, row, 4);
        return status;
    }

    QString play(const QString &awemeId) const
    {
        return u("https://") + platform.host() + u("/aweme/v1/play/?video_id=") + FaultServer::videoIdFor(awemeId) +
               u("&ratio=1080p&line=0");
    }

private slots:
    void initTestCase()
    {
        Downloader::setDefaultRetryTimeScale(0.01);  // the retry schedule itself is tested elsewhere
        platform.start();
        maker.start();
        qInfo("private mounts: %s", g_privateMounts ? "yes" : "no (seams instead)");
    }
    void cleanupTestCase()
    {
        platform.release();
    }

    void init() { maker.setMakerHtml(false); }

    void cleanup()
    {
        w.reset();
        while (!mounts.isEmpty())
            ::umount2(QFile::encodeName(mounts.takeLast()).constData(), MNT_DETACH);
        dir.reset();
        maker.setMakerHtml(false);
    }

    // 1. The peer resets the connection in the middle of the body.
    void connectionResetMidBody()
    {
        openWindow();
        // A download: no file, no temporary file, the earlier file untouched.
        QVERIFY(writeFile(saveFolder() + "/t.mp4", "earlier video"));
        {
            diag::Capture cap;
            QCOMPARE(download({{"t", platform.baseUrl() + "/v/reset"}}), QStringList{u("下载错误")});
            QCOMPARE(cap.lines().count(u("下载错误")), 1);
        }
        // Tried again after each reset; the partial body stays only as a .part.
        QCOMPARE(platform.resets(), 1 + retry::kMaxRetries);
        QCOMPARE(finalFilesBelow(saveFolder()), QStringList{"t.mp4"});
        QCOMPARE(readAll(saveFolder() + "/t.mp4"), QByteArray("earlier video"));
        // The detail answer is cut the same way.
        expectParseFails(platform.shareAddress(FaultServer::kReset), 10000);
        QCOMPARE(platform.resets(), 2 + retry::kMaxRetries);
    }

    // 2. A peer that sends one byte a second: the profile's stall time-out ends it.
    void tricklingPeerEndsAtStallTimeout()
    {
        openWindow();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(download({{"slow", platform.baseUrl() + "/v/trickle"}}), QStringList{u("下载错误")});
        // Four tries (three retries), each ended by the 1.5 s stall time-out.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finalFilesBelow(saveFolder()), QStringList());
        expectParseFails(platform.shareAddress(FaultServer::kTrickle), 10000);
    }

    // 3. A share link that redirects to itself.
    void redirectLoopOnShareLink()
    {
        openWindow();
        platform.server().clearRequests();
        expectParseFails(platform.loopShareAddress(), 10000);
        QVERIFY2(w->label_3->text().endsWith(u("（重定向次数过多）")), qPrintable(w->label_3->text()));
        const int hops = platform.server().requestsTo(u("/s/loop")).size();
        QVERIFY2(hops > 1 && hops <= 21, qPrintable(QString::number(hops)));
        QVERIFY(platform.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).isEmpty());
    }

    // 4. A 50 MiB detail answer: the client's body cap ends it, memory stays bounded.
    void hugeDetailBody()
    {
        openWindow();
        const bool measured = !kSanitized && resetPeak();
        const qint64 before = peakKiB();
        expectParseFails(platform.shareAddress(FaultServer::kHuge), 20000);
        QVERIFY2(w->label_3->text().endsWith(u("（平台返回的内容过大）")), qPrintable(w->label_3->text()));
        const qint64 grown = peakKiB() - before;
        qInfo("detail body: %lld of %lld bytes sent; peak memory grew by %lld KiB", platform.hugeBytesSent(),
              FaultServer::kHugeSize, grown);
        QVERIFY(platform.hugeBytesSent() < FaultServer::kHugeSize);
        if (measured)
            QVERIFY2(grown < 48 * 1024, qPrintable(QString::number(grown)));
    }

    // 5. HTML where JSON belongs: detail, signing service, update server.
    void htmlWhereJsonBelongs()
    {
        openWindow();
        // The detail patterns find nothing: a row of placeholders.
        parse(platform.shareAddress(FaultServer::kHtml));
        QCOMPARE(w->tableWidget->rowCount(), 1);
        QCOMPARE(cell(w->tableWidget, 0, 1), u("标题获取失败"));
        QCOMPARE(cell(w->tableWidget, 0, 2), u("获取失败"));
        QCOMPARE(cell(w->tableWidget, 0, 3), u("作者名称获取失败"));
        QCOMPARE(cell(w->tableWidget, 0, 4), u("解析失败"));
        QCOMPARE(w->tableWidget->item(0, 4)->toolTip(), u("无法识别平台返回的内容"));
        QVERIFY(!w->tableWidget->cellWidget(0, 0));
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("无法识别平台返回的内容")}));

        // The signing service answers HTML: the page is tried three times, then given up.
        maker.setMakerHtml(true);
        maker.server().clearRequests();
        diag::Capture cap;
        w->lineEdit_5->setText(u("https://") + platform.host() + u("/user/MS4wLjABAAAAfaults?from=share"));
        w->dy_batch();
        QTRY_VERIFY_WITH_TIMEOUT(!w->workerdy_batch || w->workerdy_batch->isFinished(), 20000);
        gui::flush();
        QCOMPARE(w->label_7->text(), Worker_dy_batach::giveUpText());
        QCOMPARE(maker.server().requestsTo(u("/crux")).size(), 3);
        QCOMPARE(cap.lines().count(u("出现错误循环重新开始")), 2);
        QCOMPARE(cap.lines().count(u("加密xb生成错误")), 3);
        QCOMPARE(w->tableWidget_3->rowCount(), 0);

        // The update server answers HTML.
        w->label_3->clear();
        w->version_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
        QCOMPARE(w->label_3->text(), u("检查更新错误"));
        QVERIFY(cap.contains(u("检查更新错误")));
    }

    // 6. Answers that are not UTF-8.
    void replyThatIsNotUtf8()
    {
        openWindow();
        // GBK, declared: the values arrive right.
        parse(platform.shareAddress(FaultServer::kGbk));
        QCOMPARE(w->tableWidget->rowCount(), 1);
        QCOMPARE(cell(w->tableWidget, 0, 1), FaultServer::kTitle);
        QCOMPARE(cell(w->tableWidget, 0, 2), play(FaultServer::kGbk));
        QCOMPARE(cell(w->tableWidget, 0, 3), FaultServer::kAuthor);
        // Invalid bytes, nothing declared: replaced, the rest intact.
        parse(platform.shareAddress(FaultServer::kBadBytes));
        QCOMPARE(w->tableWidget->rowCount(), 2);
        const QString title = cell(w->tableWidget, 1, 1);
        QVERIFY2(title.startsWith(u("abc")) && title.endsWith(u("def")) && title.contains(QChar(0xFFFD)),
                 qPrintable(title));
        QCOMPARE(cell(w->tableWidget, 1, 2), play(FaultServer::kBadBytes));
        QCOMPARE(cell(w->tableWidget, 1, 3), FaultServer::kAuthor);
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("解析完成"), kBusy, u("解析完成")}));
    }

    // 7. The disk fills up during a download.
    void diskFull()
    {
        openWindow();
        const QString small = dir->path() + "/small";
        const bool mounted = mountTmpfs(small, "size=1m", false);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        if (mounted) {
            w->lineEdit_2->setText(small);
        } else {
            // A file-size limit makes writes past 1 MiB fail as a full disk would.
            rlimit limit = old;
            limit.rlim_cur = 1024 * 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &old); });
        QVERIFY(writeFile(saveFolder() + "/big.mp4", "earlier video"));
        QCOMPARE(download({{"big", platform.baseUrl() + "/v/3000000"}}), QStringList{u("下载错误")});
        QCOMPARE(filesBelow(saveFolder()), QStringList{"big.mp4"});
        QCOMPARE(readAll(saveFolder() + "/big.mp4"), QByteArray("earlier video"));
        // The failed download gave its space back: a file that fits still fits.
        QCOMPARE(download({{"fits", platform.baseUrl() + "/v/800000"}}), QStringList{u("下载完成")});
        QCOMPARE(filesBelow(saveFolder()), (QStringList{"big.mp4", "fits.mp4"}));
        QCOMPARE(QFileInfo(saveFolder() + "/fits.mp4").size(), 800000);
    }

    // 8. A save folder nothing can be written to (root ignores permission bits).
    void readOnlySaveFolder_data()
    {
        QTest::addColumn<bool>("mount");
        QTest::newRow("read-only mount") << true;
        QTest::newRow("parent is a file") << false;
    }
    void readOnlySaveFolder()
    {
        QFETCH(bool, mount);
        openWindow();
        QString folder;
        if (mount) {
            folder = dir->path() + "/readonly";
            if (!mountTmpfs(folder, "size=64k", true))
                QSKIP("this process may not mount");
        } else {
            QVERIFY(writeFile(dir->path() + "/afile", "x"));
            folder = dir->path() + "/afile/save";
        }
        w->lineEdit_2->setText(folder);
        diag::Capture cap;
        QCOMPARE(download({{"t0", platform.baseUrl() + "/v/2000"}, {"t1", platform.baseUrl() + "/v/3000"}}),
                 (QStringList{u("下载错误"), u("下载错误")}));
        QCOMPARE(cap.lines().count(u("下载错误")), 2);
        if (mount)
            QCOMPARE(filesBelow(folder), QStringList());
        else
            QCOMPARE(readAll(dir->path() + "/afile"), QByteArray("x"));
    }

    // 9. A settings file that cannot be written.
    void readOnlySettingsFile()
    {
        const QByteArray ini("[SERVER]\nNamingModeStatus=True\nIterationfolder=False\nThreads=7\n");
        bool mounted = false;
        openWindow({}, [&](TestAppDir &d) {
            d.writeSettings(ini);
            mounted = bindReadOnly(d.path() + "/config_setting");
            if (!mounted) {
                // Without mounts: a folder where the file should be.
                QFile::remove(d.settingsFile());
                QDir().mkpath(d.settingsFile());
            }
        });
        // Start-up went on (with the mount, past writing the stored True back).
        QCOMPARE(w->serial_checkbox->isChecked(), mounted);
        QCOMPARE(w->spinBox_th->value(), mounted ? 7 : 5);
        QCOMPARE(w->stackedWidget->currentIndex(), 1);
        // Changes stay in memory.
        w->serial_checkbox->setChecked(!w->serial_checkbox->isChecked());
        w->spinBox_th->setValue(9);
        w->file_name_is_checkBox->setChecked(true);
        w->settings->sync();
        QCOMPARE(w->settings->value("SERVER/Threads").toInt(), 9);
        QCOMPARE(w->settings->value("SERVER/Iterationfolder").toString(), u("True"));
        QCOMPARE(w->settings->value("SERVER/NamingModeStatus").toString(), mounted ? u("False") : u("True"));
        // Nothing reached the disk.
        if (mounted)
            QCOMPARE(readAll(dir->settingsFile()), ini);
        else
            QVERIFY(QFileInfo(dir->settingsFile()).isDir());
        QCOMPARE(w->settings->status(), QSettings::AccessError);
    }

    // 10. A settings file of binary noise.
    void garbageSettingsFile()
    {
        QByteArray noise(64 * 1024, '\0');
        QRandomGenerator gen(20240131);
        for (char &c : noise)
            c = char(gen.bounded(256));
        // Some INI syntax among the noise.
        noise.replace(1000, 40, "\n[SERVER\n=\n[]\nThreads\n==7\n\\\n\"\n;x\n\n");
        openWindow({}, [&](TestAppDir &d) { d.writeSettings(noise); });
        QCOMPARE(w->spinBox_th->value(), 5);
        QVERIFY(!w->serial_checkbox->isChecked());
        QVERIFY(!w->file_name_is_checkBox->isChecked());
        QCOMPARE(w->lineEdit_2->text(), dir->path() + "/save_video");
        QCOMPARE(w->stackedWidget->currentIndex(), 1);
        // The store still takes a change.
        w->serial_checkbox->setChecked(true);
        QCOMPARE(w->settings->value("SERVER/NamingModeStatus").toString(), u("True"));
    }

    // 11. 2,000 rows in the batch table: appended in one page, then all selected.
    void twoThousandBatchRows()
    {
        openWindow();
        BatchEntries entries;
        for (int i = 0; i < 2000; ++i)
            entries << BatchEntry{QStringLiteral("v0200fg%1").arg(i, 6, 10, QLatin1Char('0')),
                                  QStringLiteral("第%1条 #标签").arg(i), QString::number(1706716800 - i * 3600)};
        QElapsedTimer clock;
        clock.start();
        w->start_du_table_batch(entries, u("作者"));
        const qint64 appendMs = clock.elapsed();
        clock.restart();
        w->selectAllRows_3_batch();
        const qint64 selectMs = clock.elapsed();
        qInfo("2000 batch rows: append %lld ms, select all %lld ms", appendMs, selectMs);
        QCOMPARE(w->tableWidget_3->rowCount(), 2000);
        for (int row = 0; row < 2000; ++row) {
            QCheckBox *b = box(w->tableWidget_3, row);
            QVERIFY2(b && b->isChecked(), qPrintable(QString::number(row)));
        }
        QCOMPARE(cell(w->tableWidget_3, 1999, 1), u("第1999条 #标签"));
        QCOMPARE(cell(w->tableWidget_3, 1999, 5), u("未下载"));
        QVERIFY(cell(w->tableWidget_3, 1999, 2).contains(u("video_id=v0200fg001999&")));
    }
};

int main(int argc, char **argv)
{
    // Mounts made here stay private to this process and vanish with it.
    // REELWICK_TEST_NO_MOUNTS=1 runs the seams instead, as a machine without mounts would.
    g_privateMounts = !qEnvironmentVariableIsSet("REELWICK_TEST_NO_MOUNTS") && ::unshare(CLONE_NEWNS) == 0 &&
                      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails instead
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    FaultsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_faults.moc"
