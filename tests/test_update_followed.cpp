// `reelwick --update-followed` and `--help` run as a process against the
// local fakes: its lines, its files and its exit status.
#include "download/History.h"
#include "fakes/FakeAccountLists.h"
#include "fakes/FakeMediaPlatform.h"
#include "fakes/FakePostList.h"
#include "fakes/FakeSigner.h"
#include "fakes/PostFixtures.h"
#include "support/HistoryWriteLock.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {
// The key, claim key and user name go both to the fake signer and, through writeProfile, into the
// program's profile, so the program under test signs with exactly what the fake expects.
const QString kKey = QStringLiteral("cli-key-00000016");
const qint64 kClaimKey = 512;
const QString kUser = QStringLiteral("qrst");
} // namespace

// Each test builds a fresh TestAppDir, writes its profile and settings, seeds the history with
// follow, then starts the real program as a child process and checks its output lines, exit status
// and the files left in the out folder. The signer and the post list are started once in
// initTestCase and shared by every test, so tests that count requests clear them first.
class UpdateFollowedTest : public QObject {
    Q_OBJECT
    FakeSigner signer{kKey, kClaimKey, kUser};
    // Holds the one author page set in initTestCase; every test that follows
    // author(...MS4wLjABAAAAcli) reads that same three-video page.
    FakePostList posts;

    // A status of -1 means the program did not finish within the wait or did not exit normally,
    // which can never match the statuses 0, 1 and 2 the tests expect.
    struct Run {
        int status = -1;
        QStringList lines;   // standard output
        QString errors;      // standard error (the diagnostic lines)
    };

    // Starts the program from a link in dir, as if installed there.
    static void startProgram(const QString &dir, QProcess &p, const QStringList &args = {QStringLiteral("--update-followed")})
    {
        // The link is made only when the name is not already a link, so several runs in the same
        // folder reuse it; a failed link stops the whole test binary rather than only the current
        // test.
        const QString program = dir + QStringLiteral("/reelwick");
        if (!QFileInfo(program).isSymLink() && !QFile::link(QStringLiteral(REELWICK_BINARY), program))
            qFatal("cannot link the program");
        // The child starts from the test's own environment, minus the display variables.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // no window, so no platform is needed
        p.setProcessEnvironment(env);
        p.start(program, args);
    }

