// What a post holds, end to end through the real window, its parse workers
// and the downloader against a local platform whose answers have the real
// shape (built in code): rows carry their post on both pages, image posts are
// listed, the history knows a post by its aweme id.
#include "app/follow/FollowPage.h"
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/FileNaming.h"
#include "download/History.h"
#include "fakes/FakeMediaPlatform.h"
#include "fakes/FakeSigner.h"
#include "fakes/PostFixtures.h"
#include "parsing/Worker_dy_batach.h"
#include "parsing/Worker_dy_single.h"
#include "support/TestEnv.h"
#include "ui/MediaOptionsGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QDirIterator>
#include <QFile>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {
// Builds a QString from UTF-8 bytes. Every non-ASCII literal below goes through it, so expected
// titles, file names and status texts compare equal to the window's text.
QString u(const char *s) { return QString::fromUtf8(s); }

// The signer is built from these three values, and openWindow writes the same values into the
// profile. This way the window and FakeSigner agree on the key, claim key and user name.
const QString kKey = QStringLiteral("media-key-000016");
const qint64 kClaimKey = 352;
const QString kUser = QStringLiteral("wxyz");

// These are the aweme ids of the three fixture posts that resetPosts registers. The batch tests
// expect their rows in this order: image post, 4K video, H.264 video.
const QString kImagePost = QStringLiteral("7400000000000000001");
const QString k4kPost = QStringLiteral("7400000000000000002");
const QString kH264Post = QStringLiteral("7400000000000000003");

// Lists every file under root as a path relative to root, sorted so it can be compared with a
// sorted() expectation. Hidden files are listed too, so any leftover file, whatever its name,
// makes a file-list comparison fail.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// An unreadable or absent file gives the "<missing>" marker instead of empty bytes. It then never
// compares equal to an expected body, and the failure message shows why.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A body whose first bytes say what it is.
QByteArray jpeg(char fill) { return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(1500, fill); }
// The body is built in three parts; its exact length matters only where a gear states a data size.
QByteArray webp(char fill) { return "RIFF" + QByteArray("\x10\x00\x00\x00", 4) + "WEBPVP8 " + QByteArray(1200, fill); }
QByteArray png(char fill) { return QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(900, fill); }
// The size matters where a gear gives a data size. For example, 4k-1080-a is served as 4000 bytes,
// which matches the 4000 its gear declares. In the wrong-size post the same 4000 bytes meet a
// declared 3999, and the download fails.
QByteArray video(char fill, int size = 4000) { return QByteArray(size, fill); }

// Takes the list by value and returns a sorted copy. Expected file lists can then be written in
// any order and still match filesBelow's sorted output.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}
} // namespace

// The fake platform and signer live for the whole run and are started once in initTestCase. The
// app directory and window are rebuilt by each openWindow and torn down in cleanup, so every test
// starts with an empty save folder, history and settings file.
class PostMediaTest : public QObject {
    Q_OBJECT
    FakeMediaPlatform fake;
    FakeSigner signer{kKey, kClaimKey, kUser};
    // This is a fresh directory per openWindow. It holds the profile, the optional settings file,
    // the save_video folder and the history database.
    std::unique_ptr<TestAppDir> dir;
    // The window is always destroyed before its directory, both in openWindow and in cleanup. The
    // window therefore stops using the files before they go away.
    std::unique_ptr<Reelwick> w;
    QHash<QString, QByteArray> bodies;   // what /media/<name> answers with 200

    // Only names registered through serve have a body here. Names set up with fake.setMedia alone,
    // such as img1, give an empty array, so tests never expect an error body as file content.
    QByteArray mediaBody(const QString &name) const { return bodies.value(name); }
    // Keeps a copy of the body next to the fake's copy. Saved files can then be checked byte for
    // byte against exactly what the platform answered.
    void serve(const QString &name, const QByteArray &body, const QByteArray &type)
    {
        bodies.insert(name, body);
        fake.setMedia(name, body, type);
    }
    // cleanup calls this after every test. Some tests add extra posts, and the title-change test
    // clears and replaces the posts, so this restores exactly the three fixture posts.
    void resetPosts()
    {
        fake.clearPosts();
        fake.addPost(fixture::post(imageSpec()));
        fake.addPost(fixture::post(spec4k()));
        fake.addPost(fixture::post(specH264()));
    }

    // Every downloaded file is expected under this folder inside the current test directory.
    QString save() const { return dir->path() + QStringLiteral("/save_video"); }

