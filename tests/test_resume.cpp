// Resume and retry of one download: the pure schedule and range decisions,
// then the worker against a local server that honours, ignores and breaks
// Range, drops bodies and answers 503 / 429. In every case the final file
// holds exactly the source or does not exist.
#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "download/PartFile.h"
#include "download/RetryPolicy.h"
#include "fakes/RangeServer.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using resume::Answer;
using Mode = RangeServer::Mode;

Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(Answer)

namespace {

struct Recorder : QObject {
    QList<int> finished, errors, ends;
    QStringList causes;
    QList<QPair<int, int>> retries;
    QStringList retryCauses;
    explicit Recorder(Downloader *d)
    {
        connect(d, &Downloader::download_finished, this, [this](int r) { finished << r; });
        connect(d, &Downloader::error_downlaod, this, [this](int r) { errors << r; });
        connect(d, &Downloader::row_ended, this, [this](int, int end, const QString &cause) {
            ends << end;
            causes << cause;
        });
        connect(d, &Downloader::row_retrying, this, [this](int r, int a, const QString &cause) {
            retries << qMakePair(r, a);
            retryCauses << cause;
        });
    }
};

QMap<QByteArray, QByteArray> head(const QByteArray &contentRange, const QByteArray &etag = QByteArray())
{
    QMap<QByteArray, QByteArray> h;
    if (!contentRange.isEmpty())
        h.insert("content-range", contentRange);
    if (!etag.isEmpty())
        h.insert("etag", etag);
    return h;
}

// The pauses the worker announced ("重试 row attempt ms ..."), in order.
QList<qint64> pausesIn(const QStringList &lines)
{
    QList<qint64> out;
    for (const QString &l : lines)
        if (l.startsWith(QStringLiteral("重试 ")))
            out << l.split(QLatin1Char(' ')).value(3).toLongLong();
    return out;
}

} // namespace

class ResumeTest : public QObject {
    Q_OBJECT
    RangeServer server;
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<QSpinBox> spin;
    std::unique_ptr<QLineEdit> folder;
    std::unique_ptr<QCheckBox> serial;
    std::unique_ptr<QCheckBox> subfolder;

    QString save() const { return tmp->path() + QStringLiteral("/save"); }

