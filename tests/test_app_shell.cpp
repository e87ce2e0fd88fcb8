// Start-up of the window: working folders, the settings store and its
// stdout lines, the application directory and the diagnostics helper.
#include "app/AppDir.h"
#include "app/StartupEnvironment.h"
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeServer.h"
#include "parsing/Worker_dy_batach.h"
#include "parsing/Worker_dy_single.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {
// Expected log line when no thread count can be read at all. It is used for a missing settings
// file and for a file of garbage bytes, whereas a present but non-integer value logs an "invalid
// literal" line quoting the value instead.
const QString kNoneMessage =
    QStringLiteral("int() argument must be a string, a bytes-like object or a real number, not 'NoneType'");

// Opens a fresh QSettings on the file for each call, so it reads what the window has synced to
// disk rather than the window's in-memory copy; a missing key gives an empty string.
QString readSetting(const QString &file, const QString &key)
{
    QSettings s(file, QSettings::IniFormat);
    return s.value(key).toString();
}
} // namespace

class AppShellTest : public QObject {
    Q_OBJECT
private slots:
    // The first window in an empty test folder creates the three working folders and logs "创建成功"
    // for each, in this order, as its first three lines; a second window on the same folder logs
    // "已经存在" instead. The inner block destroys the first window and its capture before the second
    // begins.
    void foldersCreatedThenFound()
    {
        TestAppDir dir;
        {
            diag::Capture cap;
            Reelwick w(dir.path());
            const QStringList l = cap.lines();
            // Only the first three lines are compared, because later lines come from loading
            // settings and are checked in other tests.
            QCOMPARE(l.mid(0, 3), QStringList({
                "文件夹 " + dir.path() + "/config_setting 创建成功",
                "文件夹 " + dir.path() + "/save_video 创建成功",
                "文件夹 " + dir.path() + "/upgradeconfig 创建成功",
            }));
        }
        diag::Capture cap;
        Reelwick w(dir.path());
        QCOMPARE(cap.lines().mid(0, 3), QStringList({
            "文件夹 " + dir.path() + "/config_setting 已经存在",
            "文件夹 " + dir.path() + "/save_video 已经存在",
            "文件夹 " + dir.path() + "/upgradeconfig 已经存在",
        }));
    }

    // The trusted certificates are read on a thread of their own once the
    // window has painted; a window closed at once waits for that thread.
    void certificatesReadAfterTheFirstPaint()
    {
        TestAppDir dir;
        {
            Reelwick w(dir.path());
            QCoreApplication::processEvents();
            // Checked after processEvents so that queued start-up work has had its chance to run,
            // proving the prepareTrust thread waits for the window to be shown rather than merely
            // for the event loop.
            QVERIFY(!w.findChild<QThread *>(QStringLiteral("prepareTrust")));  // not before it is on screen
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(w.findChild<QThread *>(QStringLiteral("prepareTrust")));
            QThread *reader = w.findChild<QThread *>(QStringLiteral("prepareTrust"));
            // The first window is kept alive for up to 20 seconds until the reader finishes; the
            // second block then destroys its window without waiting, so its destructor must handle
            // a reader that may still be running.
            QTRY_VERIFY_WITH_TIMEOUT(reader->isFinished(), 20000);
        }
        {
            Reelwick w(dir.path());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(w.findChild<QThread *>(QStringLiteral("prepareTrust")));
        }  // closed while the reader may still run
    }

    // The entry names no GL plug-in for the first window unless the user chose
    // one, and takes its own value back afterwards so that a program started
    // later (the installer) inherits the user's environment.
    void startupEnvironmentSkipsTheGlPluginOnlyWhenUnset()
    {
        const char *var = "QT_XCB_GL_INTEGRATION";
        // Both whether the variable was set and its value are saved, because an unset variable and
        // one set to an empty value differ, and the test restores exactly the earlier state.
        const bool wasSet = qEnvironmentVariableIsSet(var);
        const QByteArray before = qgetenv(var);
        qunsetenv(var);
        {
            StartupEnvironment env;
            // With the variable unset, constructing the environment sets it to "none";
            // windowCreated then removes it again and clears the flag.
            QVERIFY(env.skippedGlIntegration());
            QCOMPARE(qgetenv(var), QByteArray("none"));
            env.windowCreated();
            QVERIFY(!qEnvironmentVariableIsSet(var));
            QVERIFY(!env.skippedGlIntegration());
        }
        // A value the user chose must survive windowCreated unchanged, and the flag stays false
        // throughout.
        qputenv(var, "xcb_egl");
        {
            StartupEnvironment env;
            QVERIFY(!env.skippedGlIntegration());
            env.windowCreated();
            QCOMPARE(qgetenv(var), QByteArray("xcb_egl"));
        }
        if (wasSet)
            qputenv(var, before);
        else
            qunsetenv(var);
    }

