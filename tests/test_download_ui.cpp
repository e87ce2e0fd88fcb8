// The window's side of a download, through the real window and a local HTTPS
// server: selection, the select-all toggle, launch, status cells, progress
// bars, the completion poll, and closing the window while downloads run.
#include "app/Reelwick.h"
#include "support/TableCells.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "fakes/FakeServer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QMenu>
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
        tls.start();
    }
    void cleanupTestCase()
    {
        release.open();
        pace.open();
        tls.stop();
    }

    void init()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", tls.host()}});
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
        QTRY_COMPARE_WITH_TIMEOUT(filesBelow(saveFolder()).filter(".part").size(), 2, 10000);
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
