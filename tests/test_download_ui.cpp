// The window's side of a download, through the real window and a local HTTPS
// server: selection, the select-all toggle, launch, status cells, progress
// bars, the completion poll, and closing the window while downloads run.
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "download/RunProgress.h"
#include "fakes/FakeServer.h"
#include "support/TableCells.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class DownloadUiTest : public QObject {
    Q_OBJECT
    FakeServer tls;
    ReleaseGate release;
    ReleaseGate pace;  // the paced video goes at full speed once open
    ReleaseGate hold;  // the held videos go 1 KiB per 10 ms until open
    std::atomic<int> flakyCalls{0};
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    QString url(const QString &path) const { return tls.baseUrl() + path; }
    QString saveFolder() const { return dir->path() + QStringLiteral("/save_video"); }

    void addSingle(const QString &title, const QString &address, const QString &author = QStringLiteral("作者"))
    {
        w->add_row({".", title, address, author, "未下载"}, w->tableWidget);
    }
    void addBatch(const QString &title, const QString &address)
    {
        w->add_row({".", title, address, "作者", "2024-01-31 16:00:00", "未下载"}, w->tableWidget_3);
    }

    // Triggers the context menu's one action while the menu is open.
    QStringList chooseFromContextMenu(bool batch)
    {
        QStringList seen;
        QTimer::singleShot(0, this, [this, &seen] {
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                for (QMenu *m : w->findChildren<QMenu *>())
                    if (m->isVisible())
                        menu = m;
            }
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                seen << a->text();
            if (!menu->actions().isEmpty())
                menu->actions().first()->trigger();
            menu->close();
        });
        if (batch)
            w->showContextMenu_batch_dy(QPoint(5, 5));
        else
            w->showContextMenu(QPoint(5, 5));
        return seen;
    }