    // Chromium refuses to start as root with its sandbox on; only root has it off.
    void startupEnvironmentTurnsTheBrowserSandboxOffForRootOnly()
    {
        const char *var = "QTWEBENGINE_DISABLE_SANDBOX";
        const bool wasSet = qEnvironmentVariableIsSet(var);
        const QByteArray before = qgetenv(var);
        qunsetenv(var);
        {
            StartupEnvironment env;
            env.windowCreated();
            // The expectation depends on the effective user id: after windowCreated the variable
            // is set exactly when the test runs as root.
            QCOMPARE(qEnvironmentVariableIsSet(var), geteuid() == 0);
        }
        if (wasSet)
            qputenv(var, before);
        else
            qunsetenv(var);
    }

    // A regular file named save_video is reported as existing and is left a file; the window does
    // not replace it with a folder.
    void aFileCountsAsExisting()
    {
        TestAppDir dir;
        QFile f(dir.path() + "/save_video");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        diag::Capture cap;
        Reelwick w(dir.path());
        QVERIFY(cap.contains("文件夹 " + dir.path() + "/save_video 已经存在"));
        QVERIFY(QFileInfo(dir.path() + "/save_video").isFile());
    }

    void folderThatCannotBeCreatedDoesNotStopStartUp()
    {
        // A regular file stands where the application directory should be, so
        // no folder can be made below it (this holds even for root).
        TestAppDir dir;
        const QString blocked = dir.path() + "/blocked";
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        diag::Capture cap;
        // The window gets the plain file as its application directory, and construction must still
        // complete.
        Reelwick w(blocked);
        const QStringList l = cap.lines();
        QVERIFY(l.value(0).startsWith("文件夹 " + blocked + "/config_setting 创建失败: "));
        // The failure line must be longer than its fixed prefix, so a non-empty reason follows the
        // colon.
        QVERIFY(l.value(0).size() > QString("文件夹 " + blocked + "/config_setting 创建失败: ").size());
        // Defaults still apply after the failure: thread count 5 and page 1 of the stacked widget.
        QCOMPARE(w.spinBox_th->value(), 5);
        QCOMPARE(w.stackedWidget->currentIndex(), 1);
    }

    void noSettingsFileUsesDefaults()
    {
        TestAppDir dir;
        diag::Capture cap;
        Reelwick w(dir.path());
        // With no settings file the defaults are 5 threads, both checkboxes clear, and the save
        // folder save_video under the application directory.
        QCOMPARE(w.spinBox_th->value(), 5);
        QVERIFY(!w.serial_checkbox->isChecked());
        QVERIFY(!w.file_name_is_checkBox->isChecked());
        QCOMPARE(w.lineEdit_2->text(), dir.path() + "/save_video");
        const QStringList l = cap.lines();
        QCOMPARE(l.mid(3, 3), QStringList({"当前为关闭", "当前为关闭", kNoneMessage}));
        w.settings->sync();
        // Showing defaults never creates the settings file, even after a sync.
        QVERIFY(!QFile::exists(dir.settingsFile()));
    }