    // Runs the program from a link in dir and waits for its end.
    Run run(const QString &dir, const QStringList &args)
    {
        QProcess p;
        startProgram(dir, p, args);
        Run r;
        // On timeout the empty Run is returned as it is: status -1 and no lines, so the caller's
        // comparisons fail instead of hanging.
        if (!p.waitForFinished(60000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // SkipEmptyParts drops the empty piece after the final newline and any blank lines, so a
        // count such as four lines counts only lines with text.
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Points the program at the two fakes; two page tries with a 10 ms pause and a 10 ms request
    // interval keep failing and repeated requests quick.
    void writeProfile(TestAppDir &dir)
    {
        dir.writeProfile({{"platform/web_host", posts.host()},
                          {"platform/post_webid", "7300000000000000002"},
                          {"platform/cookie_author", "ttwid=cli-cookie-value"},
                          {"maker/server_host", signer.host()},
                          {"maker/signing_key", kKey},
                          {"maker/claim_key", QString::number(kClaimKey)},
                          {"maker/claim_username", kUser},
                          {"network/page_tries", "2"},
                          {"network/page_pause_ms", "10"}});
        // The save folder and the interval of the settings page are the ones used.
        dir.writeSettings("[SERVER]\nsave_file=" + (dir.path() + QStringLiteral("/out")).toUtf8() +
                          "\n[network]\nrequest_interval_ms=10\n");
    }

    // Writes the history the program will read: each address becomes a followed entry, and a
    // non-empty knownUri adds a record so that video counts as already downloaded. A failed
    // QVERIFY here returns only from this helper; the test records the failure and goes on.
    void follow(TestAppDir &dir, const QStringList &addresses, const QString &knownUri = QString())
    {
        history::History h(dir.path() + QStringLiteral("/config_setting/history.sqlite"));
        for (const QString &a : addresses)
            QVERIFY(h.follow(a));
        if (!knownUri.isEmpty()) {
            history::Record r;
            r.videoId = knownUri;
            r.path = QStringLiteral("/nowhere.mp4");
            QVERIFY(h.add(r));
        }
        // Closed before returning, so the test's handle on the file is gone before the child
        // process opens it.
        h.close();
    }

    QString author(const QString &id) const { return QStringLiteral("https://") + posts.host() + QStringLiteral("/user/") + id; }

private slots:
    // Three videos named with the prefix cli, starting from the given time, make up one page at
    // cursor 0; updatesAndDownloadsOnlyWhatIsNew rebuilds the same list with the same arguments to
    // pick the uri it marks as known.
    void initTestCase()
    {
        signer.start();
        posts.start();
        const QList<FakeVideo> videos = FakePostList::videos(3, QStringLiteral("cli"), 1706716800);
        posts.setAuthorPage(QStringLiteral("MS4wLjABAAAAcli"), 0, FakePostList::pageJson(videos, 0, QStringLiteral("命令行作者")));
    }

    // No profile is written here, so the help text must print and exit 0 without one.
    void helpListsTheOptions()
    {
        TestAppDir dir;
        const Run r = run(dir.path(), {QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        const QString text = r.lines.join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("--update-followed")));
        QVERIFY(text.contains(QStringLiteral("--help")));
    }

    // Three videos on the page, the third already recorded, give two new ones: two download lines,
    // the author line, then the summary, four lines and two files in all. The second run then
    // counts zero new, because both downloads are now in the history.
    void updatesAndDownloadsOnlyWhatIsNew()
    {
        TestAppDir dir;
        writeProfile(dir);
        const QList<FakeVideo> videos = FakePostList::videos(3, QStringLiteral("cli"), 1706716800);
        follow(dir, {author(QStringLiteral("MS4wLjABAAAAcli"))}, videos.at(2).uri);
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines.size(), 4);
        QVERIFY2(r.lines.at(0).startsWith(QStringLiteral("文件：cli 第")), qPrintable(r.lines.at(0)));
        QVERIFY(r.lines.at(0).endsWith(QStringLiteral("：下载完成")));
        QCOMPARE(r.lines.at(2), author(QStringLiteral("MS4wLjABAAAAcli")) + QStringLiteral("：新作品 2"));
        QCOMPARE(r.lines.at(3), QStringLiteral("更新完成：作者 1，新作品 2，成功 2，失败 0"));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).size(), 2);
        // The cookie from the profile must not appear in the diagnostics.
        QVERIFY(!r.errors.contains(QStringLiteral("cli-cookie-value")));

        // A second run finds nothing new.
        const Run again = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.lines.last(), QStringLiteral("更新完成：作者 1，新作品 0，成功 0，失败 0"));
    }

    // The invalid link is reported and counted as one failure, yet the valid author is still
    // handled: none of its three videos is recorded, so all three are new and succeed, and the
    // single failure alone turns the exit status into 1.
    void aFailedEntryGivesStatusOne()
    {
        TestAppDir dir;
        writeProfile(dir);
        const QString bad = QStringLiteral("https://") + posts.host() + QStringLiteral("/nothing/here");
        follow(dir, {bad, author(QStringLiteral("MS4wLjABAAAAcli"))});
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 1);
        QVERIFY(r.lines.contains(bad + QStringLiteral("：链接不合法")));
        QCOMPARE(r.lines.last(), QStringLiteral("更新完成：作者 2，新作品 3，成功 3，失败 1"));
    }

    // An update saves what the batch page saves: the image post's images
    // (not an empty play address), the highest quality, cover, music,
    // details and the names of the template; its records carry the aweme id.
    void imagePostsAndMediaSettings()
    {
        // The small gear below points to a media name that is never set, so only a download of the
        // highest gear, best, can produce the file checked further down.
        FakeMediaPlatform media;
        media.setMedia(QStringLiteral("img1"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(1500, '1'), "image/jpeg");
        media.setMedia(QStringLiteral("img2"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(900, '2'), "image/png");
        media.setMedia(QStringLiteral("best"), QByteArray(5000, 'B'), "video/mp4");
        media.setMedia(QStringLiteral("cover"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(700, 'c'), "image/jpeg");
        media.setMedia(QStringLiteral("music"), "ID3" + QByteArray(600, 'm'), "audio/mpeg");
        fixture::PostSpec images;
        images.awemeId = QStringLiteral("7400000000000000101");
        images.desc = QStringLiteral("两张图");
        images.images = {{media.media(QStringLiteral("img1"))}, {media.media(QStringLiteral("img2"))}};
        images.musicOfImagePost = QStringList{media.media(QStringLiteral("music"))};
        images.musicUrls = QStringList{media.media(QStringLiteral("music"))};
        media.addPost(fixture::post(images));
        fixture::PostSpec video;
        video.awemeId = QStringLiteral("7400000000000000102");
        video.desc = QStringLiteral("一个视频");
        video.videoId = QStringLiteral("v0d00fg10000clivideo");
        // Of the two gears, the 1080 one is the higher and serves best, 5000 bytes of B; with
        // Quality=highest that content must end up as the video file.
        video.gears = {{QStringLiteral("normal_720_0"), 720, 1280, 30, 1200000, false, {media.media(QStringLiteral("small"))}, 0},
                       {QStringLiteral("normal_1080_0"), 1080, 1920, 30, 2500000, false, {media.media(QStringLiteral("best"))}, 5000}};
        video.coverUrls = QStringList{media.media(QStringLiteral("cover"))};
        video.musicUrls = QStringList{media.media(QStringLiteral("music"))};
        media.addPost(fixture::post(video));

        TestAppDir dir;
        dir.writeProfile({{"platform/web_host", media.webHost()},
                          {"platform/post_webid", "7300000000000000002"},
                          {"maker/server_host", signer.host()},
                          {"maker/signing_key", kKey},
                          {"maker/claim_key", QString::number(kClaimKey)},
                          {"maker/claim_username", kUser}});
        // NameTemplate={id} names every file after the aweme id, which is how the expected list
        // below is formed.
        dir.writeSettings("[SERVER]\nsave_file=" + (dir.path() + QStringLiteral("/out")).toUtf8() +
                          "\nQuality=highest\nSaveCover=True\nSaveMusic=True\nSaveInfo=True\nNameTemplate={id}\n"
                          "[network]\nrequest_interval_ms=10\n");
        follow(dir, {media.base() + QStringLiteral("/user/MS4wLjABAAAAfixture")});
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QVERIFY2(r.status == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QCOMPARE(r.lines.last(), QStringLiteral("更新完成：作者 1，新作品 2，成功 2，失败 0"));
        const QString i = images.awemeId;
        const QString v = video.awemeId;
        // Four files per post: the image post gives two numbered images with the extensions of
        // their declared types, music and details; the video gives video, cover, music and
        // details, eight in all.
        QStringList expected{i + "_1.jpeg", i + "_2.png", i + ".mp3", i + ".json",
                             v + ".mp4", v + ".jpeg", v + ".mp3", v + ".json"};
        // Both lists are sorted, so the comparison does not depend on the order the folder lists
        // its files in.
        expected.sort();
        QStringList saved = QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files);
        saved.sort();
        QCOMPARE(saved, expected);
        QCOMPARE(readAll(dir.path() + "/out/" + v + ".mp4"), QByteArray(5000, 'B'));
        // A play request ending in an empty video_id= would mean the image post's missing play
        // address was asked for.
        for (const RecordedRequest &req : media.server().requestsTo(QStringLiteral("/aweme/v1/play/")))
            QVERIFY2(!req.target.endsWith(QStringLiteral("video_id=")), qPrintable(req.target));

        history::History h(dir.path() + QStringLiteral("/config_setting/history.sqlite"));
        // Four records for each post, looked up by aweme id, one for each of its four saved files.
        QCOMPARE(h.recordsForPost(i).size(), 4);
        QCOMPARE(h.recordsForPost(v).size(), 4);
        h.close();
    }

    // A history another program holds the write lock of: nothing is asked
    // for, nothing downloaded, exit status 2.
    void lockedHistoryGivesStatusTwo()
    {
        TestAppDir dir;
        writeProfile(dir);
        follow(dir, {author(QStringLiteral("MS4wLjABAAAAcli"))});
        // Requests are cleared so the emptiness checks below see only this run.
        posts.server().clearRequests();
        // The lock object holds the write lock for the rest of this test, so it is still held
        // throughout the run.
        HistoryWriteLock lock(dir.path() + QStringLiteral("/config_setting/history.sqlite"));
        QVERIFY(lock.held());
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.lines, QStringList{QStringLiteral("下载记录被其他程序占用，稍后再试")});
        QVERIFY(posts.pageRequests().isEmpty());
        QVERIFY(posts.server().requestsTo(QStringLiteral("/aweme/v1/play/")).isEmpty());
        QVERIFY(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).isEmpty());
    }

    // A second update while the first one runs exits 2 at once; the first
    // downloads each new post once.
    void overlappingUpdatesDownloadEachPostOnce()
    {
        TestAppDir dir;
        writeProfile(dir);
        follow(dir, {author(QStringLiteral("MS4wLjABAAAAcli"))});
        posts.server().clearRequests();
        // While held, the first run stays inside its update; the wait below up to 20 seconds for
        // its first page request proves it has started before the second run is launched.
        posts.hold(true);
        QProcess first;
        startProgram(dir.path(), first);
        QTRY_VERIFY_WITH_TIMEOUT(!posts.pageRequests().isEmpty(), 20000);
        const Run second = run(dir.path(), {QStringLiteral("--update-followed")});
        // Released only after the second run has ended, so the second one always meets a running
        // first update.
        posts.hold(false);
        QCOMPARE(second.status, 2);
        QCOMPARE(second.lines, QStringList{QStringLiteral("另一个更新正在进行")});
        QVERIFY(first.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        // One page request and three play requests show the second run asked for nothing, and with
        // nothing recorded all three videos are new, giving three files.
        QCOMPARE(posts.pageRequests().size(), 1);
        QCOMPARE(posts.server().requestsTo(QStringLiteral("/aweme/v1/play/")).size(), 3);
        QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).size(), 3);

        // The lock went with the first run: the next one starts, and finds nothing new.
        const Run third = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(third.status, 0);
        QCOMPARE(third.lines.last(), QStringLiteral("更新完成：作者 1，新作品 0，成功 0，失败 0"));
    }

    // A followed "我的喜欢": each update downloads only the likes made since
    // the last one (the newest likes come first, and the first known one
    // ends the listing), every request signed with webSign from the cookie.
    void followedLikesDownloadOnlyTheNewLikes()
    {
        FakeAccountLists lists;
        lists.start();
        // With webSign required, any request signed wrongly is listed in signingRefusals, which
        // must stay empty.
        lists.requireWebSign(true);
        QList<FakeVideo> likes = FakePostList::videos(5, QStringLiteral("likecli"), 1706716800);
        // Liked in another order than published.
        std::swap(likes[0], likes[3]);
        const QString self = FakeAccountLists::selfSecUid();
        // The first page holds likes 0 to 2 and points to a second page at cursor 1702000000000
        // holding likes 3 and 4. Like 2 is recorded, so the listing stops there: likes 0 and 1 are
        // new, and only cursor 0 is ever requested.
        lists.setLikes(self, 0, FakePostList::pageJson(likes.mid(0, 3), 1702000000000LL));
        lists.setLikes(self, 1702000000000LL, FakePostList::pageJson(likes.mid(3), 0));

        TestAppDir dir;
        const QString cookie = QStringLiteral("sessionid=cli-session; ttwid=t; s_v_web_id=verify_cli; UIFID=uif-cli");
        dir.writeProfile({{"platform/web_host", lists.host()},
                          {"platform/cookie_detail", cookie},
                          {"platform/cookie_author", cookie},
                          {"network/page_tries", "2"},
                          {"network/page_pause_ms", "10"}});
        dir.writeSettings("[SERVER]\nsave_file=" + (dir.path() + QStringLiteral("/out")).toUtf8() +
                          "\n[network]\nrequest_interval_ms=10\n");
        const QString address = QStringLiteral("https://") + lists.host() + QStringLiteral("/user/self?showTab=like");
        // The like list is followed by the self address with showTab=like; the third like's uri is
        // recorded as already downloaded.
        follow(dir, {address}, likes.at(2).uri);

        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QVERIFY2(r.status == 0, qPrintable(r.lines.join(QLatin1Char('\n'))));
        QCOMPARE(r.lines.size(), 4);
        QVERIFY(r.lines.contains(QStringLiteral("文件：") + likes.at(0).desc + QStringLiteral("：下载完成")));
        QVERIFY(r.lines.contains(QStringLiteral("文件：") + likes.at(1).desc + QStringLiteral("：下载完成")));
        QCOMPARE(r.lines.at(2), address + QStringLiteral("：新作品 2"));
        QCOMPARE(r.lines.at(3), QStringLiteral("更新完成：作者 1，新作品 2，成功 2，失败 0"));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).size(), 2);
        QCOMPARE(lists.cursors(FakeAccountLists::likesPath()), QStringList{QStringLiteral("0")});
        QCOMPARE(lists.signingRefusals(), QStringList());
        QVERIFY(!r.errors.contains(QStringLiteral("cli-session")));
        {
            history::History h(dir.path() + QStringLiteral("/config_setting/history.sqlite"));
            const std::optional<QList<history::Followed>> followed = h.followed();
            h.close();
            // Following the like list stores it as a single followed entry whose name comes from
            // the program, not from the address.
            QVERIFY(followed && followed->size() == 1);
            QCOMPARE(followed->first().name, QStringLiteral("我的喜欢"));
        }

        // A new like comes on top: the next update downloads it alone.
        FakeVideo fresh = FakePostList::videos(1, QStringLiteral("likenew"), 1600000000).first();
        // The fresh video is older by its publish time but sits on top of the likes; like 0 is now
        // recorded, so only the fresh one is new, bringing the folder to three files.
        lists.setLikes(self, 0, FakePostList::pageJson(QList<FakeVideo>{fresh} + likes.mid(0, 3), 1702000000000LL));
        lists.clearRequests();
        const Run again = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.lines.first(), QStringLiteral("文件：") + fresh.desc + QStringLiteral("：下载完成"));
        QCOMPARE(again.lines.last(), QStringLiteral("更新完成：作者 1，新作品 1，成功 1，失败 0"));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).size(), 3);
    }

    // An empty folder has no profile, so the program must refuse to start with status 2; value(0)
    // yields an empty string when nothing is printed, so the check fails rather than crashing.
    void noProfileGivesStatusTwo()
    {
        TestAppDir dir;
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 2);
        QVERIFY(r.lines.value(0).startsWith(QStringLiteral("无法开始：没有配置文件")));
    }
};

// Runs the private slots in the order declared, initTestCase first, so both fakes are serving
// before any test starts the program.
QTEST_MAIN(UpdateFollowedTest)
#include "test_update_followed.moc"
