// Following authors: only what is new, collections, the pace of the
// platform's API and its refusals, and "全部更新" over followed entries;
// against a local signing service and local post-list pages.
#include "app/follow/FollowPage.h"
#include "app/follow/UpdateLock.h"
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "download/History.h"
#include "fakes/FakePostList.h"
#include "fakes/FakeSigner.h"
#include "net/RequestPace.h"
#include "parsing/BatchDates.h"
#include "parsing/Worker_dy_batach.h"
#include "support/HistoryWriteLock.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {
// The same key, claim key and user are given to the fake signing service and to the profile, so
// the requests the client signs match what the fake expects.
const QString kKey = QStringLiteral("follow-key-00016");
const qint64 kClaimKey = 417;
const QString kUser = QStringLiteral("abcd");

// Reads one query parameter from a recorded request. Despite its name, it is also used for mix_id
// and count.
QString cursorOf(const RecordedRequest &r, const QString &key) { return QUrlQuery(r.query()).queryItemValue(key); }
} // namespace

class FollowTest : public QObject {
    Q_OBJECT
    FakeSigner signer{kKey, kClaimKey, kUser};
    FakePostList posts;
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    // Points the platform host at the fake post list and the signing host at the fake signer.
    // Timeouts of a few seconds, two page tries and a 20 ms page pause keep each test short.
    QMap<QString, QString> profileValues() const
    {
        return {{"platform/web_host", posts.host()},
                {"platform/post_webid", "7300000000000000002"},
                {"platform/cookie_author", "ttwid=follow-cookie-text"},
                {"maker/server_host", signer.host()},
                {"maker/signing_key", kKey},
                {"maker/claim_key", QString::number(kClaimKey)},
                {"maker/claim_username", kUser},
                {"network/connect_timeout_ms", "2000"},
                {"network/stall_timeout_ms", "3000"},
                {"network/page_tries", "2"},
                {"network/page_pause_ms", "20"}};
    }