    // The image post: three images, the second a live photo.
    fixture::PostSpec imageSpec() const
    {
        // The post has no videoId or gears, so it is an image post.
        fixture::PostSpec s;
        s.awemeId = kImagePost;
        s.desc = u("三张图 #图文");
        // Each inner list holds one image's addresses, tried in order. img1 answers 403 (set in
        // initTestCase), so the first image must come from img1-backup.
        s.images = {{fake.media("img1"), fake.media("img1-backup")}, {fake.media("img2")}, {fake.media("img3")}};
        // This list runs parallel to images. Only the second image has a live video, which
        // imagePostSavesEveryFile expects as _2.mp4 beside _2.jpeg.
        s.liveUrls = {{}, {fake.media("live2")}, {}};
        // No body is served for this address. rowsCarryTheirPost expects the parsed post's
        // musicUrls to be music-images.
        s.musicOfImagePost = QStringList{fake.media("music-of-images")};
        s.musicUrls = QStringList{fake.media("music-images")};
        return s;
    }
    // A video with a 4K H.265 entry above its best H.264 entry.
    fixture::PostSpec spec4k() const
    {
        fixture::PostSpec s;
        s.awemeId = k4kPost;
        s.desc = u("四K 视频");
        s.videoId = QStringLiteral("v0d00fg10000fourk");
        // Each gear reads: name, width, height, fps, bit rate, H.265 flag, addresses, data size.
        // For highest quality without H.265, three gears share the longer side 1920 or fall below
        // it. Of the two 1080 gears, 60 FPS beats 30 FPS despite its lower bit rate, so
        // normal_1080_1 wins. With H.265 allowed, the 3840 longer side of adapt_2160_1 wins
        // outright.
        s.gears = {{QStringLiteral("normal_720_0"), 720, 1280, 30, 1200000, false, {fake.media("4k-720")}, 0},
                   {QStringLiteral("normal_1080_0"), 1080, 1920, 30, 2500000, false,
                    {fake.media("4k-1080-a"), fake.media("4k-1080-b")}, 4000},
                   {QStringLiteral("adapt_2160_1"), 2160, 3840, 30, 9000000, true, {fake.media("4k-2160")}, 5000},
                   {QStringLiteral("normal_1080_1"), 1080, 1920, 60, 2100000, false, {fake.media("4k-1080-60")}, 4100}};
        // This cover is served as PNG bytes under an image/jpeg type. The extras test expects it
        // saved as .png.
        s.coverUrls = QStringList{fake.media("cover-4k")};
        s.musicUrls = QStringList{fake.media("music-4k")};
        return s;
    }
    // A video with H.264 entries only.
    fixture::PostSpec specH264() const
    {
        fixture::PostSpec s;
        s.awemeId = kH264Post;
        s.desc = u("只有 H264");
        s.videoId = QStringLiteral("v0d00fg10000h264only");
        // The longer sides are 1024 and 1920, so highest quality picks normal_1080_0 at 2000000
        // bits per second. Neither gear states a data size.
        s.gears = {{QStringLiteral("normal_540_0"), 576, 1024, 30, 900000, false, {fake.media("h264-540")}, 0},
                   {QStringLiteral("normal_1080_0"), 1080, 1920, 30, 2000000, false, {fake.media("h264-1080")}, 0}};
        // Only a small cover is given, and its address is never served. With SaveCover on, the
        // cover fails while the video still completes.
        s.smallCoverUrls = QStringList{fake.media("cover-gone")};
        return s;
    }

    // Points the new window at the fake web host and the local signer, with network timeouts of a
    // few seconds. It writes settings only when some are given, builds the window, then waits
    // until m_versionCheck is null. Tests therefore start after the start-up check has ended.
    void openWindow(const QByteArray &settings = QByteArray())
    {
        // The old window is gone before the directory it used is replaced on the next line.
        w.reset();
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", fake.webHost()},
                           {"platform/short_host", QStringLiteral("short.invalid")},
                           {"platform/post_webid", "7300000000000000002"},
                           {"platform/cookie_author", QStringLiteral("ttwid=private-cookie")},
                           {"maker/server_host", signer.host()},
                           {"maker/signing_key", kKey},
                           {"maker/claim_key", QString::number(kClaimKey)},
                           {"maker/claim_username", kUser},
                           {"network/connect_timeout_ms", "2000"},
                           {"network/stall_timeout_ms", "3000"},
                           {"network/update_timeout_ms", "2000"}});
        // With no bytes, no settings file is written, and the window reads its defaults. The
        // "missing: defaults" row of settingsStoredAndRead relies on this.
        if (!settings.isEmpty())
            dir->writeSettings(settings);
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
    }

    void parseSingle(const QString &awemeId)
    {
        // The parse button is enabled again only once the previous parse is done, so consecutive
        // calls do not overlap.
        QTRY_VERIFY_WITH_TIMEOUT(w->parse->isEnabled(), 15000);
        // Each call appends one row, so the row index equals the call order. For example, two
        // calls leave the first post in row 0 and the second in row 1.
        const int before = w->tableWidget->rowCount();
        w->lineEdit->setText(fake.base() + QStringLiteral("/video/") + awemeId);
        w->dy_single();
        QTRY_VERIFY_WITH_TIMEOUT(w->Workerdy && w->Workerdy->isFinished(), 15000);
        // The worker has finished, but its row may still be on its way to the GUI. gui::flush runs
        // first, and the row count is then polled.
        gui::flush();
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), before + 1, 5000);
    }

    // Parses the author page whose sec uid also appears as the posts' author.secUid. The rows land
    // in tableWidget_3; callers check the row count themselves.
    void parseBatch()
    {
        w->lineEdit_5->setText(fake.base() + QStringLiteral("/user/MS4wLjABAAAAfixture"));
        w->dy_batch();
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), 20000);
        gui::flush();
    }

    QString status(QTableWidget *table, int row) const
    {
        // The status is read from the last column. A row without an item there yields an empty
        // string, which compares unequal to any expected status.
        const QTableWidgetItem *item = table->item(row, table->columnCount() - 1);
        return item ? item->text() : QString();
    }

    // Ticks the rows, downloads and waits for the end of the download.
    void download(QTableWidget *table, const QList<int> &rows)
    {
        // Exactly the listed rows are ticked and every other row is unticked, so rows from earlier
        // downloads are not fetched again. Column 0 of every row is expected to hold a QCheckBox.
        for (int r = 0; r < table->rowCount(); ++r)
            qobject_cast<QCheckBox *>(table->cellWidget(r, 0))->setChecked(rows.contains(r));
        // The single-post page and the batch page have separate start functions. The table passed
        // in decides which one runs.
        if (table == w->tableWidget)
            w->start_download();
        else
            w->start_download_dy_batch();
        // Waits until the downloader reports that every ticked row has been delivered, whether it
        // succeeded or failed.
        QTRY_VERIFY_WITH_TIMEOUT(w->downloader && w->downloader->allDelivered(), 30000);
    }