    std::unique_ptr<Downloader> make(const SelectionList &list, double scale = 0.001)
    {
        auto d = std::make_unique<Downloader>(list, spin.get(), folder.get(), net::Headers{}, serial.get(),
                                              subfolder.get());
        d->setRetryTimeScale(scale);
        return d;
    }
    void runToEnd(Downloader &d, const Recorder &r)
    {
        d.start_download();
        QTRY_VERIFY_WITH_TIMEOUT(d.isFinished(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(r.ends.size(), 1, 5000);
    }
    // A .part holding the first n bytes of body, with its sidecar.
    void plantPart(const QString &video, const QByteArray &body, int n, const QByteArray &etag = "\"v1\"")
    {
        QVERIFY(writeFile(save() + "/t.mp4.part", body.left(n)));
        QVERIFY(resume::writeMeta(save() + "/t.mp4.meta", resume::Meta{video, body.size(), etag, QByteArray()}));
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(save());
        spin = std::make_unique<QSpinBox>();
        spin->setValue(2);
        folder = std::make_unique<QLineEdit>(save());
        serial = std::make_unique<QCheckBox>();
        subfolder = std::make_unique<QCheckBox>();
        server.clearRequests();
    }

    // --- pure parts

    void retrySchedule_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<qint64>("pause");
        QTest::newRow("first") << 1 << QByteArray() << qint64(1000);
        QTest::newRow("second") << 2 << QByteArray() << qint64(2000);
        QTest::newRow("third") << 3 << QByteArray() << qint64(4000);
        QTest::newRow("Retry-After 1, first") << 1 << QByteArray("1") << qint64(1000);
        QTest::newRow("Retry-After 1, third") << 3 << QByteArray("1") << qint64(4000);
        QTest::newRow("Retry-After 10") << 1 << QByteArray("10") << qint64(10000);
        QTest::newRow("Retry-After 60") << 1 << QByteArray(" 60 ") << qint64(60000);
        QTest::newRow("Retry-After 3600 cut to 60 s") << 1 << QByteArray("3600") << qint64(60000);
        QTest::newRow("Retry-After huge") << 1 << QByteArray("99999999999999999999") << qint64(60000);
        QTest::newRow("Retry-After unreadable") << 2 << QByteArray("soon") << qint64(2000);
        QTest::newRow("Retry-After negative") << 1 << QByteArray("-5") << qint64(1000);
        QTest::newRow("Retry-After date 30 s on") << 1 << QByteArray("Sun, 01 Mar 2026 12:00:30 GMT") << qint64(30000);
        QTest::newRow("Retry-After date past") << 2 << QByteArray("Sun, 01 Mar 2026 11:00:00 GMT") << qint64(2000);
    }
    void retrySchedule()
    {
        QFETCH(int, attempt);
        QFETCH(QByteArray, retryAfter);
        QFETCH(qint64, pause);
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
        QCOMPARE(retry::pauseMs(attempt, retryAfter, now), pause);
    }

    void plan_data()
    {
        QTest::addColumn<qint64>("partSize");
        QTest::addColumn<bool>("haveMeta");
        QTest::addColumn<QString>("metaVideo");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QByteArray>("ifRange");
        const QByteArray lm = "Wed, 21 Oct 2015 07:28:00 GMT";
        QTest::newRow("continue with ETag") << qint64(400) << true << "v" << QByteArray("\"x\"") << lm << qint64(400)
                                            << QByteArray("\"x\"");
        QTest::newRow("weak ETag: Last-Modified") << qint64(400) << true << "v" << QByteArray("W/\"x\"") << lm
                                                  << qint64(400) << lm;
        QTest::newRow("weak ETag alone: whole body") << qint64(400) << true << "v" << QByteArray("W/\"x\"")
                                                     << QByteArray() << qint64(0) << QByteArray();
        QTest::newRow("no validator") << qint64(400) << true << "v" << QByteArray() << QByteArray() << qint64(400)
                                      << QByteArray();
        QTest::newRow("no sidecar") << qint64(400) << false << "v" << QByteArray() << QByteArray() << qint64(0)
                                    << QByteArray();
        QTest::newRow("another video") << qint64(400) << true << "w" << QByteArray("\"x\"") << lm << qint64(0)
                                       << QByteArray();
        QTest::newRow("empty part") << qint64(0) << true << "v" << QByteArray("\"x\"") << lm << qint64(0)
                                    << QByteArray();
        QTest::newRow("part complete") << qint64(1000) << true << "v" << QByteArray("\"x\"") << lm << qint64(0)
                                       << QByteArray();
        QTest::newRow("part too long") << qint64(1001) << true << "v" << QByteArray("\"x\"") << lm << qint64(0)
                                       << QByteArray();
    }
    void plan()
    {
        QFETCH(qint64, partSize);
        QFETCH(bool, haveMeta);
        QFETCH(QString, metaVideo);
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        QFETCH(qint64, offset);
        QFETCH(QByteArray, ifRange);
        std::optional<resume::Meta> meta;
        if (haveMeta)
            meta = resume::Meta{metaVideo, 1000, etag, lastModified};
        const resume::Plan p = resume::plan(partSize, meta, QStringLiteral("v"));
        QCOMPARE(p.offset, offset);
        net::Headers expected;
        if (offset > 0)
            expected.append({"Range", "bytes=" + QByteArray::number(offset) + "-"});
        if (!ifRange.isEmpty())
            expected.append({"If-Range", ifRange});
        QCOMPARE(p.headers, expected);
    }

    void judge_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("206 from the part's end") << qint64(400) << 206 << QByteArray("bytes 400-999/1000")
                                                 << QByteArray("\"v1\"") << Answer::Append;
        QTest::newRow("206 without ETag") << qint64(400) << 206 << QByteArray("bytes 400-999/1000") << QByteArray()
                                          << Answer::Append;
        QTest::newRow("206 another start") << qint64(400) << 206 << QByteArray("bytes 300-999/1000")
                                           << QByteArray("\"v1\"") << Answer::Again;
        QTest::newRow("206 another total") << qint64(400) << 206 << QByteArray("bytes 400-1199/1200")
                                           << QByteArray("\"v1\"") << Answer::Again;
        QTest::newRow("206 short of the end") << qint64(400) << 206 << QByteArray("bytes 400-899/1000")
                                              << QByteArray("\"v1\"") << Answer::Again;
        QTest::newRow("206 unknown total") << qint64(400) << 206 << QByteArray("bytes 400-999/*")
                                           << QByteArray("\"v1\"") << Answer::Again;
        QTest::newRow("206 another ETag") << qint64(400) << 206 << QByteArray("bytes 400-999/1000")
                                          << QByteArray("\"v2\"") << Answer::Again;
        QTest::newRow("206 no Content-Range") << qint64(400) << 206 << QByteArray() << QByteArray() << Answer::Again;
        QTest::newRow("206 garbage Content-Range") << qint64(400) << 206 << QByteArray("bytes x-y/z") << QByteArray()
                                                   << Answer::Again;
        QTest::newRow("200 while continuing") << qint64(400) << 200 << QByteArray() << QByteArray() << Answer::Fresh;
        QTest::newRow("416") << qint64(400) << 416 << QByteArray("bytes */1000") << QByteArray() << Answer::Again;
        QTest::newRow("503 while continuing") << qint64(400) << 503 << QByteArray() << QByteArray() << Answer::Fail;
        QTest::newRow("200 whole") << qint64(0) << 200 << QByteArray() << QByteArray() << Answer::Fresh;
        QTest::newRow("206 whole, unasked") << qint64(0) << 206 << QByteArray("bytes 0-999/1000") << QByteArray()
                                            << Answer::Fresh;
        QTest::newRow("206 part, unasked") << qint64(0) << 206 << QByteArray("bytes 5-999/1000") << QByteArray()
                                           << Answer::Fail;
        QTest::newRow("404") << qint64(0) << 404 << QByteArray() << QByteArray() << Answer::Fail;
    }
    void judge()
    {
        QFETCH(qint64, offset);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(QByteArray, etag);
        QFETCH(Answer, answer);
        const resume::Meta meta{QStringLiteral("v"), 1000, "\"v1\"", QByteArray()};
        const resume::Plan p = resume::plan(offset, meta, QStringLiteral("v"));
        QCOMPARE(p.offset, offset);
        QCOMPARE(resume::judge(status, head(contentRange, etag), p, meta), answer);
    }