    // A new TestAppDir is made for each window, and the profile is written before the window is
    // built. The test then waits up to 10 s for m_versionCheck to clear before any step.
    void openWindow()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile(profileValues());
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
    }

    // Builds a profile for tests that drive Worker_dy_batach without a window: testProfile with
    // the fake hosts, plus the signer's key, claim key and user.
    Profile signedProfile() const
    {
        Profile p = testProfile(posts.host(), QString(), signer.host());
        p.signingKey = kKey;
        p.claimKey = kClaimKey;
        p.claimUsername = kUser;
        return p;
    }

    // This path is usable only after openWindow has created dir.
    QString historyFile() const { return dir->path() + QStringLiteral("/config_setting/history.sqlite"); }

    // Records a downloaded video in the window's history.
    void remember(const FakeVideo &v)
    {
        history::History h(historyFile());
        history::Record r;
        // The video's uri is stored as videoId. A remembered video is then treated as known by the
        // listings in the tests below; its path is recorded but never opened.
        r.videoId = v.uri;
        r.title = v.desc;
        r.path = QStringLiteral("/nowhere/") + v.uri + QStringLiteral(".mp4");
        QVERIFY(h.add(r));
        h.close();
    }

    QString author(const QString &id) const { return QStringLiteral("https://") + posts.host() + QStringLiteral("/user/") + id; }

    // Both dates are set to the same day before dy_batch runs. The test waits up to 20 s for the
    // batch worker to finish, then calls gui::flush before the table and label are read.
    void batch(const QString &address)
    {
        w->lineEdit_5->setText(address);
        w->dateEdit->setDate(QDate(2000, 1, 1));
        w->dateEdit_2->setDate(QDate(2000, 1, 1));
        w->dy_batch();
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), 20000);
        gui::flush();
    }

    // Collects column 1 of each row in table order; tests compare it with the fake videos' desc
    // values.
    QStringList titles() const
    {
        QStringList out;
        for (int r = 0; r < w->tableWidget_3->rowCount(); ++r)
            out << w->tableWidget_3->item(r, 1)->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Both servers start once for the whole run. The post list checks each request's signature
        // with FakeSigner::signatureFor, the fake signer's own computation.
        signer.start();
        posts.start();
        posts.setSignatureCheck([](const QString &address) { return FakeSigner::signatureFor(address); });
    }

    // Each test starts with no pages, no recorded requests and a reset net::pace, so earlier tests
    // do not space this one. Pauses are scaled by 0.001, so a 5 s back-off takes 5 ms.
    void init()
    {
        posts.clearPages();
        posts.server().clearRequests();
        net::pace::reset();
        Worker_dy_batach::setPauseScale(0.001);
    }

    void cleanup()
    {
        // The window is destroyed before its directory. The pause scale is set back to 1.0 because
        // setPauseScale is static and outlives the test.
        w.reset();
        dir.reset();
        Worker_dy_batach::setPauseScale(1.0);
    }

    // Page 1 starts with a pinned post that was downloaded before: it is
    // left out and does not stop the listing; page 2's first known post
    // ends it, and page 3 is never asked for.
    void onlyNewStopsAtFirstKnownPost()
    {
        QList<FakeVideo> one = FakePostList::videos(3, QStringLiteral("n1"), 1706716800);
        one[0].pinned = true;
        const QList<FakeVideo> two = FakePostList::videos(3, QStringLiteral("n2"), 1700000000);
        // Pages are keyed by the cursor that asks for them. Cursor 0 gives page 1, whose next
        // cursor 1700000000000 gives page 2, and so on; page 3's next cursor of 0 ends the
        // listing.
        posts.setPage(0, FakePostList::pageJson(one, 1700000000000LL));
        posts.setPage(1700000000000LL, FakePostList::pageJson(two, 1690000000000LL));
        posts.setPage(1690000000000LL, FakePostList::pageJson(FakePostList::videos(2, QStringLiteral("n3")), 0));
        openWindow();
        // The pinned first post and page 2's second post are remembered, so page 2's first post is
        // still new and the listing stops at its second.
        remember(one.at(0));
        remember(two.at(1));
        w->m_follow->onlyNew->setChecked(true);
        // Ticking the box stores "True" under SERVER/OnlyNew at once.
        QCOMPARE(w->settings->value(QStringLiteral("SERVER/OnlyNew")).toString(), QStringLiteral("True"));
        diag::Capture cap;
        batch(author(QStringLiteral("MS4wLjABAAAAonly_new")));

        // Only cursors 0 and 1700000000000 were asked, so the known post on page 2 stopped the
        // listing before page 3.
        QCOMPARE(posts.requestedCursors(), QStringList({"0", "1700000000000"}));
        // Page 1's two unpinned posts and page 2's first post are listed. Page 2's known post and
        // the one after it are not.
        QCOMPARE(titles(), QStringList({one.at(1).desc, one.at(2).desc, two.at(0).desc}));
        QVERIFY(cap.contains(Worker_dy_batach::reachedKnownText()));
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));

        // Unticked, the same listing runs to its end.
        w->m_follow->onlyNew->setChecked(false);
        // The table is cleared first, so the row count below covers only the second run.
        w->clear_batch();
        posts.server().clearRequests();
        batch(author(QStringLiteral("MS4wLjABAAAAonly_new")));
        // Unticked, all three pages are fetched and all 3 + 3 + 2 = 8 posts are listed, known ones
        // included.
        QCOMPARE(posts.requestedCursors().size(), 3);
        QCOMPARE(w->tableWidget_3->rowCount(), 8);
    }

    void collectionListedByCursor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("imagePage");   // the middle page holds image posts only
        QTest::newRow("collection") << QStringLiteral("/collection/7310000000000000123") << false;
        QTest::newRow("mix detail") << QStringLiteral("/mix/detail/7310000000000000123?from=share") << false;
        QTest::newRow("image posts only on a page") << QStringLiteral("/collection/7310000000000000123") << true;
    }
    void collectionListedByCursor()
    {
        QFETCH(QString, path);
        QFETCH(bool, imagePage);
        const QString mix = QStringLiteral("7310000000000000123");
        QList<FakeVideo> middle = FakePostList::videos(2, QStringLiteral("c2"));
        if (imagePage)
            for (FakeVideo &v : middle)
                v.images = 2;
        // Collection pages are keyed by offset cursors 0, 20 and 40. The third page carries false
        // where the others carry true, and nothing is asked after cursor 40.
        posts.setCollectionPage(mix, 0, FakePostList::collectionJson(FakePostList::videos(2, QStringLiteral("c1")), 20, true));
        posts.setCollectionPage(mix, 20, FakePostList::collectionJson(middle, 40, true));
        posts.setCollectionPage(mix, 40, FakePostList::collectionJson(FakePostList::videos(1, QStringLiteral("c3")), 41, false));
        openWindow();
        batch(QStringLiteral("https://") + posts.host() + path);

        const QList<RecordedRequest> asked = posts.collectionRequests();
        QStringList cursors;
        // Every collection request carries the mix id, a count of 20 and an X-Bogus parameter in
        // its target.
        for (const RecordedRequest &r : asked) {
            cursors << cursorOf(r, QStringLiteral("cursor"));
            QCOMPARE(cursorOf(r, QStringLiteral("mix_id")), mix);
            QCOMPARE(cursorOf(r, QStringLiteral("count")), QStringLiteral("20"));
            QVERIFY(r.target.contains(QStringLiteral("&X-Bogus=")));
        }
        QCOMPARE(cursors, QStringList({"0", "20", "40"}));
        // 2 + 2 + 1 = 5 rows, and no author post-list page is requested for a collection.
        QCOMPARE(w->tableWidget_3->rowCount(), 5);
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
        QVERIFY(posts.pageRequests().isEmpty());
        // An image post's row is its web page.
        QCOMPARE(w->tableWidget_3->item(2, 2)->text().contains(QStringLiteral("/note/")), imagePage);
    }

    // A collection runs in episode order, so its new episode comes at its
    // end: with only-new the whole collection is listed and only the
    // episodes the history does not know are taken, on the batch page and by
    // "全部更新".
    void collectionGrowsAtItsEnd()
    {
        const QString mix = QStringLiteral("7310000000000000555");
        const QList<FakeVideo> episodes = FakePostList::videos(3, QStringLiteral("ep"), 1700000000);
        posts.setCollectionPage(mix, 0, FakePostList::collectionJson(episodes.mid(0, 2), 20, true));
        posts.setCollectionPage(mix, 20, FakePostList::collectionJson(episodes.mid(2), 21, false));
        openWindow();
        // Episodes 1 and 2 are known. With only-new, both pages are still asked, but only episode
        // 3 becomes a row.
        remember(episodes.at(0));
        remember(episodes.at(1));
        const QString address = QStringLiteral("https://") + posts.host() + QStringLiteral("/collection/") + mix;

        w->m_follow->onlyNew->setChecked(true);
        batch(address);
        QCOMPARE(titles(), QStringList{episodes.at(2).desc});
        // Two requests, although the first page held only known episodes: in a collection, a known
        // entry does not end the listing.
        QCOMPARE(posts.collectionRequests().size(), 2);
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));

        w->lineEdit_5->setText(address);
        // The same collection address is then followed, and clicking "全部更新" downloads its new
        // episode into the saved folder.
        w->m_follow->addFollowed();
        FollowPage *page = w->m_follow;
        const QString folder = dir->path() + QStringLiteral("/saved");
        QDir().mkpath(folder);
        w->lineEdit_2->setText(folder);
        page->updateAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(QStringLiteral("更新完成")), 30000);
        // The status counts 1 entry, 1 new post, 1 success and 0 failures. The single file written
        // belongs to the third episode.
        QCOMPARE(page->status->text(), QStringLiteral("更新完成：作者 1，新作品 1，成功 1，失败 0"));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().contains(QStringLiteral("第3条")), qPrintable(files.first()));
    }

    // An update starts only alone and only with a history it can write:
    // otherwise nothing is asked or downloaded and the page says why; once
    // the holder lets go, the same click updates.
    void updateNeedsTheLockAndAWritableHistory_data()
    {
        QTest::addColumn<bool>("anotherUpdate");   // else: another program holds the history's write lock
        QTest::newRow("another update running") << true;
        QTest::newRow("history write-locked") << false;
    }
    void updateNeedsTheLockAndAWritableHistory()
    {
        QFETCH(bool, anotherUpdate);
        const QString id = QStringLiteral("MS4wLjABAAAAlocked");
        posts.setAuthorPage(id, 0, FakePostList::pageJson(FakePostList::videos(2, QStringLiteral("lk")), 0));
        openWindow();
        w->lineEdit_5->setText(author(id));
        w->m_follow->addFollowed();
        FollowPage *page = w->m_follow;
        const QString folder = dir->path() + QStringLiteral("/saved");
        QDir().mkpath(folder);
        w->lineEdit_2->setText(folder);
        {
            // UpdateLock::besideHistory derives the lock from the history path, so this is the
            // lock the page's updater also tries. Holding it makes the click find another update
            // running.
            UpdateLock otherUpdate(UpdateLock::besideHistory(historyFile()));
            std::unique_ptr<HistoryWriteLock> otherProgram;
            if (anotherUpdate) {
                QVERIFY(otherUpdate.tryLock());
            } else {
                // Otherwise the history's write lock is held here, so the updater has no history
                // it can write.
                otherProgram = std::make_unique<HistoryWriteLock>(historyFile());
                QVERIFY(otherProgram->held());
            }
            page->updateAll->click();
            // In both cases the page shows its reason, keeps the button enabled, starts no
            // updater, asks for no page and writes no file.
            QTRY_COMPARE_WITH_TIMEOUT(page->status->text(), anotherUpdate ? FollowUpdater::busyText()
                                                                          : FollowUpdater::historyLockedText(), 10000);
            QVERIFY(page->updateAll->isEnabled());
            QVERIFY(!page->updater->running());
            QVERIFY(posts.pageRequests().isEmpty());
            QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        }
        // Leaving the block releases whichever lock was held, and the same click now lists and
        // downloads both posts.
        page->updateAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(QStringLiteral("更新完成")), 30000);
        QCOMPARE(page->status->text(), QStringLiteral("更新完成：作者 1，新作品 2，成功 2，失败 0"));
    }

    // Another program takes the history's write lock while an update runs:
    // the file it then downloads cannot be recorded, so its row fails and
    // says why (the next update lists the post again).
    void fileWithoutRecordFails()
    {
        const QString id = QStringLiteral("MS4wLjABAAAAunrecorded");
        posts.setAuthorPage(id, 0, FakePostList::pageJson(FakePostList::videos(1, QStringLiteral("ur")), 0));
        openWindow();
        w->lineEdit_5->setText(author(id));
        w->m_follow->addFollowed();
        FollowPage *page = w->m_follow;
        // Each fileEnded emission is one file. Argument 1 is the success flag and argument 2 the
        // message.
        QSignalSpy files(page->updater, &FollowUpdater::fileEnded);
        // Holding the fake's replies lets the lock be taken after the update has started, but
        // before any page has been answered or any file downloaded.
        posts.hold(true);
        page->updateAll->click();
        // Waiting until the page request has reached the fake shows that the update got past its
        // start checks before the lock is taken.
        QTRY_VERIFY_WITH_TIMEOUT(!posts.pageRequests().isEmpty(), 10000);
        HistoryWriteLock otherProgram(historyFile());
        QVERIFY(otherProgram.held());
        posts.hold(false);
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(QStringLiteral("更新完成")), 30000);
        // The post counts as new but failed: with the write lock held, its file could not be
        // recorded.
        QCOMPARE(page->status->text(), QStringLiteral("更新完成：作者 1，新作品 1，成功 0，失败 1"));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).at(1).toBool(), false);
        QCOMPARE(files.at(0).at(2).toString(), FollowUpdater::historyLockedText());
    }

    // The page at cursor 20 names 20 again as its next cursor. The listing stops after two
    // requests, keeps its 4 rows and shows cursorStuckText.
    void collectionCursorThatDoesNotAdvanceStops()
    {
        const QString mix = QStringLiteral("7310000000000000999");
        posts.setCollectionPage(mix, 0, FakePostList::collectionJson(FakePostList::videos(2, QStringLiteral("s1")), 20, true));
        posts.setCollectionPage(mix, 20, FakePostList::collectionJson(FakePostList::videos(2, QStringLiteral("s2")), 20, true));
        openWindow();
        batch(QStringLiteral("https://") + posts.host() + QStringLiteral("/collection/") + mix);
        QCOMPARE(posts.collectionRequests().size(), 2);
        QCOMPARE(w->tableWidget_3->rowCount(), 4);
        QCOMPARE(w->label_7->text(), Worker_dy_batach::cursorStuckText());
    }

    // A refused page is asked again after 5, 15 and 45 s (scaled here), a
    // longer Retry-After is honoured up to 60 s, then the listing stops and
    // keeps its rows.
    void refusalBacksOffThenStops_data()
    {
        QTest::addColumn<bool>("emptyAfterFirst");
        QTest::addColumn<int>("rowsKept");
        QTest::addColumn<QStringList>("pauses");
        // A Retry-After of 120 is capped at 60000 ms for each of the three pauses, and the fourth
        // refusal ends the listing: 4 requests, 0 rows.
        QTest::newRow("429 with Retry-After 120") << false << 0 << QStringList({"60000", "60000", "60000"});
        QTest::newRow("empty page after the first") << true << 2 << QStringList({"5000", "15000", "45000"});
    }
    void refusalBacksOffThenStops()
    {
        QFETCH(bool, emptyAfterFirst);
        QFETCH(int, rowsKept);
        QFETCH(QStringList, pauses);
        const QString id = QStringLiteral("MS4wLjABAAAArefused");
        if (emptyAfterFirst) {
            posts.setAuthorPage(id, 0, FakePostList::pageJson(FakePostList::videos(2, QStringLiteral("r1")), 1700000000000LL));
            // An empty body after the first page is treated like a refusal: 5, 15 and 45 s pauses,
            // and page 1's 2 rows are kept.
            posts.setAuthorPage(id, 1700000000000LL, QByteArray());
        } else {
            posts.setAuthorStatus(id, 429, "120");
        }
        openWindow();
        diag::Capture cap;
        batch(author(id));
        // The refused page is asked 1 + 3 times, plus the first page in the empty-page case: 4 or
        // 5 requests.
        QCOMPARE(posts.pageRequests().size(), emptyAfterFirst ? 5 : 4);
        QCOMPARE(w->tableWidget_3->rowCount(), rowsKept);
        QCOMPARE(w->label_7->text(), Worker_dy_batach::refusedText());
        // That log text must not appear; this listing ends through refusedText instead.
        QVERIFY(!cap.contains(QStringLiteral("条件满足退出循环")));
        QStringList waited;
        // The pauses are read from the log lines. Because the logged values are unscaled, the
        // scaled run still checks the 5/15/45 s schedule.
        for (const QString &line : cap.lines())
            if (line.startsWith(QStringLiteral("等待后重试（毫秒） ")))
                waited << line.section(QLatin1Char(' '), 1);
        QCOMPARE(waited, pauses);
    }

    // Stop ends a pause at once (the first pause here is a real 5 s).
    void stopEndsThePause()
    {
        // The scale goes back to 1.0, so the first back-off is a real 5 s, and a return within 2 s
        // shows that stop cut it short.
        Worker_dy_batach::setPauseScale(1.0);
        Profile::setCurrent(signedProfile());
        const QString id = QStringLiteral("MS4wLjABAAAAstopped");
        posts.setAuthorStatus(id, 403);
        diag::Capture cap;
        // The worker runs with null arguments and no window, and its sinks ignore entries and
        // messages.
        Worker_dy_batach worker(nullptr, nullptr, nullptr, nullptr);
        worker.setInput({author(id), batchdates::editorDefaultDate(), batchdates::editorDefaultDate()});
        worker.setSinks([](const BatchEntries &, const QString &, const post::Posts &) {}, [](const QString &) {});
        worker.start();
        QTRY_VERIFY_WITH_TIMEOUT(cap.contains(QStringLiteral("等待后重试（毫秒） 5000")), 10000);
        worker.stop();
        QVERIFY(worker.wait(2000));
        // end() reports Stopped and only the one refused request was made, so no retry followed
        // the stop.
        QCOMPARE(int(worker.end()), int(Worker_dy_batach::End::Stopped));
        QCOMPARE(posts.pageRequests().size(), 1);
    }

    // Two listings at once: no two requests to the API closer than the
    // interval x 0.7 (the fake's own arrival times).
    void paceHoldsAcrossWorkers()
    {
        const int interval = 400;
        Profile p = signedProfile();
        // requestIntervalMs in the current profile sets the spacing that net::pace keeps between
        // requests from all workers.
        p.requestIntervalMs = interval;
        Profile::setCurrent(p);
        for (const QString &id : {QStringLiteral("MS4wLjABAAAApace_a"), QStringLiteral("MS4wLjABAAAApace_b")}) {
            // Each author has three pages, so the two workers make 6 requests in all.
            posts.setAuthorPage(id, 0, FakePostList::pageJson(FakePostList::videos(1, id + "1"), 1700000000000LL));
            posts.setAuthorPage(id, 1700000000000LL, FakePostList::pageJson(FakePostList::videos(1, id + "2"), 1690000000000LL));
            posts.setAuthorPage(id, 1690000000000LL, FakePostList::pageJson(FakePostList::videos(1, id + "3"), 0));
        }
        std::vector<std::unique_ptr<Worker_dy_batach>> workers;
        for (const QString &id : {QStringLiteral("MS4wLjABAAAApace_a"), QStringLiteral("MS4wLjABAAAApace_b")}) {
            auto worker = std::make_unique<Worker_dy_batach>(nullptr, nullptr, nullptr, nullptr);
            worker->setInput({author(id), batchdates::editorDefaultDate(), batchdates::editorDefaultDate()});
            worker->setSinks([](const BatchEntries &, const QString &, const post::Posts &) {}, [](const QString &) {});
            workers.push_back(std::move(worker));
        }
        for (auto &worker : workers)
            worker->start();
        for (auto &worker : workers) {
            QVERIFY(worker->wait(30000));
            QCOMPARE(int(worker->end()), int(Worker_dy_batach::End::Complete));
        }
        QList<qint64> at;
        for (const RecordedRequest &r : posts.pageRequests())
            at << r.atMs;
        QCOMPARE(at.size(), 6);
        std::sort(at.begin(), at.end());
        // The time between the client's send and the fake's record (a TLS
        // handshake per connection) differs from one request to the next, much
        // more so under a sanitizer: a quarter of the interval is allowed for
        // it. Unpaced, the two workers' requests come a few ms apart.
        for (int i = 1; i < at.size(); ++i)
            QVERIFY2(at.at(i) - at.at(i - 1) >= interval * 7 / 10 - interval / 4,
                     qPrintable(QStringLiteral("gap %1 ms").arg(at.at(i) - at.at(i - 1))));
    }

    void jitterStaysWithinThirtyPercent()
    {
        for (int i = 0; i < 200; ++i) {
            // Over 200 draws, jittered(1000) must stay within 700 to 1300, and jittered(0) must be
            // exactly 0.
            const int gap = net::pace::jittered(1000);
            QVERIFY(gap >= 700 && gap <= 1300);
        }
        QCOMPARE(net::pace::jittered(0), 0);
    }

    // "全部更新" over three followed entries: the second is refused
    // throughout, the others download only their new posts.
    void updateAllFollowed()
    {
        const QList<FakeVideo> a = FakePostList::videos(3, QStringLiteral("fa"), 1706716800);
        const QList<FakeVideo> c = FakePostList::videos(2, QStringLiteral("fc"), 1706716800);
        const QString idA = QStringLiteral("MS4wLjABAAAAfollow_a");
        const QString idB = QStringLiteral("MS4wLjABAAAAfollow_b");
        const QString idC = QStringLiteral("MS4wLjABAAAAfollow_c");
        posts.setAuthorPage(idA, 0, FakePostList::pageJson(a, 0, QStringLiteral("作者甲")));
        // Author B always answers 429, so every retry for it is refused.
        posts.setAuthorStatus(idB, 429);
        posts.setAuthorPage(idC, 0, FakePostList::pageJson(c, 0, QStringLiteral("作者丙")));
        openWindow();
        // a's third post and c's second post are known, so 2 and 1 new posts are expected.
        remember(a.at(2));
        remember(c.at(1));
        // idA is added twice. The second add is refused with "已在关注列表中", and the table keeps 3
        // rows.
        for (const QString &id : {idA, idB, idC, idA}) {
            w->lineEdit_5->setText(author(id));
            w->m_follow->addFollowed();
        }
        QCOMPARE(w->label_7->text(), QStringLiteral("已在关注列表中"));
        FollowPage *page = w->m_follow;
        QCOMPARE(page->table->rowCount(), 3);
        const QString folder = dir->path() + QStringLiteral("/saved");
        w->lineEdit_2->setText(folder);
        QDir().mkpath(folder);

        // What the row says the moment its update begins.
        QStringList shown;
        // On each entryStarted, collects column 1 of every row whose column 3 already shows "更新中…"
        // when the signal is emitted.
        connect(page->updater, &FollowUpdater::entryStarted, this, [&shown, page](const QString &) {
            for (int r = 0; r < page->table->rowCount(); ++r)
                if (page->table->item(r, 3) && page->table->item(r, 3)->text() == QStringLiteral("更新中…"))
                    shown << page->table->item(r, 1)->text();
        });
        page->updateAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(QStringLiteral("更新完成")), 30000);

        // The failure count of 1 comes from the refused entry B; all three files succeeded.
        QCOMPARE(page->status->text(), QStringLiteral("更新完成：作者 3，新作品 3，成功 3，失败 1"));
        QCOMPARE(page->table->item(0, 3)->text(), QStringLiteral("新作品 2"));
        QCOMPARE(page->table->item(1, 3)->text(), Worker_dy_batach::refusedText());
        QCOMPARE(page->table->item(2, 3)->text(), QStringLiteral("新作品 1"));
        // Column 0 takes the author name from the page JSON, and the update fills column 2.
        QCOMPARE(page->table->item(0, 0)->text(), QStringLiteral("作者甲"));
        QVERIFY(!page->table->item(0, 2)->text().isEmpty());
        QCOMPARE(shown, QStringList({author(idA), author(idB), author(idC)}));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 3);
        // The known posts were neither listed nor fetched again.
        const QString names = files.join(QLatin1Char(' '));
        QVERIFY2(names.contains(QStringLiteral("fa第1条")) && names.contains(QStringLiteral("fc第1条")), qPrintable(names));
        // The remembered posts produced no file, so they were neither listed nor downloaded again.
        QVERIFY(!names.contains(QStringLiteral("fa第3条")) && !names.contains(QStringLiteral("fc第2条")));

        // Removed from the context menu's action: gone from the table and the history.
        page->removeEntry(author(idB));
        QCOMPARE(page->table->rowCount(), 2);
    }

    // An entry the platform refuses after its first page says that it waits
    // ("等待平台（N 秒后重试）") and, once the listing gives up, still downloads
    // what the first page listed, under the name that page gave.
    void refusedLaterDownloadsTheFirstPages()
    {
        const QList<FakeVideo> v = FakePostList::videos(2, QStringLiteral("fp"), 1706716800);
        const QString id = QStringLiteral("MS4wLjABAAAApartly");
        posts.setAuthorPage(id, 0, FakePostList::pageJson(v, 1700000000000LL, QStringLiteral("作者乙")));
        // The empty body at the second cursor is refused three times after the pauses, then the
        // listing gives up.
        posts.setAuthorPage(id, 1700000000000LL, QByteArray());
        openWindow();
        w->lineEdit_5->setText(author(id));
        w->m_follow->addFollowed();
        FollowPage *page = w->m_follow;
        const QString folder = dir->path() + QStringLiteral("/saved");
        QDir().mkpath(folder);
        w->lineEdit_2->setText(folder);
        QStringList cells;  // what the entry's row said while it waited
        // entryWaiting fires for each pause. At that moment row 0 shows waitingText with the
        // unscaled pause, 5, 15 and then 45 s.
        connect(page->updater, &FollowUpdater::entryWaiting, this, [&cells, page] {
            cells << page->table->item(0, 3)->text();
        });
        page->updateAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(QStringLiteral("更新完成")), 30000);
        QCOMPARE(cells, QStringList({Worker_dy_batach::waitingText(5000), Worker_dy_batach::waitingText(15000),
                                     Worker_dy_batach::waitingText(45000)}));
        QCOMPARE(Worker_dy_batach::waitingText(5000), QStringLiteral("等待平台（5 秒后重试）"));
        // The final cell joins the new-post count with refusedText in parentheses, and both posts
        // from page 1 are still downloaded.
        QCOMPARE(page->table->item(0, 3)->text(),
                 QStringLiteral("新作品 2（%1）").arg(Worker_dy_batach::refusedText()));
        QCOMPARE(page->table->item(0, 0)->text(), QStringLiteral("作者乙"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
    }
};

// QTEST_MAIN creates the application object that the window and its widgets run in.
QTEST_MAIN(FollowTest)
#include "test_follow.moc"