    void storedValues_data()
    {
        // Each row gives the raw INI bytes and what the window must show. Thread counts outside
        // 1..99 clamp, so 0 gives 1 and 250 gives 99; a non-integer such as 8.0 or abc falls back
        // to 5 and logs the quoted value.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("subfolder");
        QTest::addColumn<QString>("threadLine");  // the line sinx_pu writes, empty for none
        // Only the exact text "True" turns a checkbox on (see storedTrueIsWrittenBackOnce); "true"
        // and "TRUE" both leave it clear.
        QTest::newRow("lower-case true stays cleared")
            << QByteArray("[SERVER]\nNamingModeStatus=true\nIterationfolder=TRUE\nThreads=7\n") << 7 << false << false << QString();
        QTest::newRow("zero clamps to one") << QByteArray("[SERVER]\nThreads=0\n") << 1 << false << false << QString();
        QTest::newRow("250 clamps to 99") << QByteArray("[SERVER]\nThreads=250\n") << 99 << false << false << QString();
        // The quoted value " +12 " has its spaces and plus sign accepted, giving 12 threads.
        QTest::newRow("blanks and sign") << QByteArray("[SERVER]\nThreads=\" +12 \"\n") << 12 << false << false << QString();
        QTest::newRow("8.0 is not whole") << QByteArray("[SERVER]\nThreads=8.0\n") << 5 << false << false
                                          << QString("invalid literal for int() with base 10: '8.0'");
        QTest::newRow("letters") << QByteArray("[SERVER]\nThreads=abc\n") << 5 << false << false
                                 << QString("invalid literal for int() with base 10: 'abc'");
        // A value too large for an int is still clamped to 99 rather than treated as invalid.
        QTest::newRow("huge number clamps") << QByteArray("[SERVER]\nThreads=99999999999999999999999\n") << 99 << false << false
                                            << QString();
        // Control bytes and broken section headers leave no SERVER/Threads key, so the
        // missing-value message appears and 5 is used.
        QTest::newRow("garbage file") << QByteArray("\x01\x02garbage[[[\n=====\n\xff\xfe") << 5 << false << false << kNoneMessage;
    }
    void storedValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, threads);
        QFETCH(bool, serial);
        QFETCH(bool, subfolder);
        QFETCH(QString, threadLine);
        TestAppDir dir;
        dir.writeSettings(ini);
        diag::Capture cap;
        Reelwick w(dir.path());
        QCOMPARE(w.spinBox_th->value(), threads);
        QCOMPARE(w.serial_checkbox->isChecked(), serial);
        QCOMPARE(w.file_name_is_checkBox->isChecked(), subfolder);
        // An empty expected line means no particular line is required; on failure the whole
        // capture is printed.
        if (!threadLine.isEmpty())
            QVERIFY2(cap.contains(threadLine), qPrintable(cap.lines().join("\n")));
        // Loading never writes the thread count back.
        w.settings->sync();
        QFile f(dir.settingsFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A byte-for-byte match shows that even the clamped and rejected rows changed nothing on
        // disk.
        QCOMPARE(f.readAll(), ini);
    }

    void storedTrueIsWrittenBackOnce()
    {
        TestAppDir dir;
        // save_file names a folder that does not exist; the window shows it exactly as stored.
        dir.writeSettings("[SERVER]\nNamingModeStatus=True\nIterationfolder=True\nsave_file=/no/such/folder\n");
        diag::Capture cap;
        Reelwick w(dir.path());
        QVERIFY(w.serial_checkbox->isChecked());
        QVERIFY(w.file_name_is_checkBox->isChecked());
        QCOMPARE(w.lineEdit_2->text(), QString("/no/such/folder"));
        const QStringList l = cap.lines();
        // With "True" stored, each checkbox logs "当前为开启" followed by one write-back line. The
        // count check below ensures that checking the box while loading does not write the value a
        // second time.
        QCOMPARE(l.mid(3, 4), QStringList({"当前为开启", "保存模式状态已更新 True", "当前为开启",
                                           "保存创建子文件夹状态已更新 True"}));
        QCOMPARE(l.count("保存模式状态已更新 True"), 1);
        // Showing a stored save folder does not create it.
        QVERIFY(!QFileInfo::exists("/no/such/folder"));
    }

    void changesAreWrittenAtOnce()
    {
        TestAppDir dir;
        Reelwick w(dir.path());
        diag::Capture cap;
        // Each spin step logs the new value and writes SERVER/Threads at once: from the default 5,
        // one step gives 6, and two more give 8.
        w.spinBox_th->stepUp();
        w.settings->sync();
        QCOMPARE(readSetting(dir.settingsFile(), "SERVER/Threads"), QString("6"));
        w.spinBox_th->stepUp();
        w.spinBox_th->stepUp();
        w.settings->sync();
        QCOMPARE(readSetting(dir.settingsFile(), "SERVER/Threads"), QString("8"));
        QCOMPARE(cap.lines(), QStringList({"6", "7", "8"}));

        cap.clear();
        // Toggles are stored as the text "True" or "False" and the last one wins, so
        // NamingModeStatus ends as False.
        w.serial_checkbox->setChecked(true);
        w.serial_checkbox->setChecked(false);
        w.file_name_is_checkBox->setChecked(true);
        w.settings->sync();
        QCOMPARE(cap.lines(), QStringList({"保存模式状态已更新 True", "保存模式状态已更新 False",
                                           "保存创建子文件夹状态已更新 True"}));
        QCOMPARE(readSetting(dir.settingsFile(), "SERVER/NamingModeStatus"), QString("False"));
        QCOMPARE(readSetting(dir.settingsFile(), "SERVER/Iterationfolder"), QString("True"));

        // Moving between pages writes nothing.
        cap.clear();
        // Switching the settings list pages through cutoverSettingspage logs nothing, so page
        // changes do not touch the stored values.
        w.cutoverSettingspage(w.listWidget->item(2));
        w.cutoverSettingspage(w.listWidget->item(0));
        QVERIFY(cap.lines().isEmpty());
    }

    void folderPicker()
    {
        TestAppDir dir;
        Reelwick w(dir.path());
        diag::Capture cap;
        QStringList starts;
        // folderPicker replaces the dialog: it records the folder it would open at and returns the
        // choice, where empty means cancelled.
        w.folderPicker = [&starts](const QString &start) {
            starts << start;
            return QString();
        };
        // A cancelled pick returns empty, logs nothing, leaves the field unchanged and creates no
        // settings file.
        QCOMPARE(w.select_folder_location(), QString());
        w.settings->sync();
        QVERIFY(cap.lines().isEmpty());
        QVERIFY(!QFile::exists(dir.settingsFile()));
        QCOMPARE(w.lineEdit_2->text(), dir.path() + "/save_video");

        w.folderPicker = [&starts](const QString &start) {
            starts << start;
            return QStringLiteral("/tmp/视频 folder");
        };
        // save_button goes through the same picker; a path with spaces and non-ASCII characters is
        // logged, shown and stored verbatim.
        w.save_button->click();
        w.settings->sync();
        QCOMPARE(cap.lines(), QStringList({"选择的文件夹位置： /tmp/视频 folder"}));
        QCOMPARE(w.lineEdit_2->text(), QString("/tmp/视频 folder"));
        QCOMPARE(readSetting(dir.settingsFile(), "SERVER/save_file"), QString("/tmp/视频 folder"));
        // The next start shows the stored folder, and the picker opens there.
        Reelwick again(dir.path());
        QCOMPARE(again.lineEdit_2->text(), QString("/tmp/视频 folder"));
        again.folderPicker = [&starts](const QString &start) {
            starts << start;
            return QString();
        };
        again.select_folder_location();
        // The picker always opens at the current field value: twice at the default folder in the
        // first window, then at the stored folder in the second.
        QCOMPARE(starts, QStringList({dir.path() + "/save_video", dir.path() + "/save_video", "/tmp/视频 folder"}));
    }

    // A folder typed by hand is stored when editing ends, if it is there or
    // can be made; otherwise the field shows the stored folder again.
    void saveFolderTypedByHand_data()
    {
        // Existing folders and nested ones that can be created are stored; a path below a regular
        // file, the file itself and an empty field are refused.
        QTest::addColumn<QString>("typed");   // below the test folder; "" for an empty field
        QTest::addColumn<bool>("stored");
        QTest::newRow("existing folder") << "/save_video" << true;
        QTest::newRow("new nested folder") << "/新的/下载 文件夹" << true;
        QTest::newRow("below a file") << "/a_file/sub" << false;
        QTest::newRow("a file") << "/a_file" << false;
        QTest::newRow("empty") << "" << false;
    }
    void saveFolderTypedByHand()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        TestAppDir dir;
        QVERIFY(writeFile(dir.path() + "/a_file", "x"));
        // save_file starts at config_setting, an existing folder, so a refused entry makes the
        // field show that path again.
        dir.writeSettings("[SERVER]\nsave_file=" + dir.path().toUtf8() + "/config_setting\n");
        Reelwick w(dir.path());
        const QString before = dir.path() + "/config_setting";
        QCOMPARE(w.lineEdit_2->text(), before);
        const QString path = typed.isEmpty() ? QString() : dir.path() + typed;
        diag::Capture cap;
        w.lineEdit_2->setText(path);
        emit w.lineEdit_2->editingFinished();
        w.settings->sync();
        if (stored) {
            QCOMPARE(w.lineEdit_2->text(), path);
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(readSetting(dir.settingsFile(), "SERVER/save_file"), path);
            QCOMPARE(cap.lines(), QStringList({"选择的文件夹位置： " + path}));
        } else {
            QCOMPARE(w.lineEdit_2->text(), before);
            QCOMPARE(readSetting(dir.settingsFile(), "SERVER/save_file"), before);
            // A refusal logs exactly one line, and that line names the restored folder.
            QCOMPARE(cap.lines().size(), 1);
            QVERIFY2(cap.lines()[0].contains(before), qPrintable(cap.lines()[0]));
        }
        // Editing that ends without a change writes nothing.
        cap.clear();
        // A second editingFinished with unchanged text must log nothing, so the handler compares
        // the text against the stored folder.
        emit w.lineEdit_2->editingFinished();
        QVERIFY(cap.lines().isEmpty());
    }

    // Closing while a download runs asks first; No keeps everything running,
    // Yes closes. Without downloads nothing is asked.
    void closeWithDownloadsRunning()
    {
        FakeServer videos;
        // The gate holds back the slow response until opened, keeping the download running for as
        // long as the test needs.
        ReleaseGate release;
        serveSlowVideo(videos.server(), "/slow", release);
        videos.start();
        TestAppDir dir;
        // The profile points the platform web host at the fake server, so the download goes to it.
        dir.writeProfile({{"platform/web_host", videos.host()}});
        auto w = std::make_unique<Reelwick>(dir.path());
        int asked = 0;
        bool answer = false;
        w->closeConfirm = [&] {
            ++asked;
            return answer;
        };
        w->add_row({".", "慢", videos.baseUrl() + "/slow", "作者", "未下载"}, w->tableWidget);
        // The checkbox in column 0 of the row selects it for download.
        qobject_cast<QCheckBox *>(w->tableWidget->cellWidget(0, 0))->setChecked(true);
        w->Download_button->click();
        // Held as a QPointer so it becomes null if the downloader is deleted, letting the later
        // checks tell a live download from one that has gone.
        const QPointer<Downloader> d = w->downloader;
        QVERIFY(d);
        QTRY_VERIFY_WITH_TIMEOUT(w->progressBar->value() > 0 || !filesBelow(dir.path() + "/save_video").isEmpty(),
                                 10000);
        // Answering No makes close return false after exactly one question; the downloader remains
        // unfinished and m_closing stays false.
        QVERIFY(!w->close());
        QCOMPARE(asked, 1);
        QVERIFY(d && !d->allDone());
        QVERIFY(!w->m_closing);
        const int progressed = w->progressBar->value();
        QTRY_VERIFY_WITH_TIMEOUT(w->progressBar->value() > progressed, 10000);  // still downloading

        answer = true;
        QVERIFY(w->close());
        QCOMPARE(asked, 2);
        // The window is destroyed before the gate opens and the server stops, so teardown runs
        // while the response is still pending.
        w.reset();
        release.open();
        videos.stop();

        // Nothing runs: the window closes without a question.
        Reelwick idle(dir.path());
        idle.closeConfirm = [&] {
            ++asked;
            return false;
        };
        // With no download running the confirmation callback is never called, so asked stays at 2.
        QVERIFY(idle.close());
        QCOMPARE(asked, 2);
    }

    // The moment a parse starts its page says so and its button is disabled;
    // the button comes back when the worker has ended, whichever way. Enter
    // in the input line does what the button does.
    void busyWhileParsing()
    {
        FakePlatform fake;
        // hold makes the fake platform keep back its answer for the held share address until
        // release is called.
        fake.hold();
        TestAppDir dir;
        // The short connect timeout keeps the rejected and batch parses below within the wait
        // limits.
        dir.writeProfile({{"platform/web_host", fake.webHost()},
                          {"platform/short_host", fake.shortHost()},
                          {"network/connect_timeout_ms", "2000"}});
        auto w = std::make_unique<Reelwick>(dir.path());

        w->lineEdit->setText(fake.shareAddress(FakePlatform::kHeld));
        QTest::keyClick(w->lineEdit, Qt::Key_Return);
        // Enter in lineEdit starts the single parse just as the button does, and the worker is
        // kept in Workerdy.
        const QPointer<Worker_dy_single> first = w->Workerdy;
        QVERIFY(first);
        QCOMPARE(w->label_3->text(), QStringLiteral("正在解析…"));
        QVERIFY(!(w->parse->text() == QStringLiteral("解析")));
        // This waits until the detail request has reached the fake server, so the worker is
        // mid-request when Enter is pressed again.
        QTRY_COMPARE_WITH_TIMEOUT(fake.server().requestsTo("/aweme/v1/web/aweme/detail/").size(), 1, 15000);
        QVERIFY(!(w->parse->text() == QStringLiteral("解析")));
        // Enter starts no second parse meanwhile (the button, which reads
        // "取消", would cancel this one).
        QTest::keyClick(w->lineEdit, Qt::Key_Return);
        QCOMPARE(w->Workerdy, first);
        QCOMPARE(w->parse->text(), QStringLiteral("取消"));
        fake.release();
        // After release the button reads "解析" again, the worker has finished or been deleted, and
        // one row was added.
        QTRY_VERIFY_WITH_TIMEOUT((w->parse->text() == QStringLiteral("解析")), 15000);
        QVERIFY(!first || first->isFinished());
        QCOMPARE(w->tableWidget->rowCount(), 1);

        // A text the worker rejects at once gives the button back too.
        w->lineEdit->setText("no address here");
        w->parse->click();
        // Even text without an address creates a new worker; the button comes back once it rejects
        // the text, and no row is added.
        QVERIFY(w->Workerdy != first);
        QVERIFY(!(w->parse->text() == QStringLiteral("解析")));
        QTRY_VERIFY_WITH_TIMEOUT((w->parse->text() == QStringLiteral("解析")), 15000);
        QCOMPARE(w->tableWidget->rowCount(), 1);

        // The batch page, started with Enter.
        w->lineEdit_5->setText("no profile address");
        // Key_Enter here and Key_Return above both start a parse.
        QTest::keyClick(w->lineEdit_5, Qt::Key_Enter);
        QVERIFY(w->workerdy_batch);
        QCOMPARE(w->label_7->text(), QStringLiteral("正在解析…"));
        QVERIFY(!(w->batch_parse->text() == QStringLiteral("解析")));
        // The batch parse leaves the single page's button untouched.
        QVERIFY((w->parse->text() == QStringLiteral("解析")));
        QTRY_VERIFY_WITH_TIMEOUT((w->batch_parse->text() == QStringLiteral("解析")), 15000);
        QVERIFY(!w->workerdy_batch || w->workerdy_batch->isFinished());
    }

    void readOnlySettingsFileDoesNotFail()
    {
        TestAppDir dir;
        dir.writeSettings("[SERVER]\nThreads=3\n");
        // Only read permission remains, so every later write to the settings file fails.
        QFile::setPermissions(dir.settingsFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        Reelwick w(dir.path());
        QCOMPARE(w.spinBox_th->value(), 3);
        w.spinBox_th->setValue(4);  // stays in memory when the file cannot be written
        w.settings->sync();
        // The failed write must not revert the spin box or stop the window.
        QCOMPARE(w.spinBox_th->value(), 4);
    }

    void profileFile()
    {
        TestAppDir dir;
        QDir().mkpath(dir.path() + "/config_setting");
        const QString path = dir.path() + "/config_setting/profile.ini";
        // The file mixes a comment line, spaces around "=", a quoted value containing ";" "," and
        // "==", an unquoted value with ";", a timeout one past the largest 32-bit int, and a
        // negative stall timeout.
        QVERIFY(writeFile(path, "; comment\n[platform]\nweb_host = 127.0.0.1:8443\n"
                                "cookie_detail = \"ttwid=a; b=c,d; msToken=x==\"\n"
                                "cookie_author = k=v; z=1\n"
                                "[network]\nconnect_timeout_ms = 2147483648\nstall_timeout_ms = -5\n"
                                "page_tries = 3\n"));
        // Keys missing from the file keep the values of a default-constructed Profile.
        const Profile p = Profile::load(path);
        QCOMPARE(p.webHost, QString("127.0.0.1:8443"));
        QCOMPARE(p.shortHost, QString("v.douyin.com"));  // missing: the default
        QCOMPARE(p.cookieDetail, QString("ttwid=a; b=c,d; msToken=x=="));
        QCOMPARE(p.cookieAuthor, QString("k=v; z=1"));
        // A number its field cannot hold, or below the least allowed, keeps the default.
        QCOMPARE(p.connectTimeoutMs, Profile().connectTimeoutMs);
        QCOMPARE(p.stallTimeoutMs, Profile().stallTimeoutMs);
        QCOMPARE(p.pageTries, 3);
        // The window reads the file and never writes it.
        const QByteArray before = readAll(path);
        {
            Reelwick w(dir.path());
            // Constructing the window loads this file from config_setting, so Profile::current
            // reflects it.
            QCOMPARE(Profile::current().webHost, QString("127.0.0.1:8443"));
        }
        QCOMPARE(readAll(path), before);
    }

    void applicationDirectory_data()
    {
        QTest::addColumn<QString>("arg0");
        QTest::addColumn<QString>("dir");
        // directoryPart keeps what precedes the last separator: "/opt/reelwick/reelwick" gives
        // "/opt/reelwick", a bare name gives "", and "/opt//reelwick" gives "/opt" without the
        // doubled separator.
        QTest::newRow("absolute") << "/opt/reelwick/reelwick" << "/opt/reelwick";
        QTest::newRow("relative") << "./reelwick" << ".";
        QTest::newRow("nested relative") << "build/bin/reelwick" << "build/bin";
        QTest::newRow("bare name") << "reelwick" << "";
        QTest::newRow("doubled separator") << "/opt//reelwick" << "/opt";
    }
    void applicationDirectory()
    {
        QFETCH(QString, arg0);
        QFETCH(QString, dir);
        QCOMPARE(directoryPart(arg0), dir);
    }

    void bareNameFallsBackToExecutableFolder()
    {
        // This test binary was started with a path; the fallback for a bare
        // name is the running executable's folder, never the root.
        QVERIFY(!applicationDirectoryFromArgs().isEmpty());
        QVERIFY(QFileInfo(applicationDirectoryFromArgs()).isDir());
    }

    void linesFromThreadsStayWhole()
    {
        diag::Capture cap;
        // Six threads each write 300 lines through diag::out at the same time, 1800 in all, while
        // one capture collects them.
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back(QThread::create([t] {
                for (int i = 0; i < 300; ++i)
                    diag::out(QStringLiteral("thread"), t, QStringLiteral("line"), i, QStringLiteral("末尾"));
            }));
            threads.back()->start();
        }
        for (auto &th : threads)
            QVERIFY(th->wait(20000));
        const QStringList l = cap.lines();
        QCOMPARE(l.size(), 6 * 300);
        // Each line must be whole: its pieces joined by single spaces, with no text from another
        // thread mixed in.
        const QRegularExpression whole("^thread \\d line \\d+ 末尾$");
        for (const QString &line : l)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
        // diag::piece renders a string list in a bracketed, quoted form: {"a", "b"} becomes "['a',
        // 'b']".
        QCOMPARE(diag::piece(QStringList({"a", "b"})), QString("['a', 'b']"));
    }
};

// QTEST_MAIN supplies main() and an application object for the widgets, and the moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(AppShellTest)
#include "test_app_shell.moc"