    void weakValidatorIsNeverJoined()
    {
        // A .part whose only validator is weak is not continued, whatever the 206 says.
        const resume::Meta weak{QStringLiteral("v"), 1000, "W/\"v1\"", QByteArray()};
        resume::Plan asked;
        asked.offset = 400;
        QCOMPARE(resume::judge(206, head("bytes 400-999/1000", "W/\"v1\""), asked, weak), Answer::Again);
        const QByteArray source = RangeServer::body(60000, 7);
        server.serve("/weak", Mode::Honour, source);
        server.setEtag("/weak", "W/\"v1\"");
        plantPart(QStringLiteral("vweak"), source, 20000, "W/\"v1\"");
        auto d = make({{0, server.url("/weak?video_id=vweak"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(server.requests("/weak").size(), 1);
        QCOMPARE(server.requests("/weak").at(0).range, QByteArray());
        QCOMPARE(readAll(save() + "/t.mp4"), source);
    }

    // A .part that is whole (the last run ended just before its rename) takes
    // its name without a request.
    void completePartIsFinishedWithoutRequest()
    {
        const QByteArray source = RangeServer::body(70000, 8);
        server.serve("/whole", Mode::Honour, source);
        plantPart(QStringLiteral("vwhole"), source, source.size());
        auto d = make({{0, server.url("/whole?video_id=vwhole"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(server.requests("/whole").size(), 0);
        QCOMPARE(readAll(save() + "/t.mp4"), source);
        QCOMPARE(filesBelow(tmp->path()), QStringList{"save/t.mp4"});
    }

    // A 2xx answer that is no video fails with its cause; the .part (and its
    // sidecar) stay exactly as they were, nothing takes the final name and
    // nothing is recorded.
    void answerThatIsNoVideo_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<int>("planted");  // bytes of a .part before the request (0: none, so no Range)
        const QByteArray page = "<html><body>error</body></html>";
        const QByteArray json = "{\"status_code\":8,\"status_msg\":\"denied\"}";
        for (int planted : {0, 30000}) {
            const QString how = planted ? QStringLiteral(", after a Range request") : QString();
            // The row's name is copied by newRow; the bytes live until the end of that statement.
            auto row = [&](const char *name) { return (QString::fromUtf8(name) + how).toUtf8(); };
            QTest::newRow(row("200 empty").constData()) << QByteArray("video/mp4") << QByteArray() << true << planted;
            QTest::newRow(row("200 empty without a length").constData()) << QByteArray("video/mp4") << QByteArray() << false << planted;
            QTest::newRow(row("200 text/html").constData()) << QByteArray("text/html; charset=utf-8") << page << true << planted;
            QTest::newRow(row("200 application/json").constData()) << QByteArray("application/json") << json << true << planted;
        }
    }
    void answerThatIsNoVideo()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, withLength);
        QFETCH(int, planted);
        server.serveAnswer("/novideo", 200, contentType, body, withLength);
        const QByteArray source = RangeServer::body(90000, 9);
        if (planted)
            plantPart(QStringLiteral("vnone"), source, planted);
        const QByteArray partBefore = readAll(save() + "/t.mp4.part");
        const QByteArray metaBefore = readAll(save() + "/t.mp4.meta");
        auto d = make({{0, server.url("/novideo?video_id=vnone"), QStringLiteral("t"), QStringLiteral("a")}});
        const QString db = tmp->path() + QStringLiteral("/history.sqlite");
        d->setHistoryFile(db);
        Recorder r(d.get());
        runToEnd(*d, r);
        QCOMPARE(r.errors, QList<int>{0});
        QCOMPARE(r.causes, QStringList{QStringLiteral("平台返回的不是视频")});
        QCOMPARE(server.requests("/novideo").size(), 1);
        QCOMPARE(server.requests("/novideo").at(0).range,
                 planted ? "bytes=" + QByteArray::number(planted) + "-" : QByteArray());
        QCOMPARE(finalFilesBelow(save()), QStringList());
        QCOMPARE(readAll(save() + "/t.mp4.part"), partBefore);
        QCOMPARE(readAll(save() + "/t.mp4.meta"), metaBefore);
        QCOMPARE(QFileInfo::exists(save() + "/t.mp4.part"), planted > 0);
        QVERIFY(history::History(db).recordsFor(QStringLiteral("vnone")).isEmpty());
    }

    void sidecarRoundTrip()
    {
        const resume::Meta m{QStringLiteral("v0d00fg10000"), 123456789012, "\"abc\"", "Wed, 21 Oct 2015 07:28:00 GMT"};
        QCOMPARE(resume::decode(resume::encode(m)), std::optional<resume::Meta>(m));
        QVERIFY(!resume::decode("random bytes\n\x01\x02"));
        QVERIFY(!resume::decode("reelwick-part 1\nvideo v\ntotal 12x\n"));
        QVERIFY(!resume::decode("reelwick-part 1\ntotal 12\n"));  // no video
        QCOMPARE(resume::metaPath("/a/b/t.mp4.part"), QStringLiteral("/a/b/t.mp4.meta"));
    }

    // --- the worker against the range server

    void continuesOrRestartsFromPart_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("requests");  // range request first, then maybe a whole one
        QTest::newRow("206: appended") << Mode::Honour << 1;
        QTest::newRow("plain 200: written from zero") << Mode::Ignore << 1;
        QTest::newRow("another total: asked again") << Mode::OtherTotal << 2;
        QTest::newRow("416: asked again") << Mode::Unsatisfiable << 2;
    }
    void continuesOrRestartsFromPart()
    {
        QFETCH(Mode, mode);
        QFETCH(int, requests);
        const QString path = QStringLiteral("/part/%1").arg(int(mode));
        const QByteArray source = RangeServer::body(300000, 2);
        server.serve(path, mode, source);
        const QString url = server.url(path) + QStringLiteral("?video_id=vpart");
        plantPart(QStringLiteral("vpart"), source, 120000);
        auto d = make({{0, url, QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r);
        QCOMPARE(r.finished, QList<int>{0});
        const QList<RangeServer::Request> seen = server.requests(path);
        QCOMPARE(seen.size(), requests);
        QCOMPARE(seen.at(0).range, QByteArray("bytes=120000-"));  // from the .part's size
        QCOMPARE(seen.at(0).ifRange, QByteArray("\"v1\""));
        if (requests == 2)
            QCOMPARE(seen.at(1).range, QByteArray());  // the restart asks for the whole body
        QCOMPARE(readAll(save() + "/t.mp4"), server.currentBody(path));
        QCOMPARE(filesBelow(tmp->path()), QStringList{"save/t.mp4"});
    }

    void partOfAnotherVideoIsNotContinued()
    {
        const QByteArray source = RangeServer::body(50000, 3);
        server.serve("/other", Mode::Honour, source);
        plantPart(QStringLiteral("someone-else"), RangeServer::body(50000, 4), 20000);
        auto d = make({{0, server.url("/other?video_id=mine"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(server.requests("/other").size(), 1);
        QCOMPARE(server.requests("/other").at(0).range, QByteArray());
        // The other video's partial download is left alone; this one takes the next name.
        QCOMPARE(readAll(save() + "/t (2).mp4"), source);
        QCOMPARE(readAll(save() + "/t.mp4.part"), RangeServer::body(50000, 4).left(20000));
    }

    void retriesPassingFailures_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<qint64>>("pauses");
        QTest::addColumn<bool>("done");
        QTest::newRow("body dropped half-way, then resumed") << Mode::DropOnce << 2 << QList<qint64>{1000} << true;
        QTest::newRow("503 twice, then served") << Mode::Fail503Twice << 3 << QList<qint64>{1000, 2000} << true;
        QTest::newRow("429 with Retry-After: 1") << Mode::TooMany429 << 2 << QList<qint64>{1000} << true;
        QTest::newRow("dropped every time: three retries") << Mode::DropAlways << 4
                                                           << QList<qint64>{1000, 2000, 4000} << false;
        QTest::newRow("404: no retry") << Mode::NotFound << 1 << QList<qint64>{} << false;
    }
    void retriesPassingFailures()
    {
        QFETCH(Mode, mode);
        QFETCH(int, requests);
        QFETCH(QList<qint64>, pauses);
        QFETCH(bool, done);
        const QString path = QStringLiteral("/retry/%1").arg(int(mode));
        const QByteArray source = RangeServer::body(200000, 5);
        server.serve(path, mode, source);
        auto d = make({{4, server.url(path) + QStringLiteral("?video_id=vr"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r);
        const QList<RangeServer::Request> seen = server.requests(path);
        QCOMPARE(seen.size(), requests);
        QCOMPARE(pausesIn(cap.lines()), pauses);
        QList<QPair<int, int>> retries;
        for (int i = 1; i <= pauses.size(); ++i)
            retries << qMakePair(4, i);
        QCOMPARE(r.retries, retries);
        // Every retry carries why the try before it failed.
        for (const QString &cause : r.retryCauses)
            QVERIFY2(!cause.isEmpty(), "a retry without its cause");
        // Each retry continues from what is on disk: its range starts where
        // the earlier tries left the .part.
        const bool drops = mode == Mode::DropOnce || mode == Mode::DropAlways;
        qint64 onDisk = 0;
        for (int i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen.at(i).range, onDisk > 0 ? "bytes=" + QByteArray::number(onDisk) + "-" : QByteArray());
            if (drops)
                onDisk += (source.size() - onDisk) / 2;
        }
        if (done) {
            QCOMPARE(r.finished, QList<int>{4});
            QCOMPARE(readAll(save() + "/t.mp4"), source);
            QCOMPARE(filesBelow(tmp->path()), QStringList{"save/t.mp4"});
        } else {
            QCOMPARE(r.errors, QList<int>{4});
            QCOMPARE(r.ends, QList<int>{Downloader::Failed});
            QCOMPARE(finalFilesBelow(tmp->path()), QStringList());
            if (drops)  // what arrived stays for a later try, and is the start of the source
                QCOMPARE(readAll(save() + "/t.mp4.part"), source.left(int(onDisk)));
        }
    }

    void stopEndsRetryPauseAtOnce()
    {
        server.serve("/pause", Mode::DropAlways, RangeServer::body(100000, 6));
        auto d = make({{0, server.url("/pause"), QStringLiteral("t"), QStringLiteral("a")}}, 1000.0);  // pause: 1000 s
        Recorder r(d.get());
        QElapsedTimer clock;
        clock.start();
        d->start_download();
        QTRY_COMPARE_WITH_TIMEOUT(r.retries.size(), 1, 10000);
        d->stop();
        QTRY_VERIFY_WITH_TIMEOUT(d->isFinished(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(r.ends, QList<int>{Downloader::Stopped}, 5000);
        QVERIFY(clock.elapsed() < 15000);
        QCOMPARE(finalFilesBelow(tmp->path()), QStringList());
        QCOMPARE(readAll(save() + "/t.mp4.part"), RangeServer::body(100000, 6).left(50000));
    }
};

QTEST_MAIN(ResumeTest)
#include "test_resume.moc"
