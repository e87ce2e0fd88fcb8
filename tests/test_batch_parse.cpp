// The batch page end to end: a real window, its batch worker, a local signing
// service and local post-list pages; plus the date helpers of the page.
#include "app/window/Reelwick.h"
#include "base/Cookie.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "fakes/FakePostList.h"
#include "fakes/FakeSigner.h"
#include "parsing/BatchDates.h"
#include "parsing/SignatureClient.h"
#include "parsing/Worker_dy_batach.h"
#include "signing/QueryForm.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>
#include <QUrlQuery>
#include <QtTest>
#include <ctime>
#include <memory>

namespace {
// The cursor an author's second page was asked with.
constexpr qint64 requestedCursor() { return 1700000000000LL; }
} // namespace

namespace {
const QString kKey = QStringLiteral("batch-key-000016");
const qint64 kClaimKey = 352;
const QString kUser = QStringLiteral("wxyz");
const QString kCookie = QStringLiteral("ttwid=private-cookie-text; msToken=c; msToken=d");
const QString kSecId = QStringLiteral("MS4wLjABAAAAbatch_author-1");
QString u(const char *text) { return QString::fromUtf8(text); }

// Sets the process time zone for one test and puts the old one back.
class TzScope {
public:
    explicit TzScope(const QByteArray &tz)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        if (!tz.isEmpty()) {
            qputenv("TZ", tz);
            tzset();
        }
    }
    ~TzScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

int count(const diag::Capture &cap, const QString &line)
{
    int n = 0;
    for (const QString &l : cap.lines())
        n += l == line;
    return n;
}
} // namespace

class BatchParseTest : public QObject {
    Q_OBJECT
    FakeSigner signer{kKey, kClaimKey, kUser};
    FakePostList posts;

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    void openWindow(const QMap<QString, QString> &overrides = {})
    {
        dir = std::make_unique<TestAppDir>();
        QMap<QString, QString> v{{"platform/web_host", posts.host()},
                                 {"platform/post_webid", "7300000000000000002"},
                                 {"platform/cookie_author", kCookie},
                                 {"maker/server_host", signer.host()},
                                 {"maker/signing_key", kKey},
                                 {"maker/claim_key", QString::number(kClaimKey)},
                                 {"maker/claim_username", kUser},
                                 {"network/connect_timeout_ms", "2000"},
                                 {"network/stall_timeout_ms", "3000"},
                                 {"network/update_timeout_ms", "2000"},
                                 {"network/page_tries", "3"},
                                 {"network/page_pause_ms", "20"}};
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            v.insert(it.key(), it.value());
        dir->writeProfile(v);
        w = std::make_unique<Reelwick>(dir->path());
        // The window's version check (answered 404 by the signing service's
        // host) is over before the batch page is used.
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
    }

    QString profileAddress() const
    {
        return QStringLiteral("https://") + posts.host() + QStringLiteral("/user/") + kSecId +
               QStringLiteral("?from=share");
    }

    void startBatch(const QString &address, const QDate &newer = QDate(2000, 1, 1),
                    const QDate &older = QDate(2000, 1, 1))
    {
        w->lineEdit_5->setText(address);
        w->dateEdit->setDate(newer);
        w->dateEdit_2->setDate(older);
        w->dy_batch();
    }

    // Waits for the batch worker to end and for its rows and texts to arrive.
    void waitDone()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), 20000);
        gui::flush();
    }

    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = w->tableWidget_3->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    QString play(const QString &uri) const
    {
        return QStringLiteral("https://") + posts.host() + QStringLiteral("/aweme/v1/play/?video_id=") + uri +
               QStringLiteral("&ratio=1080p&line=0");
    }