private slots:
    void initTestCase()
    {
        // This runs once for the whole run, before any window exists.
        signer.start();
        // Shrinks the downloader's retry waits a hundredfold, so the 403, 410 and 404 cases finish
        // well inside the QTRY timeouts.
        Downloader::setDefaultRetryTimeScale(0.01);
        resetPosts();
        // The first address of the first image has expired.
        fake.setMedia(QStringLiteral("img1"), "expired", "text/plain", 403);
        serve(QStringLiteral("img1-backup"), webp('1'), "image/webp");
        // The server calls it a webp; its bytes say jpeg, and the bytes win.
        serve(QStringLiteral("img2"), jpeg('2'), "image/webp");
        // The live photo's video is 2500 bytes and is saved as _2.mp4.
        serve(QStringLiteral("live2"), video('L', 2500), "video/mp4");
        serve(QStringLiteral("img3"), png('3'), "image/png");
        serve(QStringLiteral("4k-720"), video('7'), "video/mp4");
        serve(QStringLiteral("4k-1080-a"), video('A', 4000), "video/mp4");
        serve(QStringLiteral("4k-1080-b"), video('B', 4000), "video/mp4");
        serve(QStringLiteral("4k-2160"), video('K', 5000), "video/mp4");
        serve(QStringLiteral("4k-1080-60"), video('S', 4100), "video/mp4");
        serve(QStringLiteral("h264-540"), video('5'), "video/mp4");
        serve(QStringLiteral("h264-1080"), video('H'), "video/mp4");
        serve(QStringLiteral("cover-4k"), png('c'), "image/jpeg");
        // Both music bodies start with "ID3", and the extras test expects the .mp3 extension for
        // them.
        serve(QStringLiteral("music-4k"), "ID3" + QByteArray(700, 'm'), "audio/mpeg");
        serve(QStringLiteral("music-images"), "ID3" + QByteArray(600, 'i'), "audio/mpeg");
        // Both addresses fail, one with 403 and one with 410. The expired-address test expects
        // both to be tried in order before the play address is used. Names never registered here,
        // such as gone and cover-gone, are expected to answer 404.
        fake.setMedia(QStringLiteral("expired-a"), "expired", "text/plain", 403);
        fake.setMedia(QStringLiteral("expired-b"), "gone", "text/plain", 410);
    }

    // Runs after every test and every data row. It clears recorded requests so that mediaRequests
    // only sees the next test's traffic.
    void cleanup()
    {
        w.reset();
        dir.reset();
        fake.server().clearRequests();
        resetPosts();
    }

    // Both pages list the image post (by its web address) beside the videos,
    // and every row carries its post.
    void rowsCarryTheirPost()
    {
        // The diag capture starts before parsing, so it can prove that the image post was never
        // skipped as a non-video.
        openWindow();
        diag::Capture cap;
        parseSingle(kImagePost);
        parseSingle(k4kPost);
        parseBatch();
        QCOMPARE(w->tableWidget_3->rowCount(), 3);
        QVERIFY(!cap.contains(u("跳过非视频作品: ") + kImagePost));

        const QString note = fake.base() + QStringLiteral("/note/") + kImagePost;
        const QString play4k = fake.base() + QStringLiteral("/aweme/v1/play/?video_id=v0d00fg10000fourk&ratio=1080p&line=0");
        struct Expect {
            QTableWidget *table;
            int row;
            QString address;
            QString title;
        };
        for (const Expect &e : {Expect{w->tableWidget, 0, note, u("三张图 #图文")}, Expect{w->tableWidget, 1, play4k, u("四K 视频")},
                                Expect{w->tableWidget_3, 0, note, u("三张图 #图文")}, Expect{w->tableWidget_3, 1, play4k, u("四K 视频")}}) {
            QCOMPARE(e.table->item(e.row, 2)->text(), e.address);
            // Only the first two characters of the title are compared.
            QVERIFY(e.table->item(e.row, 1)->text().startsWith(e.title.left(2)));
        }
        // Column 4 of the batch page shows the creation date. The fixture's creation time
        // 1706716800 is passed through timestamp_to_date.
        QCOMPARE(w->tableWidget_3->item(0, 4)->text(), Reelwick::timestamp_to_date(1706716800));

        // rowPost reads the post back from the row, and both pages must give identical data for
        // the same post.
        for (QTableWidget *table : {w->tableWidget, w->tableWidget_3}) {
            const post::Post images = Reelwick::rowPost(table, 0);
            QCOMPARE(images.awemeId, kImagePost);
            QVERIFY(images.isImagePost());
            QCOMPARE(images.images.size(), 3);
            // The first image keeps both of its addresses in their original order.
            QCOMPARE(images.images.at(0).urls, (QStringList{fake.media("img1"), fake.media("img1-backup")}));
            QCOMPARE(images.images.at(1).liveUrls, QStringList{fake.media("live2")});
            // Images with an empty live list are not live photos; only the second image is.
            QVERIFY(!images.images.at(0).isLive() && !images.images.at(2).isLive());
            QCOMPARE(images.musicUrls, QStringList{fake.media("music-images")});

            const post::Post v = Reelwick::rowPost(table, 1);
            QCOMPARE(v.awemeId, k4kPost);
            QCOMPARE(v.videoId, QStringLiteral("v0d00fg10000fourk"));
            QCOMPARE(v.gears.size(), 4);
            QCOMPARE(v.gears.at(2).gearName, QStringLiteral("adapt_2160_1"));
            QVERIFY(v.gears.at(2).h265);
            // play.height holds the gear's height, 3840 for the 2160x3840 gear.
            QCOMPARE(v.gears.at(2).play.height, 3840);
            QCOMPARE(v.gears.at(2).play.dataSize, qint64(5000));
            QCOMPARE(v.gears.at(3).fps, 60);
            QCOMPARE(v.gears.at(1).play.urls, (QStringList{fake.media("4k-1080-a"), fake.media("4k-1080-b")}));
            QCOMPARE(v.coverUrls, QStringList{fake.media("cover-4k")});
            // The author, counts and duration are not set in spec4k. These values come from
            // fixture::post itself.
            QCOMPARE(v.author.secUid, QStringLiteral("MS4wLjABAAAAfixture"));
            QCOMPARE(v.counts.collect, qint64(56));
            QCOMPARE(v.duration, qint64(15200));
        }
    }

    // A post whose title changed since its download is still on disk: the
    // history finds it by its aweme id.
    void skipsAPostByItsIdAfterATitleChange()
    {
        // Default settings apply, so the video is fetched from the 1080p play address.
        openWindow();
        parseSingle(kH264Post);
        download(w->tableWidget, {0});
        QCOMPARE(status(w->tableWidget, 0), u("下载完成"));
        // The file name is the cleaned title, with the space of the title removed.
        const QString first = save() + u("/只有H264.mp4");
        QCOMPARE(filesBelow(save()), QStringList{u("只有H264.mp4")});
        QCOMPARE(readAll(first), FakeMediaPlatform::playBody(QStringLiteral("v0d00fg10000h264only")));
        {
            // The block closes this History before the window touches the same database again.
            history::History h(dir->path() + QStringLiteral("/config_setting/history.sqlite"));
            const QList<history::Record> records = h.recordsForPost(kH264Post);
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first().path, first);
        }

        // The author edits the title; the post is parsed again, and its
        // video now has another id (the platform encoded it again).
        fixture::PostSpec edited = specH264();
        // Both the title, which decides the file name, and the videoId change. Only the aweme id
        // can tie the new row to the saved file.
        edited.desc = u("改过的标题");
        edited.videoId = QStringLiteral("v0d00fg10000reencoded");
        fake.clearPosts();
        fake.addPost(fixture::post(edited));
        // The new parse appends row 1, while row 0 still shows the old title.
        parseSingle(kH264Post);
        QCOMPARE(w->tableWidget->item(1, 1)->text(), u("改过的标题"));
        // Requests are cleared so the play-address check below only sees the second download.
        fake.server().clearRequests();
        download(w->tableWidget, {1});
        QCOMPARE(status(w->tableWidget, 1), u("已存在"));
        QCOMPARE(filesBelow(save()), QStringList{u("只有H264.mp4")});
        QVERIFY(fake.server().requestsTo(QStringLiteral("/aweme/v1/play/")).isEmpty());
    }
    // "最高画质" takes the entry with the largest longer side, then the
    // highest FPS, then the highest bit rate; H.265 only when allowed;
    // "1080p（兼容）" keeps the play address.
    void qualityPicksTheEntry_data()
    {
        // Each row opens a fresh window with SaveInfo on, picks the quality and H.265 option,
        // downloads row 0, then checks the saved bytes, the single media request and the info
        // file.
        QTest::addColumn<QString>("awemeId");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("h265");
        QTest::addColumn<QString>("fetched");   // the media name, or "" for the 1080p play address
        // What the info file says of the video saved: "quality width height bit_rate".
        QTest::addColumn<QString>("saved");
        // Compatible mode uses the play address even with H.265 allowed. Its info has quality
        // 1080p, 1080 by 1920, and a null bit rate.
        QTest::newRow("4K post, compatible") << k4kPost << 0 << true << QString() << u("1080p 1080 1920 null");
        QTest::newRow("4K post, highest, no H.265: 1080p at 60 FPS")
            << k4kPost << 1 << false << u("4k-1080-60") << u("normal_1080_1 1080 1920 2100000");
        QTest::newRow("4K post, highest, H.265 allowed: 2160x3840")
            << k4kPost << 1 << true << u("4k-2160") << u("adapt_2160_1 2160 3840 9000000");
        QTest::newRow("H.264 post, highest") << kH264Post << 1 << true << u("h264-1080") << u("normal_1080_0 1080 1920 2000000");
    }
    // The expected saved value ties the info file to the gear that was actually fetched.
    void qualityPicksTheEntry()
    {
        QFETCH(QString, awemeId);
        QFETCH(int, quality);
        QFETCH(bool, h265);
        QFETCH(QString, fetched);
        QFETCH(QString, saved);
        // SaveInfo=True makes a .json file appear beside the .mp4, and the file-list check expects
        // both.
        openWindow("[SERVER]\nSaveInfo=True\n");
        w->media_group->quality_comboBox->setCurrentIndex(quality);
        w->media_group->h265_checkBox->setChecked(h265);
        parseSingle(awemeId);
        fake.server().clearRequests();
        download(w->tableWidget, {0});
        QCOMPARE(status(w->tableWidget, 0), u("下载完成"));
        // The expected names go through the same naming::cleanTitle as the downloader's names.
        const QString title = naming::cleanTitle(w->tableWidget->item(0, 1)->text());
        QCOMPARE(filesBelow(save()), (QStringList{title + u(".json"), title + u(".mp4")}));
        const QString videoId = Reelwick::rowPost(w->tableWidget, 0).videoId;
        QCOMPARE(readAll(save() + u("/") + title + u(".mp4")),
                 fetched.isEmpty() ? FakeMediaPlatform::playBody(videoId) : mediaBody(fetched));
        // Exactly one media request is expected for a chosen gear, so no other gear is tried. None
        // is expected when the play address is used.
        QCOMPARE(fake.mediaRequests(), fetched.isEmpty() ? QStringList() : QStringList{fetched});
        // The info file describes the file saved, not the post's first video.
        const QJsonObject info = QJsonDocument::fromJson(readAll(save() + u("/") + title + u(".json"))).object();
        // A null bit rate is written as the word null, so the compatible row can be expressed as
        // one string.
        const QJsonValue bitRate = info.value("bit_rate");
        QCOMPARE(info.value("quality").toString() + u(" ") + QString::number(info.value("width").toInt()) + u(" ") +
                     QString::number(info.value("height").toInt()) + u(" ") +
                     (bitRate.isNull() ? u("null") : QString::number(qint64(bitRate.toDouble()))),
                 saved);
    }

    // Addresses that expired (403) are tried in order, then the 1080p play
    // address is used and stdout says so; a body that is not the size the
    // platform gives never takes the final name.
    void expiredAddressesAndTheSizeCheck()
    {
        // Copies the 4K spec but keeps only one 1080p gear whose two addresses both fail.
        fixture::PostSpec expired = spec4k();
        expired.awemeId = QStringLiteral("7400000000000000010");
        expired.desc = u("过期地址");
        expired.videoId = QStringLiteral("v0d00fg10000expired");
        expired.gears = {{QStringLiteral("normal_1080_0"), 1080, 1920, 30, 2500000, false,
                          {fake.media("expired-a"), fake.media("expired-b")}, 4000}};
        fixture::PostSpec wrongSize = spec4k();
        wrongSize.awemeId = QStringLiteral("7400000000000000011");
        wrongSize.desc = u("大小不符");
        wrongSize.videoId = QStringLiteral("v0d00fg10000wrongsize");  // two rows of one video would share one file
        // The declared size of 3999 is one byte short of the 4000-byte body that 4k-1080-a serves.
        wrongSize.gears = {{QStringLiteral("normal_1080_0"), 1080, 1920, 30, 2500000, false, {fake.media("4k-1080-a")}, 3999}};
        fake.addPost(fixture::post(expired));
        fake.addPost(fixture::post(wrongSize));
        // Quality=highest in the settings file sets combo index 1, which the next line checks.
        openWindow("[SERVER]\nQuality=highest\n");
        QCOMPARE(w->media_group->quality_comboBox->currentIndex(), 1);
        // The parse order puts the expired post in row 0 and the wrong-size post in row 1.
        parseSingle(expired.awemeId);
        parseSingle(wrongSize.awemeId);
        // The capture starts after parsing, so only download lines are searched.
        diag::Capture cap;
        fake.server().clearRequests();
        download(w->tableWidget, {0, 1});

        QCOMPARE(status(w->tableWidget, 0), u("下载完成"));
        QCOMPARE(readAll(save() + u("/过期地址.mp4")), FakeMediaPlatform::playBody(expired.videoId));
        // Both names must have been requested, expired-a before expired-b.
        QVERIFY(fake.mediaRequests().indexOf(u("expired-a")) < fake.mediaRequests().indexOf(u("expired-b")));
        const QString play = fake.base() + u("/aweme/v1/play/?video_id=") + expired.videoId + u("&ratio=1080p&line=0");
        // On failure, every captured line is printed.
        QVERIFY2(cap.contains(u("最高画质地址均不可用，改用 1080p 播放地址 0 ") + play), qPrintable(cap.lines().join('\n')));

        QCOMPARE(status(w->tableWidget, 1), u("下载错误"));
        QCOMPARE(w->tableWidget->item(1, 4)->toolTip(), u("文件大小与平台所示不符"));
        // The wrong-size body leaves no file at all, hidden or not, so the expired post's video is
        // the only file.
        QCOMPARE(filesBelow(save()), QStringList{u("过期地址.mp4")});
    }

    // An image post: every image in order under <name>_k.<ext> (the extension
    // from the bytes), the live photo's video as <name>_k.mp4 beside its
    // still; an image's addresses are tried in order.
    void imagePostSavesEveryFile()
    {
        // The batch page lists the image post in row 0.
        openWindow();
        parseBatch();
        diag::Capture cap;
        download(w->tableWidget_3, {0});
        QCOMPARE(status(w->tableWidget_3, 0), u("下载完成"));
        // The stem is the title with its space and # removed.
        const QString stem = u("三张图图文");
        // Four files are expected. img1-backup gives webp, img2 gives jpeg despite its webp type,
        // live2 gives the live mp4, and img3 gives png.
        QCOMPARE(filesBelow(save()), sorted(QStringList{stem + u("_1.webp"), stem + u("_2.jpeg"), stem + u("_2.mp4"),
                                                  stem + u("_3.png")}));
        QCOMPARE(readAll(save() + u("/") + stem + u("_1.webp")), mediaBody(u("img1-backup")));
        QCOMPARE(readAll(save() + u("/") + stem + u("_2.jpeg")), mediaBody(u("img2")));
        QCOMPARE(readAll(save() + u("/") + stem + u("_2.mp4")), mediaBody(u("live2")));
        QCOMPARE(readAll(save() + u("/") + stem + u("_3.png")), mediaBody(u("img3")));
        // The first two media requests are the expired address and then its backup.
        QCOMPARE(fake.mediaRequests().mid(0, 2), (QStringList{u("img1"), u("img1-backup")}));

        // Downloaded again: the history knows every file of the post.
        download(w->tableWidget_3, {0});
        QCOMPARE(status(w->tableWidget_3, 0), u("已存在"));
    }

    // An image post with an image no address gives: the row fails with its
    // cause, the images before it stay, nothing else takes a final name.
    void imagePostWithAMissingImageFails()
    {
        fixture::PostSpec broken = imageSpec();
        broken.awemeId = QStringLiteral("7400000000000000012");
        broken.desc = u("缺图");
        // The first image is served, the second answers 404, and the third is never saved.
        broken.images = {{fake.media("img2")}, {fake.media("gone")}, {fake.media("img3")}};
        // With no live list, no live video is fetched for any image.
        broken.liveUrls = {};
        fake.addPost(fixture::post(broken));
        openWindow();
        parseSingle(broken.awemeId);
        download(w->tableWidget, {0});
        QCOMPARE(status(w->tableWidget, 0), u("下载错误"));
        // The row's tooltip gives the HTTP status of the image that failed.
        QCOMPARE(w->tableWidget->item(0, 4)->toolTip(), u("服务器返回状态码 404"));
        // Only the first image keeps a final name, with the jpeg extension taken from the img2
        // bytes.
        QCOMPARE(filesBelow(save()), QStringList{u("缺图_1.jpeg")});
    }

    // The extras, each a setting: the cover (its real extension), the music,
    // the post's details; one that fails costs the video nothing.
    void extrasBesideTheVideo()
    {
        openWindow("[SERVER]\nSaveCover=True\nSaveMusic=True\nSaveInfo=True\n");
        parseSingle(k4kPost);
        // This row has no music address, and its cover fails, yet both rows still complete.
        parseSingle(kH264Post);  // no music, and its cover (the small one) is not there
        diag::Capture cap;
        // The ISO date format drops milliseconds. One second is subtracted so that downloaded_at,
        // truncated to the second, is not earlier than this value.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        download(w->tableWidget, {0, 1});
        QCOMPARE(status(w->tableWidget, 0), u("下载完成"));
        QCOMPARE(status(w->tableWidget, 1), u("下载完成"));
        QCOMPARE(filesBelow(save()), sorted(QStringList{u("只有H264.json"), u("只有H264.mp4"), u("四K视频.json"), u("四K视频.mp3"),
                                                  u("四K视频.mp4"), u("四K视频.png")}));
        QCOMPARE(readAll(save() + u("/四K视频.png")), mediaBody(u("cover-4k")));
        QCOMPARE(readAll(save() + u("/四K视频.mp3")), mediaBody(u("music-4k")));
        // A cover failure line is logged without costing the video.
        QVERIFY(cap.lines().join('\n').contains(u("封面保存失败 1 ")));

        const QJsonObject info = QJsonDocument::fromJson(readAll(save() + u("/四K视频.json"))).object();
        QCOMPARE(info.value("aweme_id").toString(), k4kPost);
        QCOMPARE(info.value("desc").toString(), u("四K 视频"));
        // create_time is ISO text with a UTC offset, and it must map back to the fixture's
        // creation time.
        const QDateTime created = QDateTime::fromString(info.value("create_time").toString(), Qt::ISODate);
        QCOMPARE(created.toSecsSinceEpoch(), qint64(1706716800));
        QVERIFY(info.value("create_time").toString().contains(QRegularExpression(u("[+-]\\d\\d:\\d\\d$"))));
        QCOMPARE(info.value("author").toObject().value("sec_uid").toString(), u("MS4wLjABAAAAfixture"));
        QCOMPARE(info.value("author").toObject().value("uid").toString(), u("88001"));
        QCOMPARE(info.value("statistics").toObject().value("collect_count").toInt(), 56);
        QCOMPARE(info.value("statistics").toObject().value("share_count").toInt(), 7);
        QCOMPARE(info.value("duration").toInt(), 15200);
        QCOMPARE(info.value("height").toInt(), 1920);
        // The info url is the post's /video/ address, not the play address that was downloaded.
        QCOMPARE(info.value("url").toString(), fake.base() + u("/video/") + k4kPost);
        QCOMPARE(info.value("quality").toString(), u("1080p"));
        QVERIFY(QDateTime::fromString(info.value("downloaded_at").toString(), Qt::ISODate) >= before);
    }

    // "全部更新" saves what the batch page saves, with every media setting
    // on: the image post's images and live photo, the highest quality, the
    // cover, the music, the details and the template's names; every record
    // of the update carries its post's aweme id.
    void updateSavesWhatTheBatchPageSaves()
    {
        // Every media option is on, with highest quality, H.265 and an {id}-{title} name template.
        // Both runs use the same settings.
        const QByteArray settings = "[SERVER]\nQuality=highest\nAllowH265=True\nSaveCover=True\nSaveMusic=True\n"
                                    "SaveInfo=True\nNameTemplate={id}-{title}\n";
        openWindow(settings);
        parseBatch();
        QCOMPARE(w->tableWidget_3->rowCount(), 3);
        download(w->tableWidget_3, {0, 1, 2});
        const QStringList fromBatch = filesBelow(save());
        // At least ten files are expected across the three posts.
        QVERIFY2(fromBatch.size() >= 10, qPrintable(fromBatch.join(u(" "))));
        // The .json files hold their download time, so their bytes differ between runs; only their
        // names are compared.
        QHash<QString, QByteArray> bodiesFromBatch;   // the details name their download time: left out
        for (const QString &name : fromBatch)
            if (!name.endsWith(u(".json")))
                bodiesFromBatch.insert(name, readAll(save() + u("/") + name));

        // A new window also gets a new directory, so the follow update starts with an empty save
        // folder and history.
        openWindow(settings);
        w->lineEdit_5->setText(fake.base() + QStringLiteral("/user/MS4wLjABAAAAfixture"));
        // The author page address in lineEdit_5 is followed before the update runs.
        w->m_follow->addFollowed();
        FollowPage *page = w->m_follow;
        page->updateAll->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->status->text().startsWith(u("更新完成")), 30000);
        // The update finds the one followed author with three new posts, all saved.
        QCOMPARE(page->status->text(), u("更新完成：作者 1，新作品 3，成功 3，失败 0"));
        QCOMPARE(filesBelow(save()), fromBatch);
        for (auto it = bodiesFromBatch.constBegin(); it != bodiesFromBatch.constEnd(); ++it)
            QVERIFY2(readAll(save() + u("/") + it.key()) == it.value(), qPrintable(it.key()));

        history::History h(dir->path() + u("/config_setting/history.sqlite"));
        int records = 0;
        for (const QString &id : {kImagePost, k4kPost, kH264Post})
            for (const history::Record &r : h.recordsForPost(id)) {
                // Every record written by the update has the source "followed".
                QCOMPARE(r.source, u("followed"));
                ++records;
            }
        h.close();
        // There is one record per saved file, .json details included.
        QCOMPARE(records, fromBatch.size());
    }

    // The name template: placeholders replaced and cleaned like a title; an
    // unknown one is refused when the field is left: the stored value stays in
    // force, the refused text stays in the field to be corrected.
    void nameTemplate()
    {
        openWindow();
        QLineEdit *field = w->media_group->template_lineEdit;
        // {nope} is not a known placeholder.
        field->setText(u("{date}_{author}_{id}_{index}_{nope}"));
        // editingFinished is what triggers the check, so it is emitted by hand after setText.
        emit field->editingFinished();
        QCOMPARE(w->media_group->template_error_label->text(), u("文件名模板中有未知字段：{nope}"));
        QCOMPARE(field->text(), u("{date}_{author}_{id}_{index}_{nope}"));
        // A refused template is not written to the settings file.
        QVERIFY(!QSettings(dir->settingsFile(), QSettings::IniFormat).contains(u("SERVER/NameTemplate")));

        field->setText(u("{date}_{time}_{author}_{id}_{index}"));
        emit field->editingFinished();
        QCOMPARE(w->media_group->template_error_label->text(), QString());
        QCOMPARE(QSettings(dir->settingsFile(), QSettings::IniFormat).value(u("SERVER/NameTemplate")).toString(),
                 u("{date}_{time}_{author}_{id}_{index}"));
        // The H.264 post is parsed into row 0 and the image post into row 1.
        parseSingle(kH264Post);
        parseSingle(kImagePost);
        download(w->tableWidget, {0, 1});
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1706716800);
        // {date} and {time} come from the creation time in local time, and {author} is the
        // fixture's author name.
        const QString prefix = when.toString(u("yyyy-MM-dd")) + u("_") + when.toString(u("HHmmss")) + u("_测试作者_");
        // {index} follows the row, giving _0 for the video in row 0 and _1 for the image post in
        // row 1. Image files add their own _k after it, as in _1_2.jpeg and its live _1_2.mp4.
        QCOMPARE(filesBelow(save()), sorted(QStringList{prefix + kH264Post + u("_0.mp4"), prefix + kImagePost + u("_1_1.webp"),
                                                  prefix + kImagePost + u("_1_2.jpeg"), prefix + kImagePost + u("_1_2.mp4"),
                                                  prefix + kImagePost + u("_1_3.png")}));
    }

    // Every new setting is stored the moment it changes; a stored value that
    // cannot be read gives the default and one line.
    void settingsStoredAndRead_data()
    {
        // An empty ini writes no settings file, so every value is missing and defaults apply.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("quality");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing: defaults") << QByteArray() << 0 << false << QString();
        QTest::newRow("stored") << QByteArray("[SERVER]\nQuality=highest\nSaveCover=True\n") << 1 << true << QString();
        // An unreadable Quality falls back to compatible, index 0, while a readable SaveCover=True
        // still applies.
        QTest::newRow("unreadable quality") << QByteArray("[SERVER]\nQuality=8k\nSaveCover=True\n") << 0 << true
                                            << u("设置值无法识别，使用默认值: SERVER/Quality 8k");
        // SaveCover only accepts the form True, so yes gives the unticked default.
        QTest::newRow("unreadable option") << QByteArray("[SERVER]\nSaveCover=yes\n") << 0 << false
                                           << u("设置值无法识别，使用默认值: SERVER/SaveCover yes");
    }
    void settingsStoredAndRead()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, quality);
        QFETCH(bool, cover);
        QFETCH(QString, line);
        // The capture must exist before the window reads its settings, because the
        // unreadable-value line is logged then.
        diag::Capture cap;
        openWindow(ini);
        QCOMPARE(w->media_group->quality_comboBox->currentIndex(), quality);
        QCOMPARE(w->media_group->cover_checkBox->isChecked(), cover);
        // H.265 is off in every row, since no row stores AllowH265.
        QVERIFY(!w->media_group->h265_checkBox->isChecked());
        int unreadable = 0;
        // Exactly one unreadable-value line may appear for a row that has an unreadable value, and
        // none otherwise.
        for (const QString &l : cap.lines())
            unreadable += l.startsWith(u("设置值无法识别"));
        QCOMPARE(unreadable, line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QVERIFY(cap.contains(line));

        // The quality is flipped between 0 and 1. The values must be stored as soon as they
        // change, without any save step beyond syncing.
        w->media_group->quality_comboBox->setCurrentIndex(1 - quality);
        w->media_group->music_checkBox->setChecked(true);
        w->media_group->h265_checkBox->setChecked(true);
        QSettings stored(dir->settingsFile(), QSettings::IniFormat);
        // The window's QSettings is synced to disk first. stored.sync() then rereads the file
        // written by the window.
        w->settings->sync();
        stored.sync();
        // The file stores the quality as the words compatible and highest, not the combo index.
        QCOMPARE(stored.value(u("SERVER/Quality")).toString(), quality ? u("compatible") : u("highest"));
        QCOMPARE(stored.value(u("SERVER/SaveMusic")).toString(), u("True"));
        QCOMPARE(stored.value(u("SERVER/AllowH265")).toString(), u("True"));
    }

};

// Provides main, which creates the application and runs every private slot above in order, with
// cleanup after each.
QTEST_MAIN(PostMediaTest)
#include "test_post_media.moc"