private slots:
    void initTestCase()
    {
        auto &s = tls.server();
        s.Get(R"(/v/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(std::string(std::stoul(req.matches[1].str()), 'v'), "video/mp4");
        });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        serveSlowVideo(s, "/slow", release);
        // 400 KiB, paced until the test has seen it under way.
        servePacedVideo(s, "/paced", 400, 'p', pace);
        // n KiB, slow while the gate is shut, full speed once it opens.
        s.Get(R"(/held/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            res.set_content_provider(std::stoul(req.matches[1].str()) * 1024, "video/mp4",
                                     [this](size_t, size_t length, httplib::DataSink &sink) {
                                         hold.waitFor(std::chrono::milliseconds(10));
                                         const std::string piece(std::min<size_t>(1024, length), 'h');
                                         sink.write(piece.data(), piece.size());
                                         return true;
                                     });
        });
        // 503 on the first request, then 50 KiB.
        s.Get("/flaky", [this](const httplib::Request &, httplib::Response &res) {
            if (flakyCalls++ == 0) {
                res.status = 503;
                res.set_content("busy", "text/plain");
                return;
            }
            res.set_content(std::string(50 * 1024, 'f'), "video/mp4");
        });
        s.Get("/always503", [](const httplib::Request &, httplib::Response &res) {
            res.status = 503;
            res.set_content("busy", "text/plain");
        });
        // Announces 20 KiB and drops the connection after 4.
        s.Get("/drop", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(20 * 1024, "video/mp4", [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset >= 4 * 1024)
                    return false;
                const std::string piece(1024, 'd');
                sink.write(piece.data(), piece.size());
                return true;
            });
        });
        s.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        tls.start();
    }
    void cleanupTestCase()
    {
        release.open();
        pace.open();
        hold.open();
        tls.stop();
    }

    void init()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", tls.host()}});
        hold.close();
        flakyCalls = 0;
        Downloader::setDefaultRetryTimeScale(0.01);
        w = std::make_unique<Reelwick>(dir->path());
        // Let the start-up version check finish so it cannot write into the labels.
        QTRY_VERIFY_WITH_TIMEOUT(w->m_versionCheck.isNull(), 20000);
    }
    void cleanup() { w.reset(); }

    void threeRowsSecondFails()
    {
        addSingle("t0", url("/v/2000"));
        addSingle("t1", url("/missing"));
        addSingle("t2", url("/v/3000"));
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        diag::Capture cap;
        w->Download_button->click();
        QVERIFY(w->check_downloaders_timer);
        QCOMPARE(w->check_downloaders_timer->interval(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 2，失败 1）"), 20000);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("下载完成"));
        QCOMPARE(cell(w->tableWidget, 1, 4), QStringLiteral("下载错误"));
        QCOMPARE(cell(w->tableWidget, 2, 4), QStringLiteral("下载完成"));
        QVERIFY(!w->check_downloaders_timer->isActive());
        QCOMPARE(filesBelow(saveFolder()), QStringList({"t0.mp4", "t2.mp4"}));
        QCOMPARE(w->progressBar->value(), 100);
        const QStringList l = cap.lines();
        const int done = l.indexOf("所有下载器已完成任务。");
        for (int row = 0; row < 3; ++row) {
            const int at = l.indexOf("Download finished: " + QString::number(row));
            QVERIFY(at >= 0 && at < done);
        }
        QCOMPARE(l.count("所有下载器已完成任务。"), 1);
    }

    void rowsOneAndThreeOfFive()
    {
        for (int row = 0; row < 5; ++row)
            addSingle(QStringLiteral("t%1").arg(row),
                      row == 3 ? url("/missing") : url(QStringLiteral("/v/%1").arg(100 + row)),
                      QStringLiteral("a%1").arg(row));
        box(w->tableWidget, 1)->setChecked(true);
        box(w->tableWidget, 3)->setChecked(true);
        diag::Capture cap;
        w->Download_button->click();
        QVERIFY(cap.contains(QStringLiteral("Selected rows and title data: [(1, '%1', 't1', 'a1'), (3, '%2', 't3', 'a3')]")
                                 .arg(url("/v/101"), url("/missing"))));
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 1）"), 20000);
        QCOMPARE(cell(w->tableWidget, 1, 4), QStringLiteral("下载完成"));
        QCOMPARE(cell(w->tableWidget, 3, 4), QStringLiteral("下载错误"));
        for (int row : {0, 2, 4})
            QCOMPARE(cell(w->tableWidget, row, 4), QStringLiteral("未下载"));
        QCOMPARE(filesBelow(saveFolder()), QStringList{"t1.mp4"});
    }

    void batchPageWritesItsOwnColumnAndLabel()
    {
        addBatch("b0", url("/v/100"));
        addBatch("b1", url("/missing"));
        box(w->tableWidget_3, 0)->setChecked(true);
        box(w->tableWidget_3, 1)->setChecked(true);
        w->Download_button_3->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_7->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 1）"), 20000);
        QCOMPARE(cell(w->tableWidget_3, 0, 5), QStringLiteral("下载完成"));
        QCOMPARE(cell(w->tableWidget_3, 1, 5), QStringLiteral("下载错误"));
        QCOMPARE(cell(w->tableWidget_3, 0, 4), QStringLiteral("2024-01-31 16:00:00"));
        QCOMPARE(w->progressBar_3->value(), 100);
    }

    void selectAllToggle_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<QList<bool>>("after");
        for (bool batch : {false, true}) {
            const char *page = batch ? "batch: " : "single: ";
            QTest::newRow(qPrintable(QString(page) + "partly ticked"))
                << batch << QList<bool>{true, false, true} << QList<bool>{true, true, true};
            QTest::newRow(qPrintable(QString(page) + "none ticked"))
                << batch << QList<bool>{false, false} << QList<bool>{true, true};
            QTest::newRow(qPrintable(QString(page) + "all ticked"))
                << batch << QList<bool>{true, true, true} << QList<bool>{false, false, false};
            QTest::newRow(qPrintable(QString(page) + "empty")) << batch << QList<bool>{} << QList<bool>{};
        }
    }
    void selectAllToggle()
    {
        QFETCH(bool, batch);
        QFETCH(QList<bool>, before);
        QFETCH(QList<bool>, after);
        QTableWidget *table = batch ? w->tableWidget_3 : w->tableWidget;
        for (int i = 0; i < before.size(); ++i) {
            if (batch)
                addBatch("x", "y");
            else
                addSingle("x", "y");
            box(table, i)->setChecked(before.at(i));
        }
        QCOMPARE(chooseFromContextMenu(batch),
                 (QStringList{"选择状态切换", "停止下载", "重试失败项", "打开保存文件夹"}));
        QCOMPARE(ticks(table), after);
        QCOMPARE(table->rowCount(), before.size());
        // The other table is untouched.
        QCOMPARE((batch ? w->tableWidget : w->tableWidget_3)->rowCount(), 0);
        // Used again: all cleared (or, from all cleared, all ticked).
        if (batch)
            w->selectAllRows_3_batch();
        else
            w->selectAllRows();
        for (bool on : ticks(table))
            QCOMPARE(on, !after.first());
    }

    void nothingTickedStartsNothing_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single page") << false;
        QTest::newRow("batch page") << true;
    }
    void nothingTickedStartsNothing()
    {
        QFETCH(bool, batch);
        if (batch)
            addBatch("b0", url("/v/100"));
        else
            addSingle("s0", url("/v/100"));
        diag::Capture cap;
        (batch ? w->Download_button_3 : w->Download_button)->click();
        QCOMPARE((batch ? w->label_7 : w->label_3)->text(), QStringLiteral("未选择任何视频"));
        QVERIFY(cap.contains("未选择任何视频"));
        QVERIFY(!w->downloader);
        QVERIFY(!w->check_downloaders_timer);
        QCOMPARE(cell(batch ? w->tableWidget_3 : w->tableWidget, 0, batch ? 5 : 4), QStringLiteral("未下载"));
        QVERIFY(filesBelow(saveFolder()).isEmpty());
    }

    // A good and a failing row: the good one shows its percentage while it
    // downloads, the failed one says why in its tooltip, the label counts both.
    void rowsSayWhatTheyDo()
    {
        addSingle("good", url("/paced"));
        addSingle("gone", url("/missing"));
        box(w->tableWidget, 0)->setChecked(true);
        box(w->tableWidget, 1)->setChecked(true);
        w->progressBar->setValue(55);
        w->show();
        diag::Capture cap;
        w->Download_button->click();
        QCOMPARE(w->progressBar->value(), 0);  // a new download starts from 0
        QTRY_VERIFY_WITH_TIMEOUT(cell(w->tableWidget, 0, 4).startsWith(QStringLiteral("下载中 ")), 10000);
        QVERIFY(cell(w->tableWidget, 0, 4).endsWith(QLatin1Char('%')));
        pace.open();  // seen: the rest may come at full speed
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 1）"), 20000);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("下载完成"));
        QCOMPARE(cell(w->tableWidget, 1, 4), QStringLiteral("下载错误"));
        QCOMPARE(w->tableWidget->item(1, 4)->toolTip(), QStringLiteral("服务器返回状态码 404"));
        QCOMPARE(w->progressBar->value(), 100);  // the exact last value, whatever was painted
        QVERIFY(!w->check_downloaders_timer->isActive());
        // The stdout line stays as it was; the end comes after both rows.
        QCOMPARE(cap.lines().count("所有下载器已完成任务。"), 1);
        const int done = cap.lines().indexOf("所有下载器已完成任务。");
        QVERIFY(cap.lines().indexOf("Download finished: 0") < done);
        QVERIFY(cap.lines().indexOf("Download finished: 1") < done);
    }

    void failedSelectionStillEndsThePoll()
    {
        // A checked row without its text cells.
        w->tableWidget->insertRow(0);
        auto *b = new QCheckBox();
        b->setChecked(true);
        w->tableWidget->setCellWidget(0, 0, b);
        diag::Capture cap;
        QVERIFY(!w->check_selected_checkboxes(w->tableWidget));
        QCOMPARE(w->label_3->text(), QStringLiteral("选择状态检查失败"));
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 0）"), 5000);
        QVERIFY(cap.contains("多线程处理错误"));
        QVERIFY(cap.lines().count("选择状态检查失败") == 2);
        // The batch page's selection failure is shown in label_3 as well.
        w->label_3->clear();
        w->tableWidget_3->insertRow(0);
        auto *c = new QCheckBox();
        c->setChecked(true);
        w->tableWidget_3->setCellWidget(0, 0, c);
        QVERIFY(!w->check_selected_checkboxes(w->tableWidget_3));
        QCOMPARE(w->label_3->text(), QStringLiteral("选择状态检查失败"));
    }

    void progressBarsIgnoreValuesOutOfRange()
    {
        w->update_progress(40);
        w->update_progress(150);
        w->update_progress(-1);
        QCOMPARE(w->progressBar->value(), 40);
        w->update_progress_batch(7);
        w->update_progress_batch(101);
        QCOMPARE(w->progressBar_3->value(), 7);
        QCOMPARE(w->progressBar->value(), 40);
    }

    void statusOfAVanishedRowChangesNothing()
    {
        addSingle("t0", "x");
        diag::Capture cap;
        w->download_finished(5);
        w->down_error_b_dy_singe(-1);
        w->down_error_b_dy_batch(0);
        w->download_finished_batch(3);
        QCOMPARE(w->tableWidget->rowCount(), 1);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("未下载"));
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QVERIFY(cap.contains("Download finished: 5"));
        QVERIFY(!cap.contains("下载状态更新错误"));
        w->down_error_b_dy_singe(0);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("下载错误"));
    }

    // One queue per page: "下载" again mid-run starts only the rows that are
    // not queued or downloading (nor of a video being fetched), says how many
    // it left, and every video is written once.
    void secondPressStartsOnlyTheOthers()
    {
        addSingle("a", url("/held/1000?video_id=a"));
        addSingle("b", url("/held/1000?video_id=b"));
        addSingle("c", url("/v/1000?video_id=c"));
        addSingle("a again", url("/held/1000?video_id=a"));
        box(w->tableWidget, 0)->setChecked(true);
        box(w->tableWidget, 1)->setChecked(true);
        w->Download_button->click();
        const QPointer<Downloader> first = w->downloader;
        QTRY_COMPARE_WITH_TIMEOUT(tls.requestsTo("/held/1000").size(), 2, 10000);
        // Only running rows ticked: nothing starts.
        diag::Capture cap;
        w->Download_button->click();
        QCOMPARE(w->label_3->text(), QStringLiteral("2 个视频已在下载中"));
        QVERIFY(w->downloader == first);
        // With one more row and a row of a video being fetched: only the new one starts.
        box(w->tableWidget, 2)->setChecked(true);
        box(w->tableWidget, 3)->setChecked(true);
        w->Download_button->click();
        QCOMPARE(w->label_3->text(), QStringLiteral("3 个视频已在下载中"));
        QVERIFY(w->downloader != first);
        QVERIFY(cap.contains("Selected rows and title data: [(0, '" + url("/held/1000?video_id=a") + "', 'a', '作者'), (1, '"
                             + url("/held/1000?video_id=b") + "', 'b', '作者'), (2, '" + url("/v/1000?video_id=c")
                             + "', 'c', '作者'), (3, '" + url("/held/1000?video_id=a") + "', 'a again', '作者')]"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 2, 4), QStringLiteral("下载完成"), 10000);
        hold.open();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 3，失败 0）"), 20000);
        QCOMPARE(filesBelow(saveFolder()), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        QCOMPARE(tls.requestsTo("/held/1000").size(), 2);
        QCOMPARE(cell(w->tableWidget, 3, 4), QStringLiteral("未下载"));
        QCOMPARE(cap.lines().count("所有下载器已完成任务。"), 1);
    }

    // Within one press, two rows of one video write one file, skipping on or off.
    void rowsOfOneVideoWriteOneFile()
    {
        w->skip_downloaded_checkBox->setChecked(false);
        addSingle("x", url("/v/3000?video_id=x"));
        addSingle("x", url("/v/3000?video_id=x"));
        box(w->tableWidget, 0)->setChecked(true);
        box(w->tableWidget, 1)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 2，失败 0）"), 20000);
        QCOMPARE(filesBelow(saveFolder()), QStringList{"x.mp4"});
        QCOMPARE(QStringList({cell(w->tableWidget, 0, 4), cell(w->tableWidget, 1, 4)}).count(QStringLiteral("已存在")), 1);
        // The "已存在" row says which file it stands for.
        const int exists = cell(w->tableWidget, 0, 4) == QStringLiteral("已存在") ? 0 : 1;
        QCOMPARE(w->tableWidget->item(exists, 4)->toolTip(), QStringLiteral("已存在：同一视频由本次下载的另一行保存"));
        // Known to the history: the tooltip names the file found.
        w->skip_downloaded_checkBox->setChecked(true);
        box(w->tableWidget, 0)->setChecked(true);
        box(w->tableWidget, 1)->setChecked(false);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 0, 4), QStringLiteral("已存在"), 20000);
        QCOMPARE(w->tableWidget->item(0, 4)->toolTip(),
                 QStringLiteral("已存在：") + history::canonicalPath(saveFolder() + QStringLiteral("/x.mp4")));
    }

    // What the page shows is true now: queued rows wait (whatever an earlier
    // run wrote), rows a stop kept from starting say so and are counted, the
    // bar keeps the bytes really done, "清除" ends the status line with the
    // stopped rows, and a new parse empties the bar.
    void statesAreNeverStale()
    {
        w->spinBox_th->setValue(1);
        addSingle("first", url("/held/200?video_id=h1"));
        addSingle("second", url("/held/200?video_id=h2"));
        addSingle("third", url("/held/200?video_id=h3"));
        w->tableWidget->item(2, 4)->setText(QStringLiteral("下载完成"));  // an earlier run's word
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->Download_button->click();
        QCOMPARE(cell(w->tableWidget, 1, 4), QStringLiteral("等待中"));
        QCOMPARE(cell(w->tableWidget, 2, 4), QStringLiteral("等待中"));
        QTRY_VERIFY_WITH_TIMEOUT(cell(w->tableWidget, 0, 4).startsWith(QStringLiteral("下载中")), 10000);
        w->stop_download();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 0，已停止 3）"),
                                  10000);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(w->tableWidget, row, 4), QStringLiteral("已停止"));
        QVERIFY2(w->progressBar->value() < 50, qPrintable(QString::number(w->progressBar->value())));

        // 清除 while rows download: the line ends with the rows it stopped.
        addSingle("fourth", url("/held/200?video_id=h4"));
        addSingle("fifth", url("/held/200?video_id=h5"));
        for (int row = 0; row < w->tableWidget->rowCount(); ++row)
            box(w->tableWidget, row)->setChecked(row >= 3);
        w->Download_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(cell(w->tableWidget, 3, 4).startsWith(QStringLiteral("下载中")), 10000);
        w->clearConfirm = [] { return true; };
        w->clear();
        QCOMPARE(w->tableWidget->rowCount(), 0);
        QCOMPARE(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 0，已停止 2）"));

        // A new parse: the bar of the last run goes back to nothing.
        w->progressBar->setValue(100);
        w->dy_single();
        QCOMPARE(w->progressBar->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w->parseRunning(w->parse), 10000);
    }

    // The bar follows the bytes of the whole run: with a retry and a 404 it
    // never goes back, and reaches 100 only once every row has ended; the
    // status line counts ended rows, speed and time left meanwhile.
    void barAndStatusLineFollowTheWholeRun()
    {
        addSingle("big", url("/held/300?video_id=big"));
        addSingle("flaky", url("/flaky"));
        addSingle("gone", url("/missing"));
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->progressBar->setValue(70);
        QList<int> values;
        QList<bool> allEndedAt;
        const auto ended = [this] {
            for (int row = 0; row < 3; ++row) {
                const QString c = cell(w->tableWidget, row, 4);
                if (c != QStringLiteral("下载完成") && c != QStringLiteral("下载错误"))
                    return false;
            }
            return true;
        };
        connect(w->progressBar, &QProgressBar::valueChanged, this, [&](int v) {
            values << v;
            allEndedAt << ended();
        });
        QStringList lines;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (lines.isEmpty() || lines.last() != w->label_3->text())
                lines << w->label_3->text();
        });
        watch.start(20);
        w->Download_button->click();
        QCOMPARE(w->progressBar->value(), 0);
        // The big row is under way: its tooltip shows its bytes and speed.
        QTRY_VERIFY_WITH_TIMEOUT(w->tableWidget->item(0, 4)->toolTip().contains(QStringLiteral(" / 300.0 KB · ")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w->label_3->text().startsWith(QStringLiteral("下载中 2/3 · ")), 10000);
        hold.open();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 2，失败 1）"), 20000);
        QCOMPARE(flakyCalls.load(), 2);
        QVERIFY(!values.isEmpty());
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(values.at(i) >= values.at(i - 1), qPrintable(QString::number(i)));
        QCOMPARE(values.last(), 100);
        QCOMPARE(values.count(100), 1);
        QVERIFY(allEndedAt.last());
        QVERIFY(values.at(values.size() - 2) < 100);
        const QRegularExpression form(QStringLiteral(
            "^下载中 [0-3]/3 · \\d+(\\.\\d)? (B|KB|MB)/s · (剩余约 (\\d+ 分 )?\\d+ 秒|剩余时间未知)$"));
        int running = 0;
        for (const QString &l : qAsConst(lines))
            if (l.startsWith(QStringLiteral("下载中 "))) {
                ++running;
                QVERIFY2(form.match(l).hasMatch(), qPrintable(l));
            }
        QVERIFY(running > 0);
    }

    // A row on the post path (an image post: several files) shows its bytes
    // as a video's row does: the size tooltip, speed and time left.
    void postPathRowShowsItsBytes()
    {
        post::Post images;
        images.awemeId = QStringLiteral("7300000000000000077");
        images.kind = post::Kind::Images;
        for (const QString &address : {url("/held/100?i=1"), url("/held/100?i=2")}) {
            post::Image image;
            image.urls = QStringList{address};
            images.images << image;
        }
        w->add_row({".", "images", url("/note/7300000000000000077"), "作者", "未下载"}, w->tableWidget, images);
        box(w->tableWidget, 0)->setChecked(true);
        w->Download_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->tableWidget->item(0, 4)->toolTip().contains(QStringLiteral(" / 100.0 KB · ")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            QRegularExpression(QStringLiteral("^下载中 0/1 · \\d+(\\.\\d)? (B|KB|MB)/s · 剩余约 "))
                .match(w->label_3->text()).hasMatch(),
            10000);
        hold.open();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 0）"), 20000);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("下载完成"));
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("ended");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("speed");
        QTest::addColumn<qint64>("left");  // negative: not known
        QTest::addColumn<QString>("text");
        QTest::newRow("example") << 3 << 54 << 12.5 * 1024 * 1024 << qint64(80)
                                 << QStringLiteral("下载中 3/54 · 12.5 MB/s · 剩余约 1 分 20 秒");
        QTest::newRow("not known yet") << 0 << 2 << 0.0 << qint64(-1)
                                       << QStringLiteral("下载中 0/2 · 0 B/s · 剩余时间未知");
        QTest::newRow("kilobytes, seconds") << 1 << 4 << 100.0 * 1024 << qint64(45)
                                            << QStringLiteral("下载中 1/4 · 100.0 KB/s · 剩余约 45 秒");
        QTest::newRow("bytes, whole minute") << 0 << 1 << 512.0 << qint64(60)
                                             << QStringLiteral("下载中 0/1 · 512 B/s · 剩余约 1 分 0 秒");
        QTest::newRow("hours") << 10 << 20000 << 2.0 * 1024 * 1024 * 1024 << qint64(2 * 3600 + 5 * 60 + 7)
                               << QStringLiteral("下载中 10/20000 · 2.0 GB/s · 剩余约 2 小时 5 分");
    }
    void statusTexts()
    {
        QFETCH(int, ended);
        QFETCH(int, rows);
        QFETCH(double, speed);
        QFETCH(qint64, left);
        QFETCH(QString, text);
        QCOMPARE(runtext::status(ended, rows, speed, left < 0 ? std::nullopt : std::optional<qint64>(left)), text);
    }

    // The run's arithmetic: unknown sizes count by rows, ended rows whole,
    // never backwards, 100 only at the end; speed over three seconds.
    void runProgressArithmetic()
    {
        RunProgress run;
        for (int row : {0, 1, 2, 3})
            run.addRow(row);
        QCOMPARE(run.percent(), 0);
        run.endRow(3, RunProgress::Exists);  // no size known: one row of four
        QCOMPARE(run.percent(), 25);
        run.setBytes(0, 500, 1000);          // the others expected as large as row 0
        QCOMPARE(run.percent(), 37);         // (500 + 1000) of 4000
        run.setBytes(0, 0, 1000);            // a try that starts again
        QCOMPARE(run.percent(), 37);
        run.endRow(1, RunProgress::Failed);  // whole
        run.endRow(2, RunProgress::Stopped); // what it fetched: nothing
        QCOMPARE(run.percent(), 50);
        run.setBytes(0, 1000, 1000);         // all bytes, not yet ended
        QCOMPARE(run.percent(), 75);
        run.endRow(0, RunProgress::Done);
        QCOMPARE(run.percent(), 75);         // a stopped run ends at the bytes really done
        RunProgress whole;
        whole.addRow(0);
        whole.addRow(1);
        whole.endRow(0, RunProgress::Failed);
        QCOMPARE(whole.percent(), 50);
        whole.endRow(1, RunProgress::Done);
        QCOMPARE(whole.percent(), 100);
        QCOMPARE(QList<int>({run.succeeded(), run.failed(), run.stopped()}), QList<int>({2, 1, 1}));
        QCOMPARE(run.bytesReceived(), qint64(1500));
        QCOMPARE(runtext::end(2, 1, 1), QStringLiteral("所有下载器已完成任务。（成功 2，失败 1，已停止 1）"));
        QCOMPARE(runtext::end(2, 1, 0), QStringLiteral("所有下载器已完成任务。（成功 2，失败 1）"));

        RunProgress speed;
        speed.addRow(0);
        speed.sample(0);
        QCOMPARE(speed.speed(), 0.0);
        QVERIFY(!speed.secondsLeft());
        speed.setBytes(0, 3000, 10000);
        speed.sample(1000);
        speed.setBytes(0, 6000, 10000);
        speed.sample(2000);
        QCOMPARE(speed.speed(), 3000.0);
        QCOMPARE(*speed.secondsLeft(), qint64(2));  // 4000 left at 3000/s
        speed.sample(5000);                          // nothing for three seconds
        QCOMPARE(speed.speed(), 0.0);
    }

    // A failed row always says why in its tooltip, after its retries too; a
    // redirect loop has its own cause.
    void failedRowsKeepTheirCause()
    {
        addSingle("drop", url("/drop"));
        addSingle("busy", url("/always503"));
        addSingle("loop", url("/loop"));
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 3）"), 30000);
        QCOMPARE(tls.requestsTo("/always503").size(), 4);  // three retries
        QCOMPARE(w->tableWidget->item(1, 4)->toolTip(), QStringLiteral("服务器返回状态码 503"));
        QCOMPARE(w->tableWidget->item(2, 4)->toolTip(), QStringLiteral("重定向次数过多"));
        const QString dropped = w->tableWidget->item(0, 4)->toolTip();
        QVERIFY2(!dropped.isEmpty() && dropped != QStringLiteral("下载错误"), qPrintable(dropped));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(w->tableWidget, row, 4), QStringLiteral("下载错误"));
    }

    // Stopped rows are counted apart from failed ones.
    void stoppedCountedApart()
    {
        addSingle("held", url("/held/400?video_id=h"));
        addSingle("small", url("/v/100"));
        addSingle("gone", url("/missing"));
        for (int row = 0; row < 3; ++row)
            box(w->tableWidget, row)->setChecked(true);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 1, 4), QStringLiteral("下载完成"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(w->tableWidget, 2, 4), QStringLiteral("下载错误"), 10000);
        w->stop_download();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_3->text(), QStringLiteral("所有下载器已完成任务。（成功 1，失败 1，已停止 1）"), 10000);
        QCOMPARE(cell(w->tableWidget, 0, 4), QStringLiteral("已停止"));
        QVERIFY(w->progressBar->value() < 100);  // the held row's bytes are not all there
    }

    // 清除 while the page's rows download asks first: no keeps everything
    // going, yes stops them (each keeps its .part) and empties the table.
    void clearWhileDownloadingAsks_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("single page") << false;
        QTest::newRow("batch page") << true;
    }
    void clearWhileDownloadingAsks()
    {
        QFETCH(bool, batch);
        QTableWidget *table = batch ? w->tableWidget_3 : w->tableWidget;
        if (batch)
            addBatch("c0", url("/slow?video_id=c0"));
        else
            addSingle("c0", url("/slow?video_id=c0"));
        box(table, 0)->setChecked(true);
        (batch ? w->Download_button_3 : w->Download_button)->click();
        const QPointer<Downloader> running = w->downloader;
        // The download has begun writing (its .part is made empty when the
        // name is claimed, and an empty one is removed when the row stops).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saveFolder() + "/c0.mp4.part").size() > 0, 10000);
        int asked = 0;
        bool answer = false;
        w->clearConfirm = [&] {
            ++asked;
            return answer;
        };
        // The other page's 清除 has nothing running: it asks nothing.
        (batch ? w->Clear : w->Clear_3)->click();
        QCOMPARE(asked, 0);
        (batch ? w->Clear_3 : w->Clear)->click();
        QCOMPARE(asked, 1);
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(running && running->isRunning());
        answer = true;
        (batch ? w->Clear_3 : w->Clear)->click();
        QCOMPARE(asked, 2);
        QCOMPARE(table->rowCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!running || running->isFinished(), 10000);
        QCOMPARE(filesBelow(saveFolder()), (QStringList{"c0.mp4.meta", "c0.mp4.part"}));
        // A row added afterwards is not touched by the stopped download.
        if (batch)
            addBatch("n0", url("/v/10"));
        else
            addSingle("n0", url("/v/10"));
        QTRY_VERIFY_WITH_TIMEOUT(!running || running->allDelivered(), 10000);
        QCOMPARE(cell(table, 0, batch ? 5 : 4), QStringLiteral("未下载"));
        // With nothing running 清除 just empties.
        (batch ? w->Clear_3 : w->Clear)->click();
        QCOMPARE(asked, 2);
        QCOMPARE(table->rowCount(), 0);
    }

    void closeWhileDownloading()
    {
        // Two videos (one video in two rows would make one request).
        addSingle("s0", url("/slow?video_id=s0"));
        addSingle("s1", url("/slow?video_id=s1"));
        box(w->tableWidget, 0)->setChecked(true);
        box(w->tableWidget, 1)->setChecked(true);
        w->Download_button->click();
        const QPointer<Downloader> first = w->downloader;
        QVERIFY(first);
        // Both have begun writing (a .part is made empty when its name is claimed).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saveFolder() + "/s0.mp4.part").size() > 0
                                     && QFileInfo(saveFolder() + "/s1.mp4.part").size() > 0,
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w->progressBar->value() > 0, 10000);

        // A launch from the batch page takes over the poll; the running worker
        // is kept until its thread ends.
        const QPointer<QTimer> firstTimer = w->check_downloaders_timer;
        addBatch("b0", url("/missing"));
        box(w->tableWidget_3, 0)->setChecked(true);
        w->Download_button_3->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->label_7->text(), QStringLiteral("所有下载器已完成任务。（成功 0，失败 1）"), 5000);
        QVERIFY(firstTimer.isNull());
        QVERIFY(first);
        QVERIFY(first->isRunning());
        // The earlier download's rows still show their progress.
        QTRY_VERIFY_WITH_TIMEOUT(cell(w->tableWidget, 0, 4).startsWith(QStringLiteral("下载中 ")), 5000);

        diag::Capture cap;
        w.reset();  // closing the window stops and waits for every download
        // No file under a final name; each partial body stays as .part + .meta for a later try.
        QCOMPARE(filesBelow(saveFolder()), (QStringList{"s0.mp4.meta", "s0.mp4.part", "s1.mp4.meta", "s1.mp4.part"}));
        // Both stopped downloads were reported as failed, none as finished.
        QCOMPARE(cap.lines().count("下载错误"), 2);
        QCOMPARE(cap.lines().count("the download was stopped"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);  // freed once its thread ended
    }
};

QTEST_MAIN(DownloadUiTest)
#include "test_download_ui.moc"