private slots:
    void initTestCase()
    {
        signer.start();
        posts.start();
        // Every page is answered only under the signature the service gave its address.
        posts.setSignatureCheck([](const QString &address) { return FakeSigner::signatureFor(address); });
    }

    void init()
    {
        posts.clearPages();
        posts.server().clearRequests();
        signer.server().clearRequests();
        signer.setMode(FakeSigner::Mode::Sign);
        posts.hold(false);
    }

    void cleanup()
    {
        posts.hold(false);
        w.reset();
        dir.reset();
    }

    void defaultBoundsListFromNow_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai");
        QTest::newRow("America/Los_Angeles") << QByteArray("America/Los_Angeles");
    }
    void defaultBoundsListFromNow()
    {
        QFETCH(QByteArray, tz);
        TzScope zone(tz);
        const QList<FakeVideo> first = FakePostList::videos(3, QStringLiteral("p1"), 1706716800);
        const QList<FakeVideo> second = FakePostList::videos(2, QStringLiteral("p2"), 1690000000);
        posts.setPage(0, FakePostList::pageJson(first, 1690000000000LL));
        posts.setPage(1690000000000LL, FakePostList::pageJson(second, 0));
        openWindow();
        diag::Capture cap;
        posts.hold(true);
        startBatch(profileAddress());
        QTRY_COMPARE_WITH_TIMEOUT(w->label_7->text(), QStringLiteral("从当前开始解析"), 10000);
        posts.hold(false);
        waitDone();

        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
        QCOMPARE(posts.requestedCursors(), QStringList({"0", "1690000000000"}));
        QVERIFY(cap.contains(QStringLiteral("从当前开始解析")));
        QVERIFY(cap.contains(QStringLiteral("条件满足退出循环")));
        QCOMPARE(w->tableWidget_3->rowCount(), 5);
        QVERIFY(qobject_cast<QCheckBox *>(w->tableWidget_3->cellWidget(0, 0)));
        QVERIFY(!w->tableWidget_3->item(0, 0));
        QCOMPARE(cell(0, 1), first.at(0).desc);
        QCOMPARE(cell(0, 2), play(first.at(0).uri));
        QCOMPARE(cell(0, 3), QStringLiteral("测试作者"));
        QCOMPARE(cell(0, 4), QStringLiteral("2024-01-31 16:00:00"));
        QCOMPARE(cell(0, 5), QStringLiteral("未下载"));
        QCOMPARE(cell(4, 1), second.at(1).desc);
        QCOMPARE(cell(4, 2), play(second.at(1).uri));
    }

    void pickedBoundsStopAtOlderBound_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("firstCursor");   // 2023-05-01 00:00 local
        QTest::addColumn<qint64>("olderBound");    // 2023-02-01 00:00 local
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai") << qint64(1682870400000) << qint64(1675180800000);
        QTest::newRow("UTC") << QByteArray("UTC") << qint64(1682899200000) << qint64(1675209600000);
    }
    void pickedBoundsStopAtOlderBound()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, firstCursor);
        QFETCH(qint64, olderBound);
        TzScope zone(tz);
        posts.setPage(firstCursor, FakePostList::pageJson(FakePostList::videos(18, "a"), 1680000000000LL));
        // Its next cursor is exactly the older bound: the listing ends after this page, listed whole.
        posts.setPage(1680000000000LL, FakePostList::pageJson(FakePostList::videos(4, "b"), olderBound));
        posts.setPage(olderBound, FakePostList::pageJson(FakePostList::videos(2, "c"), 0));
        openWindow();
        diag::Capture cap;
        posts.hold(true);
        startBatch(profileAddress(), QDate(2023, 5, 1), QDate(2023, 2, 1));
        QTRY_COMPARE_WITH_TIMEOUT(w->label_7->text(), QStringLiteral("从所选时间开始解析"), 10000);
        posts.hold(false);
        waitDone();

        QCOMPARE(w->label_7->text(), QStringLiteral("指定区间获取完成"));
        QCOMPARE(posts.requestedCursors(), QStringList({QString::number(firstCursor), "1680000000000"}));
        QCOMPARE(w->tableWidget_3->rowCount(), 22);
        QVERIFY(cap.contains(QString::number(firstCursor)));
        QVERIFY(cap.contains(QStringLiteral("从所选时间开始解析")));
        QVERIFY(cap.contains(QStringLiteral("获取结束")));
    }

    void olderBoundIsReadAtEachStopTest()
    {
        TzScope zone("Asia/Shanghai");
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(2, "a"), 1680000000000LL));
        posts.setPage(1680000000000LL, FakePostList::pageJson(FakePostList::videos(2, "b"), 0));
        openWindow();
        posts.hold(true);
        startBatch(profileAddress());
        QTRY_COMPARE_WITH_TIMEOUT(posts.pageRequests().size(), 1, 10000);
        // Changed while the first page is on its way: 2023-04-01 lies after that page's next cursor.
        w->dateEdit_2->setDate(QDate(2023, 4, 1));
        posts.hold(false);
        waitDone();
        QCOMPARE(w->label_7->text(), QStringLiteral("指定区间获取完成"));
        QCOMPARE(posts.requestedCursors(), QStringList({"0"}));
        QCOMPARE(w->tableWidget_3->rowCount(), 2);
    }

    void listingEnds_data()
    {
        QTest::addColumn<qint64>("secondCursor");   // the next cursor the second page names (-1: no videos)
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("line");
        const qint64 first = 1690000000000LL;
        QTest::newRow("next cursor 0") << qint64(0) << 1 << 3 << QStringLiteral("条件满足退出循环");
        QTest::newRow("page without videos") << qint64(-1) << 2 << 3 << QStringLiteral("条件满足退出循环");
        // Newest first: a cursor that does not go back in time would list for ever.
        QTest::newRow("same cursor again") << first << 2 << 6 << QStringLiteral("游标未前进，停止获取");
        QTest::newRow("cursor going up") << first + 1 << 2 << 6 << QStringLiteral("游标未前进，停止获取");
    }
    void listingEnds()
    {
        QFETCH(qint64, secondCursor);
        QFETCH(int, pages);
        QFETCH(int, rows);
        QFETCH(QString, line);
        const qint64 next = secondCursor == 0 ? 0 : 1690000000000LL;
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(3, "a"), next));
        if (secondCursor < 0)
            posts.setPage(next, FakePostList::pageJson({}, 1680000000000LL));
        else if (secondCursor > 0)
            posts.setPage(next, FakePostList::pageJson(FakePostList::videos(3, "b"), secondCursor));
        openWindow();
        diag::Capture cap;
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
        QCOMPARE(posts.pageRequests().size(), pages);
        QCOMPARE(w->tableWidget_3->rowCount(), rows);
        QCOMPARE(count(cap, line), 1);
    }

    // One end rule for author and collection listings, counting every post
    // of the page: a page of image posts only goes on, a page without any
    // post ends, so does the platform's "no more", and a cursor that does
    // not move on stops. Each case is the second page of its listing.
    void endRuleCountsEveryPost_data()
    {
        using E = Worker_dy_batach::PageEnd;
        QTest::addColumn<bool>("collection");
        QTest::addColumn<int>("videos");
        QTest::addColumn<int>("imagePosts");
        QTest::addColumn<bool>("more");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<int>("end");
        const qint64 older = 1690000000000LL;
        QTest::newRow("author, image posts only") << false << 0 << 2 << true << older << int(E::None);
        QTest::newRow("collection, image posts only") << true << 0 << 2 << true << qint64(40) << int(E::None);
        QTest::newRow("author, no post") << false << 0 << 0 << true << older << int(E::NoMore);
        QTest::newRow("collection, no post") << true << 0 << 0 << true << qint64(40) << int(E::NoMore);
        QTest::newRow("author, no more") << false << 2 << 0 << false << qint64(0) << int(E::NoMore);
        QTest::newRow("collection, no more") << true << 2 << 0 << false << qint64(40) << int(E::NoMore);
        QTest::newRow("author, cursor not going back") << false << 1 << 1 << true << requestedCursor() << int(E::Stuck);
        QTest::newRow("collection, cursor not going on") << true << 1 << 1 << true << qint64(20) << int(E::Stuck);
    }
    void endRuleCountsEveryPost()
    {
        QFETCH(bool, collection);
        QFETCH(int, videos);
        QFETCH(int, imagePosts);
        QFETCH(bool, more);
        QFETCH(qint64, next);
        QFETCH(int, end);
        QList<FakeVideo> list = FakePostList::videos(videos + imagePosts, QStringLiteral("e"));
        for (int i = videos; i < list.size(); ++i)
            list[i].images = 2;
        const QByteArray page = collection ? FakePostList::collectionJson(list, next, more)
                                           : FakePostList::pageJson(list, next);
        const answer::Page values = answer::readPage(QString::fromUtf8(page));
        QCOMPARE(values.entries.size(), videos + imagePosts);
        const qint64 requested = collection ? 20 : requestedCursor();
        QCOMPARE(int(Worker_dy_batach::pageEnd(collection, values, next, requested, 0, 2)), end);
    }

    void listingStopsAtMaxPages()
    {
        // A platform that always has one more, older page.
        for (int i = 0; i < 5; ++i)
            posts.setPage(i == 0 ? 0 : 1690000000000LL - i, FakePostList::pageJson(FakePostList::videos(1, QString::number(i)),
                                                                                     1690000000000LL - i - 1));
        openWindow({{"network/max_pages", "3"}});
        diag::Capture cap;
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(posts.pageRequests().size(), 3);
        QCOMPARE(w->tableWidget_3->rowCount(), 3);
        QCOMPARE(count(cap, QStringLiteral("已达到最大页数，停止获取")), 1);
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
    }

    // Pages the way the platform writes them: nested "desc" members, the
    // music owner's nickname after the author's, "&" as \u0026, posts of
    // 50 KB, one image post; in the platform's member order and shuffled.
    void realisticPagesPairEveryPost_data()
    {
        QTest::addColumn<bool>("shuffled");
        QTest::newRow("platform order") << false;
        QTest::newRow("members shuffled") << true;
    }
    void realisticPagesPairEveryPost()
    {
        QFETCH(bool, shuffled);
        QList<FakeVideo> videos = FakePostList::videos(18, QStringLiteral("real"));
        videos[2].desc = QStringLiteral("Sunset <over> the \"bay\"? yes");
        videos[3].desc = QStringLiteral("第一行\n第二行 été & more");
        videos[4].desc = QString();
        const int imagePost = 6;
        const QByteArray page =
            FakePostList::realisticPage(videos, 0, QStringLiteral("真作者"), QStringLiteral("配乐人"), shuffled, imagePost);
        QVERIFY2(page.size() >= 18 * 50 * 1024, qPrintable(QString::number(page.size())));
        posts.setPage(0, page);
        openWindow();
        diag::Capture cap;
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
        // The image post is listed by its web address, in its place.
        QCOMPARE(w->tableWidget_3->rowCount(), videos.size());
        for (int row = 0; row < videos.size(); ++row) {
            QCOMPARE(cell(row, 1), videos.at(row).desc);
            QCOMPARE(cell(row, 2), row == imagePost ? QStringLiteral("https://") + posts.host() + QStringLiteral("/note/") +
                                                          videos.at(row).awemeId
                                                    : play(videos.at(row).uri));
            QCOMPARE(cell(row, 3), QStringLiteral("真作者"));
            QCOMPARE(cell(row, 4), Reelwick::timestamp_to_date(videos.at(row).createTime));
        }
        QCOMPARE(count(cap, QStringLiteral("跳过非视频作品: ") + videos.at(imagePost).awemeId), 0);
        QVERIFY(cap.contains(QStringLiteral("真作者")));
        // The lists of the page's lines, built from the video posts.
        QList<FakeVideo> expected = videos;
        expected.removeAt(imagePost);
        QStringList ids;
        for (const FakeVideo &v : expected)
            ids << v.uri;
        QVERIFY(cap.contains(diag::piece(ids)));
    }

    void realisticPageDownloadsIntoTheAuthorsFolder()
    {
        QList<FakeVideo> videos = FakePostList::videos(2, QStringLiteral("dl"));
        posts.setPage(0, FakePostList::realisticPage(videos, 0, QStringLiteral("真作者"), QStringLiteral("配乐人"), false));
        openWindow();
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(w->tableWidget_3->rowCount(), 2);
        const QString save = dir->path() + QStringLiteral("/saved");
        w->lineEdit_2->setText(save);
        w->file_name_is_checkBox->setChecked(true);
        qobject_cast<QCheckBox *>(w->tableWidget_3->cellWidget(0, 0))->setChecked(true);
        w->start_download_dy_batch();
        const QDir folder(save + QStringLiteral("/真作者"));
        QTRY_COMPARE_WITH_TIMEOUT(folder.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(folder.filePath(folder.entryList({QStringLiteral("*.mp4")}).first())).size(),
                                  qint64(FakePostList::playBody().size()), 20000);
        QCOMPARE(QDir(save).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("真作者")});
    }

    void pageVariants_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("extraDesc");
        QTest::addColumn<QString>("shownAuthor");
        QTest::newRow("18/19/18 lists") << QStringLiteral("作者乙") << QStringLiteral("合集说明") << QStringLiteral("作者乙");
        QTest::newRow("no author") << QString() << QString() << QStringLiteral("作者名称未知");
    }
    void pageVariants()
    {
        QFETCH(QString, author);
        QFETCH(QString, extraDesc);
        QFETCH(QString, shownAuthor);
        const QList<FakeVideo> videos = FakePostList::videos(18, "v");
        posts.setPage(0, FakePostList::pageJson(videos, 0, author, extraDesc));
        openWindow();
        diag::Capture cap;
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(w->tableWidget_3->rowCount(), 18);
        for (int row : {0, 17}) {
            QCOMPARE(cell(row, 1), videos.at(row).desc);
            QCOMPARE(cell(row, 2), play(videos.at(row).uri));
            QCOMPARE(cell(row, 3), shownAuthor);
            QCOMPARE(cell(row, 4), Reelwick::timestamp_to_date(videos.at(row).createTime));
        }
        QVERIFY(cap.contains(shownAuthor));
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
    }

    void signedPageRequest()
    {
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(1, "s"), 0));
        openWindow();
        diag::Capture cap;
        const int signedBefore = signer.signedAddresses().size();
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(w->tableWidget_3->rowCount(), 1);

        const QList<RecordedRequest> pages = posts.pageRequests();
        QCOMPARE(pages.size(), 1);
        const RecordedRequest &page = pages.first();
        const QStringList pairs = page.query().split(QLatin1Char('&'));
        QStringList keys;
        for (const QString &p : pairs)
            keys << p.section(QLatin1Char('='), 0, 0);
        const QStringList expectedKeys{
            "device_platform", "aid", "channel", "sec_user_id", "max_cursor", "locate_item_id", "locate_query",
            "show_live_replay_strategy", "need_time_list", "time_list_query", "whale_cut_token", "cut_version",
            "count", "publish_video_strategy_type", "pc_client_type", "version_code", "version_name",
            "cookie_enabled", "screen_width", "screen_height", "browser_language", "browser_platform",
            "browser_name", "browser_version", "browser_online", "engine_name", "engine_version", "os_name",
            "os_version", "cpu_core_num", "device_memory", "platform", "downlink", "effective_type",
            "round_trip_time", "webid", "X-Bogus"};
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(pairs.at(3), QStringLiteral("sec_user_id=") + kSecId);
        QCOMPARE(pairs.at(4), QStringLiteral("max_cursor=0"));
        QCOMPARE(pairs.at(27), QStringLiteral("os_name=Mac%20OS"));

        // The service received exactly the unsigned address, percent-encoded,
        // and the page carries the signature it gave for it.
        const int at = page.target.indexOf(QStringLiteral("&X-Bogus="));
        const QString unsignedAddress = QStringLiteral("https://") + posts.host() + page.target.left(at);
        QCOMPARE(page.target.mid(at), QStringLiteral("&X-Bogus=") + FakeSigner::signatureFor(unsignedAddress));
        QCOMPARE(signer.signedAddresses().mid(signedBefore), QStringList{unsignedAddress});
        const QList<RecordedRequest> exchanges = signer.requests();
        QCOMPARE(exchanges.size(), 1);
        const QString target = exchanges.first().target;
        QVERIFY2(target.startsWith(QStringLiteral("/crux?batch_Url=https%3A//127.0.0.1%3A") +
                                   QString::number(posts.server().port()) +
                                   QStringLiteral("/aweme/v1/web/aweme/post/%3Fdevice_platform%3Dwebapp%26aid%3D6383")),
                 qPrintable(target));
        QVERIFY(target.contains(QStringLiteral("%26os_name%3DMac%2520OS%26")));
        QVERIFY(target.contains(QStringLiteral("%26whale_cut_token%3D%26cut_version%3D1")));
        QCOMPARE(target.count(QLatin1Char('?')), 1);
        QCOMPARE(target.count(QLatin1Char('&')), 0);
        QCOMPARE(exchanges.first().header("Content-Type"), QByteArray("application/json"));
        QString why;
        QVERIFY2(FakeSigner::verifyToken(signer.tokens().value(0), kKey, kClaimKey, kUser, &why), qPrintable(why));

        // The page request carries the author-page headers.
        QCOMPARE(page.header("Referer"), (QStringLiteral("https://") + posts.host() + "/user/" + kSecId).toUtf8());
        QCOMPARE(page.header("Cookie"), kCookie.toUtf8());
        QVERIFY(page.header("User-Agent").endsWith("Edg/121.0.0.0"));

        // Secrets stay out of the diagnostics.
        for (const QString &line : cap.lines()) {
            QVERIFY2(!line.contains(kKey), qPrintable(line));
            QVERIFY2(!line.contains(signer.tokens().value(0)), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("private-cookie-text")), qPrintable(line));
        }
        QVERIFY(cap.contains(unsignedAddress + QStringLiteral("&X-Bogus=") + FakeSigner::signatureFor(unsignedAddress)));
    }

    void signatureCannotAddParameters()
    {
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(1, "h"), 0));
        signer.setMode(FakeSigner::Mode::Hostile);
        openWindow();
        startBatch(profileAddress());
        waitDone();
        const QList<RecordedRequest> pages = posts.pageRequests();
        QVERIFY(!pages.isEmpty());
        const QStringList pairs = pages.first().query().split(QLatin1Char('&'));
        QCOMPARE(pairs.size(), 37);
        QCOMPARE(pairs.last(), QStringLiteral("X-Bogus=DFSz%26max_cursor%3D9"));
        QCOMPARE(posts.requestedCursors().first(), QStringLiteral("0"));
    }

    void failingPageIsRetried()
    {
        const QList<FakeVideo> videos = FakePostList::videos(3, "r");
        posts.setPage(0, FakePostList::pageJson(videos, 0), 2);
        openWindow();
        diag::Capture cap;
        startBatch(profileAddress());
        waitDone();
        QCOMPARE(posts.pageRequests().size(), 3);
        QCOMPARE(signer.requests().size(), 3);
        QCOMPARE(w->tableWidget_3->rowCount(), 3);
        QCOMPARE(cell(2, 1), videos.at(2).desc);
        QCOMPARE(count(cap, QStringLiteral("出现错误循环重新开始")), 2);
        QCOMPARE(w->label_7->text(), QStringLiteral("全部获取完成"));
    }

    void persistentFailureGivesUp_data()
    {
        QTest::addColumn<bool>("signerFails");
        QTest::addColumn<QString>("cause");
        QTest::newRow("signing service always failing") << true << QStringLiteral("（服务器返回状态码 503）");
        QTest::newRow("page without max_cursor") << false << QStringLiteral("（无法识别平台返回的内容）");
    }
    void persistentFailureGivesUp()
    {
        QFETCH(bool, signerFails);
        QFETCH(QString, cause);
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(3, "m"), std::nullopt));
        if (signerFails)
            signer.setMode(FakeSigner::Mode::AlwaysFail);
        openWindow({{"network/page_pause_ms", "100"}});
        diag::Capture cap;
        QElapsedTimer t;
        t.start();
        startBatch(profileAddress());
        waitDone();
        // Three tries with pauses of 100 and 200 ms between them.
        QVERIFY2(t.elapsed() >= 300, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(signer.requests().size(), 3);
        QCOMPARE(posts.pageRequests().size(), signerFails ? 0 : 3);
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QCOMPARE(w->label_7->text(), Worker_dy_batach::giveUpText() + cause);
        QCOMPARE(count(cap, QStringLiteral("出现错误循环重新开始")), 2);
        QCOMPARE(count(cap, QStringLiteral("加密xb生成错误")), signerFails ? 3 : 0);
        QVERIFY(cap.contains(Worker_dy_batach::giveUpText() + cause));
    }

    void causeOfAFailingPage_data()
    {
        QTest::addColumn<QString>("signingKey");
        QTest::addColumn<bool>("checkSignature");
        QTest::addColumn<QString>("cause");
        QTest::newRow("signing service refuses the token") << QStringLiteral("wrong-key-000016") << true
                                                           << QStringLiteral("（签名服务拒绝了请求）");
        // The platform answers a signature it does not accept with nothing.
        QTest::newRow("empty page") << kKey << false << QStringLiteral("（平台返回空内容，Cookie 可能缺失或已过期）");
    }
    void causeOfAFailingPage()
    {
        QFETCH(QString, signingKey);
        QFETCH(bool, checkSignature);
        QFETCH(QString, cause);
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(1, "c"), 0));
        if (!checkSignature)
            posts.setSignatureCheck([](const QString &) { return QStringLiteral("never"); });
        openWindow({{"maker/signing_key", signingKey}, {"network/page_tries", "1"}});
        startBatch(profileAddress());
        waitDone();
        posts.setSignatureCheck([](const QString &address) { return FakeSigner::signatureFor(address); });
        QCOMPARE(w->label_7->text(), Worker_dy_batach::giveUpText() + cause);
    }

    void closingTheWindowEndsThePause()
    {
        signer.setMode(FakeSigner::Mode::AlwaysFail);
        openWindow({{"network/page_pause_ms", "20000"}});
        diag::Capture cap;
        startBatch(profileAddress());
        QTRY_VERIFY_WITH_TIMEOUT(cap.contains(QStringLiteral("出现错误循环重新开始")), 10000);
        const QPointer<Worker_dy_batach> worker = w->workerdy_batch;
        QElapsedTimer t;
        t.start();
        w.reset();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!worker || worker->isFinished());
        QCOMPARE(signer.requests().size(), 1);
    }

    // Without a service every page is signed here, as the platform's page
    // signs it: the fake checks a_bogus against the query, body and User-Agent
    // it received and webSign against the request's cookie; the service is
    // never asked. A cookie without a browser identity is named.
    void withoutAServiceThePagesAreSignedHere_data()
    {
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("status");
        QTest::newRow("signed-in browser") << u("ttwid=t1; msToken=tok%3D; s_v_web_id=verify_abc; UIFID=uif-1")
                                           << 3 << u("全部获取完成");
        QTest::newRow("no browser identity")
            << u("ttwid=t1; msToken=tok") << 0
            << Worker_dy_batach::refusedText() +
                   u("（缺少浏览器标识，请在「软件设置」中重新登录或从浏览器导入 Cookie）");
    }
    void withoutAServiceThePagesAreSignedHere()
    {
        QFETCH(QString, cookie);
        QFETCH(int, rows);
        QFETCH(QString, status);
        posts.requireWebSign(true);
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(3, "n"), 0));
        openWindow({{"maker/server_host", ""}, {"platform/cookie_author", cookie}, {"platform/post_webid", ""}});
        startBatch(profileAddress());
        waitDone();
        posts.requireWebSign(false);
        QCOMPARE(w->label_7->text(), status);
        QCOMPARE(w->tableWidget_3->rowCount(), rows);
        QCOMPARE(signer.requests().size(), 0);
        const QList<RecordedRequest> pages = posts.server().requestsTo(FakePostList::path());
        QCOMPARE(pages.size(), 1);   // neither refusal is asked again
        const QString query = pages.first().query();
        const QString token = QString::fromLatin1(signing::encodeQueryValue(cookies::valueIn(cookie, u("msToken")).toUtf8()));
        QVERIFY2(query.contains(u("&msToken=") + token + u("&a_bogus=")), qPrintable(query));
        QVERIFY(!query.contains(u("webid=")));
        QVERIFY(query.contains(u("os_name=Mac%20OS&")));
        if (rows) {
            QVERIFY(posts.signingRefusals().isEmpty());
            QVERIFY(query.contains(u("&verifyFp=verify_abc&fp=verify_abc&uifid=uif-1&timestamp=")));
            QVERIFY(query.contains(u("&x-secsdk-web-signature=")));
        }
        else
            QCOMPARE(posts.signingRefusals(), QStringList{u("Uifid Not Found")});
    }

    // A share link is followed; one that leads to neither an author nor a
    // collection is rejected before any bound is worked out.
    void addressWithoutUserIsRejected()
    {
        openWindow({{"platform/short_host", posts.host()}});
        diag::Capture cap;
        const QString shareLink = QStringLiteral("看看这个 https://") + posts.host() + QStringLiteral("/iRNBho6u/ 复制此链接");
        startBatch(shareLink, QDate(2023, 5, 1));
        waitDone();
        QCOMPARE(w->label_7->text(), QStringLiteral("链接不合法"));
        QVERIFY(cap.contains(shareLink));
        QVERIFY(!cap.contains(QStringLiteral("从所选时间开始解析")));
        QCOMPARE(signer.requests().size(), 0);
        QCOMPARE(posts.server().requests().size(), 1);
    }

    // A newer bound before the older one is refused at once: no worker, no
    // request, the button stays usable. Equal or unpicked bounds go ahead.
    void reversedDatesAreRefused()
    {
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(1, "r"), 0));
        openWindow();
        diag::Capture cap;
        startBatch(profileAddress(), QDate(2023, 1, 1), QDate(2023, 6, 1));
        QCOMPARE(w->label_7->text(), QStringLiteral("新时间线早于旧时间线，请检查日期"));
        QVERIFY(!w->workerdy_batch);
        QVERIFY((w->batch_parse->text() == QStringLiteral("解析")));
        QCOMPARE(signer.requests().size(), 0);
        QCOMPARE(posts.pageRequests().size(), 0);
        QVERIFY(!batchdates::boundsReversed(QDate(2023, 6, 1), QDate(2023, 6, 1)));
        QVERIFY(!batchdates::boundsReversed(batchdates::editorDefaultDate(), QDate(2023, 6, 1)));
        startBatch(profileAddress(), QDate(2023, 6, 1), QDate(2023, 1, 1));
        QVERIFY(w->workerdy_batch);
        waitDone();
    }

    // "取消" during a listing stops it at once; the rows listed so far stay.
    void cancelKeepsTheRowsListedSoFar()
    {
        const qint64 next = 1706000000000;
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(2, "c"), next));
        // The next page keeps answering "busy", and the worker keeps trying.
        posts.setPage(next, FakePostList::pageJson(FakePostList::videos(2, "d"), 0), 1000);
        openWindow({{"network/page_tries", "1000"}, {"network/page_pause_ms", "100"}});
        startBatch(profileAddress());
        const QPointer<Worker_dy_batach> worker = w->workerdy_batch;
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget_3->rowCount(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(posts.pageRequests().size() >= 3, 10000);
        QCOMPARE(w->batch_parse->text(), QStringLiteral("取消"));
        w->batch_parse->click();
        QCOMPARE(w->label_7->text(), QStringLiteral("已取消"));
        QCOMPARE(w->batch_parse->text(), QStringLiteral("解析"));
        QTRY_VERIFY_WITH_TIMEOUT(!worker || worker->isFinished(), 5000);
        gui::flush();
        const int asked = posts.pageRequests().size();
        QCOMPARE(w->label_7->text(), QStringLiteral("已取消"));
        QCOMPARE(w->tableWidget_3->rowCount(), 2);
        QCOMPARE(posts.pageRequests().size(), asked);
    }

    void secondPressReplacesTheWorker()
    {
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(2, "t"), 0));
        openWindow();
        posts.hold(true);
        startBatch(profileAddress());
        const QPointer<Worker_dy_batach> first = w->workerdy_batch;
        QTRY_COMPARE_WITH_TIMEOUT(posts.pageRequests().size(), 1, 10000);
        w->dy_batch();
        QVERIFY(w->workerdy_batch != first);
        posts.hold(false);
        waitDone();
        // Both listings arrive; the first worker is freed once it has ended.
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget_3->rowCount(), 4, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
    }

    // --- the page's table and dates

    void publishTimeInUtc_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        for (const char *tz : {"UTC", "Asia/Shanghai", "America/Los_Angeles"}) {
            QTest::addRow("%s 1706716800", tz) << QByteArray(tz) << qint64(1706716800) << "2024-01-31 16:00:00";
            QTest::addRow("%s epoch", tz) << QByteArray(tz) << qint64(0) << "1970-01-01 00:00:00";
        }
        QTest::newRow("last second of 9999") << QByteArray() << qint64(253402300799) << "9999-12-31 23:59:59";
        QTest::newRow("first second of year 1") << QByteArray() << qint64(-62135596800) << "0001-01-01 00:00:00";
        QTest::newRow("after 9999") << QByteArray() << qint64(253402300800) << "";
        QTest::newRow("before year 1") << QByteArray() << qint64(-62135596801) << "";
    }
    void publishTimeInUtc()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        TzScope zone(tz);
        QCOMPARE(Reelwick::timestamp_to_date(seconds), text);
    }

    void tableRowsFromEntries()
    {
        openWindow();
        diag::Capture cap;
        w->start_du_table_batch({}, QStringLiteral("作者"));
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QVERIFY(cap.lines().isEmpty());
        // A publish time the calendar cannot show keeps its digits; the rest of the page still comes.
        w->start_du_table_batch({{"v1", "一", "99999999999999"}, {"v2", "二", "1706716800"}}, QStringLiteral("作者"));
        QCOMPARE(w->tableWidget_3->rowCount(), 2);
        QCOMPARE(cell(0, 4), QStringLiteral("99999999999999"));
        QCOMPARE(cell(1, 1), QStringLiteral("二"));
        QCOMPARE(cell(1, 2), play("v2"));
        QCOMPARE(cell(1, 4), QStringLiteral("2024-01-31 16:00:00"));
        QCOMPARE(cell(1, 5), QStringLiteral("未下载"));
        QVERIFY(cap.contains(QStringLiteral("['v2', '二', '1706716800']")));
    }

    void dateTextToTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("one-digit month and day") << "2023/5/1" << QVariant::fromValue<qint64>(1682870400000);
        QTest::newRow("two-digit month and day") << "2023/05/01" << QVariant::fromValue<qint64>(1682870400000);
        QTest::newRow("default date at UTC+8") << "2000/1/1" << QVariant::fromValue<qint64>(946656000000);
        QTest::newRow("dashes") << "2023-5-1" << QVariant(QStringLiteral("Error: "));
        QTest::newRow("month 13") << "2023/13/1" << QVariant(QStringLiteral("Error: "));
        QTest::newRow("30 February") << "2023/2/30" << QVariant(QStringLiteral("Error: "));
        QTest::newRow("trailing text") << "2023/5/1 " << QVariant(QStringLiteral("Error: "));
    }
    void dateTextToTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, result);
        TzScope zone("Asia/Shanghai");
        const QVariant got = Worker_dy_batach::date_to_timestamp(text);
        if (result.userType() == QMetaType::QString) {
            QCOMPARE(got.userType(), int(QMetaType::QString));
            QVERIFY(got.toString().startsWith(QStringLiteral("Error: ")));
            QVERIFY(got.toString().size() > 7);
        } else {
            QCOMPARE(got.toLongLong(), result.toLongLong());
        }
    }

    void editorDateAtLocalMidnight_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("UTC") << QByteArray("UTC") << qint64(1682899200000);
        QTest::newRow("Asia/Shanghai") << QByteArray("Asia/Shanghai") << qint64(1682870400000);
        QTest::newRow("America/Los_Angeles (summer time)") << QByteArray("America/Los_Angeles") << qint64(1682924400000);
    }
    void editorDateAtLocalMidnight()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, ms);
        TzScope zone(tz);
        QCOMPARE(Worker_dy_batach::date_to_timestamp(QDate(2023, 5, 1)), std::optional<qint64>(ms));
        QVERIFY(!Worker_dy_batach::date_to_timestamp(QDate()));
    }
};

QTEST_MAIN(BatchParseTest)
#include "test_batch_parse.moc"
