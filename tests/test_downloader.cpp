// The download worker against a local HTTPS server: streaming with progress,
// naming and folders, failures that keep no file and never damage an earlier
// one, time-outs, stop, and the moment the task list counts as complete.
#include "base/Cookie.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "download/DownloadRequest.h"
#include "download/Downloader.h"
#include "download/FilePlacement.h"
#include "download/History.h"
#include "download/WriteBehind.h"
#include "fakes/FakeServer.h"
#include "parsing/PlatformProfile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>

namespace {

// Produces the same n bytes each time it is called, so the server handlers and the test checks can
// rebuild any body from its length alone and compare files byte for byte. Byte i is (7·i + i/251)
// mod 253. For example, i = 1 gives 7, and i = 251 gives (1757 + 1) mod 253 = 240. With n = 0 the
// loop does not run and the result is empty.
std::string body(size_t n)
{
    std::string b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) % 253);
    return b;
}


// Collects the worker's signals on the GUI thread, as the window does.
struct Recorder : QObject {
    // Each list keeps values in arrival order: percentages in progress, and row numbers in
    // finished and errors.
    QList<int> progress, finished, errors;
    // Each connection uses this Recorder as its context object. Signals the worker emits from
    // another thread are therefore queued and only land here while the test thread runs its event
    // loop, which the QTRY macros do.
    explicit Recorder(Downloader *d)
    {
        connect(d, &Downloader::progress_updated, this, [this](int p) { progress << p; });
        connect(d, &Downloader::download_finished, this, [this](int r) { finished << r; });
        connect(d, &Downloader::error_downlaod, this, [this](int r) { errors << r; });
    }
    // Counts row outcomes: finished rows plus failed rows. runToEnd waits until this reaches the
    // expected count, because queued signals can still be in flight after the worker reports that
    // it has finished.
    int reports() const { return finished.size() + errors.size(); }
};

} // namespace

// The servers are set up and started once in initTestCase and stopped in cleanupTestCase. Before
// every test, init rebuilds the temporary folder, the widgets and the profile. Each test then
// builds its worker through make and usually drives it with runToEnd.
class DownloaderTest : public QObject {
    Q_OBJECT
    FakeServer tls;
    FakeServer keepAlive;  // keeps connections open between requests, as real servers do
    FakeServer plainMedia{FakeServer::Scheme::Http};   // a media host over plain http
    FakeServer otherMedia;                              // a media host on another address, over https
    // Held shut by the /stall and /slow handlers so that their bodies never complete.
    // cleanupTestCase opens it so that handler threads blocked in waitFor return before the
    // servers are stopped.
    ReleaseGate release;
    ReleaseGate pace;  // shut for good: the paced video keeps its pace
    // Written from server threads by the /count handler: active is the number of /count requests
    // in progress now, and maxActive is the highest number seen. poolWidthIsTheSpinBox resets
    // maxActive before its run.
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    // Used only by the /count handler, to hold each request open until the wait times out or a
    // second request arrives.
    std::mutex countLock;
    std::condition_variable countChanged;

    // Guards clientPorts, which server threads append to and the test thread clears and reads.
    std::mutex portLock;
    QList<int> clientPorts;  // the client's port of each /port request

    // Created anew in init, so each test starts from an empty folder. Every file assertion is made
    // relative to root().
    std::unique_ptr<QTemporaryDir> tmp;
    // These widgets stand in for the window's controls: spin gives the pool width, folder the save
    // path, and serial and subfolder the naming options. make passes raw pointers to them, so they
    // must exist before any make call, and init creates them.
    std::unique_ptr<QSpinBox> spin;
    std::unique_ptr<QLineEdit> folder;
    std::unique_ptr<QCheckBox> serial;
    std::unique_ptr<QCheckBox> subfolder;

    QString root() const { return tmp->path(); }
    QString save() const { return tmp->path() + QStringLiteral("/save"); }
    QString url(const QString &path) const { return tls.baseUrl() + path; }

    // A std::nullopt list stands for a selection that failed (see failedSelectionEndsWithItsLine).
    // The download headers are taken from the current Profile at this moment, so a test that
    // changes the profile does so before calling make.
    std::unique_ptr<Downloader> make(std::optional<SelectionList> list)
    {
        auto d = std::make_unique<Downloader>(std::move(list), spin.get(), folder.get(),
                                              platform::downloadHeaders(Profile::current()), serial.get(),
                                              subfolder.get());
        // Scales the waits between retries down, so that failing rows reach their final error
        // quickly.
        d->setRetryTimeScale(0.01);  // the retry schedule itself is tested elsewhere
        return d;
    }

    // Runs a worker to its end and waits for every report to arrive.
    void runToEnd(Downloader &d, const Recorder &r, int reports)
    {
        d.start_download();
        QTRY_VERIFY_WITH_TIMEOUT(d.isFinished(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(r.reports(), reports, 5000);
        QVERIFY(d.allDone());
    }

private slots:
    // Every route is registered before its server's start call. The handlers run on server
    // threads, not on the test thread.
    void initTestCase()
    {
        auto &s = tls.server();
        // The number in the path is both the body's size and the key for its content: /v/10
        // returns body(10), which is 10 bytes.
        s.Get(R"(/v/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(body(std::stoul(req.matches[1].str())), "video/mp4");
        });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("<html>not found</html>", "text/html");
        });
        // Announces 100000 bytes, sends 30000 and closes the connection.
        s.Get("/drop", [](const httplib::Request &, httplib::Response &res) {
            // The 100000-byte length is announced up front. The provider writes 30000 bytes on its
            // first call, and any later call (offset > 0) returns false, which aborts the
            // response. The client therefore sees a body cut short.
            res.set_content_provider(100000, "video/mp4", [](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset > 0)
                    return false;
                const std::string b = body(30000);
                sink.write(b.data(), b.size());
                return true;
            });
        });
        // A body without content-length.
        // Sends the client on to the address in "to".
        s.Get("/redirect", [](const httplib::Request &req, httplib::Response &res) {
            // Redirects to whatever address the "to" query parameter carries. One test uses this
            // to send a web-host request on to the plain-http media host.
            res.set_redirect(req.get_param_value("to"));
        });
        // Both media hosts serve the same /v/N bodies as the main server and are started here.
        // Only the main server and keepAlive are started at the end of this method.
        for (FakeServer *media : {&plainMedia, &otherMedia}) {
            media->server().Get(R"(/v/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
                res.set_content(body(std::stoul(req.matches[1].str())), "video/mp4");
            });
            media->start();
        }
        // Sends a chunked response with no content-length, at most 700 bytes per call. For n =
        // 5000 the offsets are 0, 700, …, 4900, giving seven full chunks and a last one of 100
        // bytes. At offset 5000 it calls done().
        s.Get(R"(/nolen/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const size_t n = std::stoul(req.matches[1].str());
            res.set_chunked_content_provider("video/mp4", [n](size_t offset, httplib::DataSink &sink) {
                if (offset >= n) {
                    sink.done();
                    return true;
                }
                // Rebuilding body(n) on every call and slicing it at offset keeps the chunks in
                // line with one another, so the joined body equals body(n).
                const std::string b = body(n).substr(offset, std::min<size_t>(700, n - offset));
                sink.write(b.data(), b.size());
                return true;
            });
        });
        // Sends 100 bytes of 10000, then nothing.
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            // The first call sends 100 bytes. The next call blocks on the release gate for up to
            // 10 s and then returns false. With a stall timeout of 600 ms, the client gives up
            // long before this handler does.
            res.set_content_provider(10000, "video/mp4", [this](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0) {
                    const std::string b = body(100);
                    sink.write(b.data(), b.size());
                    return true;
                }
                release.waitFor(std::chrono::seconds(10));
                return false;
            });
        });
        // A long body trickling out until the test ends.
        serveSlowVideo(s, "/slow", release);
        // Counts how many requests run at once.
        s.Get(R"(/count/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            // The pre-increment yields the count including this request. On failure,
            // compare_exchange_weak reloads seen, so the loop stops once seen ≥ now or once the
            // store succeeds. maxActive therefore never goes down.
            const int now = ++active;
            int seen = maxActive.load();
            while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
            }
            {
                // The request stays open for a window in which a wider pool
                // would start another one; a second request ends the window.
                std::unique_lock<std::mutex> locker(countLock);
                // Wakes any other /count request that is waiting, then waits until more than one
                // is active or 150 ms pass. With a pool width of 1 there is never a second
                // request, so each request always waits the full 150 ms.
                countChanged.notify_all();
                countChanged.wait_for(locker, std::chrono::milliseconds(150), [this] { return active.load() > 1; });
            }
            // The decrement comes before the response is sent, so the next request, started after
            // this one finishes, counts only itself.
            --active;
            res.set_content(body(std::stoul(req.matches[1].str())), "video/mp4");
        });
        // N KiB at about 1 KiB per millisecond: the pace is what the row
        // status rate is measured against, so this gate stays shut.
        servePacedVideo(s, R"(/paced/(\d+))", 0, 'p', pace);
        // Notes which connection each request came on.
        keepAlive.server().set_keep_alive_max_count(100);
        // Together with the keep-alive limit of 100, this route lets one client connection serve
        // many requests.
        keepAlive.server().Get(R"(/port/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard<std::mutex> locker(portLock);
                // The client's source port identifies its TCP connection. Equal ports across
                // requests mean the same connection was reused.
                clientPorts << req.remote_port;
            }
            res.set_content(body(std::stoul(req.matches[1].str())), "video/mp4");
        });
        tls.start();
        keepAlive.start();
        // By default, SIGXFSZ ends the process when a write passes RLIMIT_FSIZE. Once it is
        // ignored, the write fails with EFBIG instead, which failedWriteKeepsWhatIsOnDisk relies
        // on.
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails instead
    }
    void cleanupTestCase()
    {
        // Opens the gate first, so that /stall and /slow handlers blocked in waitFor return before
        // their servers are stopped.
        release.open();
        tls.stop();
        keepAlive.stop();
        plainMedia.stop();
        otherMedia.stop();
    }

    void init()
    {
        // Resets the profile for every test, so time-outs changed by one test do not carry over to
        // the next.
        Profile::setCurrent(testProfile(tls.host()));
        tmp = std::make_unique<QTemporaryDir>();
        // The save folder exists before each test. missingSaveFolder points the folder field
        // elsewhere to test the case where it is absent.
        QVERIFY(QDir().mkpath(save()));
        spin = std::make_unique<QSpinBox>();
        spin->setRange(1, 99);
        // Defaults for every test: a pool width of 5 within 1..99, the save folder as target, and
        // serial numbering and author subfolders both off.
        spin->setValue(5);
        folder = std::make_unique<QLineEdit>(save());
        serial = std::make_unique<QCheckBox>();
        subfolder = std::make_unique<QCheckBox>();
        // Only the main server's log is cleared here, so tls.requests() lists just this test's
        // requests. Tests that inspect the media hosts clear those logs themselves.
        tls.clearRequests();
    }

    void happyPathStreamsWithProgress()
    {
        // 100 × 1024 + 300 = 102700 bytes. With chunks of at most 1024 bytes that needs at least
        // (102700 + 1023) / 1024 = 101 progress signals.
        const int size = 100 * 1024 + 300;
        // Each entry holds the row number, the address, the title and the author. The title "my
        // title" is saved as mytitle.mp4, as checked below.
        auto d = make(SelectionList{{4, url(QStringLiteral("/v/%1").arg(size)), QStringLiteral("my title"),
                                     QStringLiteral("someone")}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 1);
        QCOMPARE(r.finished, QList<int>{4});
        QVERIFY(r.errors.isEmpty());
        QCOMPARE(readAll(save() + "/mytitle.mp4"), QByteArray::fromStdString(body(size)));
        QCOMPARE(filesBelow(root()), QStringList{"save/mytitle.mp4"});
        // One signal per chunk of at most 1024 bytes, each the truncated percentage.
        QVERIFY2(r.progress.size() >= (size + 1023) / 1024, qPrintable(QString::number(r.progress.size())));
        // At most one progress signal per byte received.
        QVERIFY(r.progress.size() <= size);
        QCOMPARE(r.progress.last(), 100);
        for (int i = 1; i < r.progress.size(); ++i)
            QVERIFY(r.progress.at(i - 1) <= r.progress.at(i));
        // The first chunk is at most 1024 of 102700 bytes, about 0.99 %, which truncates to 0. The
        // bound of 2 leaves room for rounding.
        QVERIFY(r.progress.first() < 2);
        // The download header set goes out unchanged.
        const RecordedRequest req = tls.requests().value(0);
        // Every header from the profile's download set must arrive with exactly the profile's
        // value. Only the first request is checked.
        for (const auto &h : platform::downloadHeaders(Profile::current()))
            QCOMPARE(req.header(h.first), h.second);
        const int at = cap.indexOf("/mytitle");
        QVERIFY(at >= 0);
        // The file name's log line must be followed directly by three fixed lines: a creation
        // message, the save path and a test message, in this order.
        QCOMPARE(cap.lines().mid(at, 4), QStringList({"/mytitle", "开始创建子文件夹", save(), "子文件夹创建测试"}));
    }

    // The account's cookie goes to the web host over HTTPS only: a media
    // host on another address, another name of the same server, plain http
    // and the far end of a redirect get the download headers without it, on
    // the video path and on the post path alike. The post path reports its
    // files' bytes as the video path does.
    void cookieOnlyToTheWebHostAndBytesOnBothPaths()
    {
        // The headers and the cookie are read from the same profile that make uses, so the checks
        // below compare against what the worker was given.
        const net::Headers headers = platform::downloadHeaders(Profile::current());
        const QByteArray cookie = Profile::current().cookieAuthor.toUtf8();
        QVERIFY(!cookie.isEmpty());
        const QString plain = plainMedia.baseUrl();
        const QString other = otherMedia.baseUrl();
        // The same HTTPS server reached under its localhost name: same address and port, but a
        // different host name, so the cookie must not go there.
        const QString otherName = QStringLiteral("https://") + tls.localhostHost();
        post::Post images;
        images.awemeId = QStringLiteral("7300000000000000099");
        images.kind = post::Kind::Images;
        for (const QString &address : {other + QStringLiteral("/v/2000"), otherName + QStringLiteral("/v/2001"),
                                       plain + QStringLiteral("/v/2002")}) {
            post::Image image;
            image.urls = QStringList{address};
            images.images << image;
        }
        // The second image also has a live-photo address, which adds one more request on the plain
        // host.
        images.images[1].liveUrls = QStringList{plain + QStringLiteral("/v/2003")};
        images.coverUrls = QStringList{plain + QStringLiteral("/v/300")};
        images.musicUrls = QStringList{other + QStringLiteral("/v/400")};
        // The sum of every body the post fetches: 2000 + 2001 + 2002 + 2003 + 300 + 400 = 8706
        // bytes.
        const qint64 postBytes = 2000 + 2001 + 2002 + 2003 + 300 + 400;

        SelectionList list{{0, url(QStringLiteral("/v/1000")), QStringLiteral("web host"), QStringLiteral("a")},
                           {1, plain + QStringLiteral("/v/1001"), QStringLiteral("plain"), QStringLiteral("a")},
                           {2, url(QStringLiteral("/redirect?to=")) + QUrl::toPercentEncoding(plain + QStringLiteral("/v/1002")),
                            QStringLiteral("redirected"), QStringLiteral("a")}};
        SelectionEntry post{3, url(QStringLiteral("/note/7300000000000000099")), QStringLiteral("image post"),
                            QStringLiteral("a")};
        post.post = images;
        list << post;
        plainMedia.clearRequests();
        otherMedia.clearRequests();
        auto d = make(list);
        MediaOptions media;
        media.saveCover = true;
        media.saveMusic = true;
        // The cover and music are fetched only with these options on. The request counts below
        // include them.
        d->setMediaOptions(media);
        Recorder r(d.get());
        runToEnd(*d, r, 4);
        QCOMPARE(r.errors, QList<int>{});

        // A request passes only with no Cookie header while every other download header still
        // arrives with the profile's value.
        const auto withoutCookie = [&](const RecordedRequest &req) {
            QVERIFY2(req.header("Cookie").isEmpty(), qPrintable(req.target));
            for (const auto &h : headers)
                if (h.first != "Cookie")
                    QCOMPARE(req.header(h.first), h.second);
        };
        QCOMPARE(plainMedia.requests().size(), 5);   // 1001, 1002 (redirected), 2002, 2003 (live photo), 300 (cover)
        QCOMPARE(otherMedia.requests().size(), 2);   // 2000, 400 (music)
        for (const RecordedRequest &req : plainMedia.requests() + otherMedia.requests())
            withoutCookie(req);
        int webHost = 0;
        int otherHost = 0;
        for (const RecordedRequest &req : tls.requests()) {
            // On the main server, the localhost Host header marks the other-name request. Every
            // remaining request is treated as the web host and must carry the cookie.
            if (req.header("Host").startsWith("localhost")) {
                withoutCookie(req);
                ++otherHost;
            } else {
                QCOMPARE(req.header("Cookie"), cookie);
                ++webHost;
            }
        }
        QCOMPARE(webHost, 2);     // /v/1000 and /redirect
        QCOMPARE(otherHost, 1);   // /v/2001

        // rowBytes returns whether the row is known and fills in the bytes done and in total. For
        // the post row both must equal the 8706 bytes of all its files.
        qint64 done = 0;
        qint64 total = 0;
        QVERIFY(d->rowBytes(0, &done, &total));
        QCOMPARE(done, qint64(1000));
        QVERIFY(d->rowBytes(3, &done, &total));
        QCOMPARE(done, postBytes);
        QCOMPARE(total, postBytes);
    }

    // Where the account's cookie goes, by address.
    void cookieRule_data()
    {
        // Each row pairs a web host with an address and says whether the cookie goes with it. For
        // a named host, the host itself, its subdomains and its bare parent domain qualify over
        // HTTPS, on the default port or with ":443" and in any letter case. For an IP-address
        // host, only the exact address and port over HTTPS qualify.
        QTest::addColumn<QString>("webHost");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("goes");
        const QString web = QStringLiteral("www.douyin.com");
        QTest::newRow("web host") << web << QStringLiteral("https://www.douyin.com/aweme/v1/play/?video_id=1") << true;
        QTest::newRow("web host, other case, port 443") << web << QStringLiteral("https://WWW.Douyin.com:443/x") << true;
        QTest::newRow("web host over http") << web << QStringLiteral("http://www.douyin.com/x") << false;
        QTest::newRow("web host, another port") << web << QStringLiteral("https://www.douyin.com:8443/x") << false;
        QTest::newRow("a host of the site") << web << QStringLiteral("https://sso.douyin.com/x") << true;
        QTest::newRow("the site itself") << web << QStringLiteral("https://douyin.com/x") << true;
        QTest::newRow("CDN of another site") << web << QStringLiteral("https://v3-web.douyinvod.com/x.mp4") << false;
        QTest::newRow("image CDN") << web << QStringLiteral("https://p3-pc-sign.douyinpic.com/a.webp") << false;
        QTest::newRow("a name ending like the site") << web << QStringLiteral("https://evildouyin.com/x") << false;
        QTest::newRow("the site as a subdomain") << web << QStringLiteral("https://douyin.com.evil.test/x") << false;
        QTest::newRow("credentials in the address") << web << QStringLiteral("https://a@evil.test/x") << false;
        QTest::newRow("not an address") << web << QStringLiteral("www.douyin.com/x") << false;
        const QString local = QStringLiteral("127.0.0.1:4431");
        QTest::newRow("address web host") << local << QStringLiteral("https://127.0.0.1:4431/v") << true;
        QTest::newRow("address, another port") << local << QStringLiteral("https://127.0.0.1:4432/v") << false;
        QTest::newRow("address, another name") << local << QStringLiteral("https://localhost:4431/v") << false;
        QTest::newRow("address over http") << local << QStringLiteral("http://127.0.0.1:4431/v") << false;
    }
    void cookieRule()
    {
        QFETCH(QString, webHost);
        QFETCH(QString, address);
        QFETCH(bool, goes);
        // The rule is checked twice: directly, and through the header builder. headersFor must
        // drop only the Cookie header and keep the other headers in their order.
        QCOMPARE(cookies::goesWithRequest(webHost, address), goes);
        const net::Headers all{{"User-Agent", "ua"}, {"Cookie", "sessionid=s"}, {"Referer", "r"}};
        const net::Headers sent = fetch::headersFor(all, webHost, address);
        const net::Headers withoutCookie{{"User-Agent", "ua"}, {"Referer", "r"}};
        QCOMPARE(sent, goes ? all : withoutCookie);
    }

    void failuresKeepNoFile_data()
    {
        // Every failure case runs twice: once into an empty folder, and once with an earlier file
        // already holding the target name, which must survive unchanged.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("earlierFile");
        QTest::addColumn<int>("stallMs");
        const QList<QPair<const char *, QString>> cases{
            {"404 page", "/missing"},
            {"connection dropped mid-body", "/drop"},
            {"stalled body", "/stall"},
            {"placeholder address", "获取失败"},
            {"connection refused", "https://127.0.0.1:1/v/10"},
        };
        for (const auto &c : cases) {
            // A short stall window only where the peer goes quiet; elsewhere a
            // slow TLS handshake (sanitizer build, loaded machine) must not
            // turn the expected error into a time-out.
            const int stallMs = (c.second == "/stall" || c.second == "/drop") ? 600 : 15000;
            QTest::newRow(c.first) << c.second << false << stallMs;
            QTest::newRow(qPrintable(QString::fromUtf8(c.first) + ", earlier file")) << c.second << true << stallMs;
        }
    }
    void failuresKeepNoFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, earlierFile);
        QFETCH(int, stallMs);
        // The stall timeout is set on a fresh profile before make, because the worker's headers
        // and timeouts come from the profile that is current at that point.
        Profile p = testProfile(tls.host());
        p.stallTimeoutMs = stallMs;
        Profile::setCurrent(p);
        const QString target = save() + "/t.mp4";
        if (earlierFile)
            QVERIFY(writeFile(target, "earlier video"));
        // Paths starting with '/' are served by the main server. The other cases are used exactly
        // as given: a placeholder text that is no address, and port 1 on loopback, where nothing
        // listens, so the connection is refused.
        const QString address = path.startsWith('/') ? url(path) : path;
        auto d = make(SelectionList{{3, address, QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 1);
        // Exactly one error, for row 3, and no success: a failure never counts as finished.
        QCOMPARE(r.errors, QList<int>{3});
        QVERIFY(r.finished.isEmpty());
        // No final file; a partial body stays only as a .part (with its .meta).
        QCOMPARE(finalFilesBelow(root()), earlierFile ? QStringList{"save/t.mp4"} : QStringList());
        if (earlierFile)
            QCOMPARE(readAll(target), QByteArray("earlier video"));
        // The last error line in the log must be preceded by the row number two lines above it and
        // a non-empty cause on the line directly above it. For the 404 case, that cause must
        // contain the status code.
        const QStringList l = cap.lines();
        const int at = l.lastIndexOf("下载错误");
        QVERIFY(at >= 2);
        QCOMPARE(l.at(at - 2), QStringLiteral("3"));
        QVERIFY(!l.at(at - 1).isEmpty());
        if (path == "/missing")
            QVERIFY(l.at(at - 1).contains("404"));
    }

    void silentPeerEndsAtConnectTimeout()
    {
        // The peer accepts the connection but never answers the TLS handshake.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The kernel completes the TCP handshake for connections queued to a listening socket even
        // though nothing ever calls accept. The client therefore connects but never receives a TLS
        // reply.
        QVERIFY(fd >= 0);
        // The scope guard closes the socket even when a check fails and returns early.
        const auto closeLater = qScopeGuard([fd] { ::close(fd); });
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // Binding to port 0 (the value-initialised sin_port) lets the kernel choose a free port.
        // getsockname then reads that port back.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), len), 0);
        QCOMPARE(::listen(fd, 4), 0);
        QCOMPARE(::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
        const int port = ntohs(addr.sin_port);
        Profile p = testProfile(tls.host());
        // A connect timeout of 500 ms against a stall timeout of 20000 ms. An end under 10 s shows
        // that the TLS handshake is governed by the connect timeout, not the stall timeout.
        p.connectTimeoutMs = 500;
        p.stallTimeoutMs = 20000;
        Profile::setCurrent(p);
        auto d = make(SelectionList{{0, QStringLiteral("https://127.0.0.1:%1/v/10").arg(port),
                                     QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        QElapsedTimer clock;
        clock.start();
        runToEnd(*d, r, 1);
        QCOMPARE(r.errors, QList<int>{0});
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // Not even a .part file remains, because no body byte ever arrived.
        QVERIFY(filesBelow(root()).isEmpty());
    }

    void successKeepsUnknownEarlierFile()
    {
        // A file the history does not know as this video is never replaced.
        QVERIFY(writeFile(save() + "/t.mp4", "earlier video"));
        // No history file is set, so nothing marks the existing t.mp4 as this video's file. The
        // new download takes the next free name, "t (2).mp4".
        auto d = make(SelectionList{{0, url("/v/5000"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r, 1);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(readAll(save() + "/t.mp4"), QByteArray("earlier video"));
        QCOMPARE(readAll(save() + "/t (2).mp4"), QByteArray::fromStdString(body(5000)));
        QCOMPARE(filesBelow(root()), (QStringList{"save/t (2).mp4", "save/t.mp4"}));
    }

    void withoutContentLengthProgressIsZero()
    {
        // /nolen/5000 arrives in 700-byte chunks: seven of 700 bytes and one of 100. Without a
        // length the percentage stays 0, yet a signal still comes for each piece the worker reads.
        auto d = make(SelectionList{{1, url("/nolen/5000"), QStringLiteral("n"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r, 1);
        QCOMPARE(r.finished, QList<int>{1});
        QCOMPARE(readAll(save() + "/n.mp4"), QByteArray::fromStdString(body(5000)));
        QVERIFY(r.progress.size() >= 5);
        QCOMPARE(QSet<int>(r.progress.begin(), r.progress.end()), QSet<int>{0});
    }

    void naming_data()
    {
        // Each row sets the two checkboxes and lists the files expected below root, in sorted
        // order. With subfolders on, both files go under the first entry's author, even though the
        // second entry has a different author.
        QTest::addColumn<bool>("serialOn");
        QTest::addColumn<bool>("subfolderOn");
        QTest::addColumn<QStringList>("files");
        const QString a = QString::fromUtf8("甲");
        QTest::newRow("plain") << false << false << QStringList{"save/abcde.mp4", "save/t5.mp4"};
        // With serial numbering on, the row number is prefixed: row 2 gives "2_" and row 5 gives
        // "5_".
        QTest::newRow("serial") << true << false << QStringList{"save/2_abcde.mp4", "save/5_t5.mp4"};
        QTest::newRow("subfolder of the first author")
            << false << true << QStringList{"save/" + a + "/abcde.mp4", "save/" + a + "/t5.mp4"};
        QTest::newRow("serial and subfolder")
            << true << true << QStringList{"save/" + a + "/2_abcde.mp4", "save/" + a + "/5_t5.mp4"};
    }
    void naming()
    {
        QFETCH(bool, serialOn);
        QFETCH(bool, subfolderOn);
        QFETCH(QStringList, files);
        serial->setChecked(serialOn);
        subfolder->setChecked(subfolderOn);
        // The title "a b.c/d#e" is saved as "abcde" in every row of the table. The sizes 10 and 20
        // checked below tell which file came from which address.
        auto d = make(SelectionList{{2, url("/v/10"), QStringLiteral("a b.c/d#e"), QString::fromUtf8("甲")},
                                    {5, url("/v/20"), QStringLiteral("t5"), QString::fromUtf8("乙")}});
        Recorder r(d.get());
        runToEnd(*d, r, 2);
        QCOMPARE(r.errors, QList<int>());
        QCOMPARE(filesBelow(root()), files);
        QCOMPARE(QFileInfo(root() + "/" + files.at(0)).size(), 10);
        QCOMPARE(QFileInfo(root() + "/" + files.at(1)).size(), 20);
    }

    void authorFolderStaysInsideSaveFolder_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("file");
        // Each row gives an author and the only file expected below root. A path separator becomes
        // "_", a name of ".." or an empty name becomes the folder "_", and spaces stay.
        QTest::newRow("../x") << "../x" << "save/.._x/t.mp4";
        QTest::newRow("a/../b") << "a/../b" << "save/a_.._b/t.mp4";
        QTest::newRow("..") << ".." << "save/_/t.mp4";
        QTest::newRow("empty") << "" << "save/_/t.mp4";
        QTest::newRow("blank kept") << "Tom Lee" << "save/Tom Lee/t.mp4";
    }
    void authorFolderStaysInsideSaveFolder()
    {
        QFETCH(QString, author);
        QFETCH(QString, file);
        subfolder->setChecked(true);
        auto d = make(SelectionList{{0, url("/v/10"), QStringLiteral("t"), author}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 1);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(filesBelow(root()), QStringList{file});
        // Only the save folder is at the top of the temporary folder, so no author name created
        // anything beside it.
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"save"});
        if (file == "save/t.mp4")
            QVERIFY(cap.indexOf("创建文件夹 '" + save() + "/" + author + "' 时发生错误: the author name is no folder name") >= 0);
    }

    void subfolderAlreadyPresent()
    {
        subfolder->setChecked(true);
        // The author folder "a" exists before the run. The log must then report it as already
        // present and never as created.
        QVERIFY(QDir().mkpath(save() + "/a"));
        auto d = make(SelectionList{{0, url("/v/10"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 1);
        QVERIFY(cap.contains("文件夹 '" + save() + "/a' 已经存在"));
        QVERIFY(!cap.contains("文件夹 '" + save() + "/a' 创建成功"));
        QCOMPARE(filesBelow(root()), QStringList{"save/a/t.mp4"});
    }

    void sameTitleTwiceGivesTwoFiles()
    {
        // A pool width of 2 lets both rows run at once. Which row gets "same" and which gets "same
        // (2)" depends on timing, so the sizes are compared as a set.
        spin->setValue(2);
        auto d = make(SelectionList{{0, url("/v/3000"), QStringLiteral("same"), QStringLiteral("a")},
                                    {1, url("/v/4000"), QStringLiteral("same"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r, 2);
        QCOMPARE(r.errors, QList<int>());
        QCOMPARE(filesBelow(root()), QStringList({"save/same (2).mp4", "save/same.mp4"}));
        const QSet<qint64> sizes{QFileInfo(save() + "/same.mp4").size(), QFileInfo(save() + "/same (2).mp4").size()};
        QCOMPARE(sizes, QSet<qint64>({3000, 4000}));
    }

    // Names are compared case-folded where the folder ignores case (a FAT
    // stick): "Cat" and "cat" then get two files instead of one .part.
    void namesThatDifferInCase_data()
    {
        // Each row says whether the case probe reports a case-ignoring folder, and which two files
        // must result.
        QTest::addColumn<bool>("folding");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("folder that keeps case") << false << QStringList{"save/Cat.mp4", "save/cat.mp4"};
        QTest::newRow("folder that ignores case") << true << QStringList{"save/Cat.mp4", "save/cat (2).mp4"};
    }
    void namesThatDifferInCase()
    {
        QFETCH(bool, folding);
        QFETCH(QStringList, files);
        // The real probe runs first, on the test folder, and must report that the folder keeps
        // case without leaving any file behind.
        QVERIFY(!placement::ignoresCase(save()));  // this test folder keeps case
        QCOMPARE(filesBelow(root()), QStringList());  // and the probe left nothing
        // The probe lambda captures nothing, so the row's value reaches it through this static
        // variable.
        static bool folds;
        folds = folding;
        placement::setCaseProbe([](const QString &) { return folds; });
        // The guard restores the default probe even when a check fails and returns early, so later
        // tests see the real probe again.
        const auto restore = qScopeGuard([] { placement::setCaseProbe(nullptr); });
        // With a pool width of 1 the rows run in order, so "Cat" is placed first and "cat" is the
        // one that gets " (2)" on a case-ignoring folder.
        spin->setValue(1);
        auto d = make(SelectionList{{0, url("/v/3000"), QStringLiteral("Cat"), QStringLiteral("a")},
                                    {1, url("/v/4000"), QStringLiteral("cat"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r, 2);
        QCOMPARE(r.finished.size(), 2);
        QCOMPARE(filesBelow(root()), files);
        QCOMPARE(QFileInfo(root() + "/" + files.at(0)).size(), 3000);
        QCOMPARE(QFileInfo(root() + "/" + files.at(1)).size(), 4000);
    }

    // A .part another copy of the program holds (its lock) is neither
    // written nor taken over: this download takes the next free name.
    void partHeldByAnotherCopyIsLeftAlone()
    {
        QVERIFY(writeFile(save() + "/t.mp4.part", "theirs"));
        // O_CLOEXEC keeps the descriptor from being inherited by any child process. It is the
        // test's own handle on the .part file, which it locks below.
        const int fd = ::open(QFile::encodeName(save() + "/t.mp4.part").constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closeLater = qScopeGuard([fd] { ::close(fd); });
        // flock locks belong to the open file description. A lock taken through this open
        // therefore conflicts with a lock attempt through any other open of the same file, even
        // one in this process.
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        auto d = make(SelectionList{{0, url("/v/6000"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        runToEnd(*d, r, 1);
        QCOMPARE(r.finished, QList<int>{0});
        QCOMPARE(readAll(save() + "/t.mp4.part"), QByteArray("theirs"));
        QCOMPARE(filesBelow(root()), (QStringList{"save/t (2).mp4", "save/t.mp4.part"}));
        QCOMPARE(readAll(save() + "/t (2).mp4"), QByteArray::fromStdString(body(6000)));
    }

    void missingSaveFolder_data()
    {
        // Each row says whether author subfolders are on and lists the files expected below root
        // apart from the save folder. With subfolders on, u.mp4 is added later, in the test
        // itself.
        QTest::addColumn<bool>("subfolderOn");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("no subfolder: every entry fails") << false << QStringList();
        QTest::newRow("subfolder: both folders created") << true << QStringList{"gone/deeper/a/t.mp4"};
    }
    void missingSaveFolder()
    {
        QFETCH(bool, subfolderOn);
        QFETCH(QStringList, files);
        subfolder->setChecked(subfolderOn);
        // The target folder and its parent do not exist.
        folder->setText(root() + "/gone/deeper");
        auto d = make(SelectionList{{0, url("/v/10"), QStringLiteral("t"), QStringLiteral("a")},
                                    {1, url("/v/10"), QStringLiteral("u"), QStringLiteral("b")}});
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 2);
        if (subfolderOn) {
            QCOMPARE(r.finished.size(), 2);
            files << "gone/deeper/a/u.mp4";
            QVERIFY(cap.contains("文件夹 '" + root() + "/gone/deeper/a' 创建成功"));
        } else {
            // With a pool width of 5 the rows fail in any order, so the list is sorted before it
            // is compared.
            std::sort(r.errors.begin(), r.errors.end());
            QCOMPARE(r.errors, QList<int>({0, 1}));
            QVERIFY(!QFileInfo::exists(root() + "/gone"));
        }
        files.sort();
        QStringList got = filesBelow(root());
        // The empty save folder from init can appear in the listing, so it is removed before
        // comparing.
        got.removeAll("save");
        QCOMPARE(got, files);
    }

    void emptySelectionEndsAtOnce()
    {
        // An empty list still starts the worker. It has to finish with no reports, no tasks and no
        // files.
        auto d = make(SelectionList{});
        Recorder r(d.get());
        runToEnd(*d, r, 0);
        QVERIFY(d->taskHandles().isEmpty());
        QVERIFY(r.progress.isEmpty());
        QVERIFY(filesBelow(root()).isEmpty());
    }

    void failedSelectionEndsWithItsLine()
    {
        // std::nullopt stands for a selection that failed. The worker logs one error line and
        // submits nothing.
        auto d = make(std::nullopt);
        Recorder r(d.get());
        diag::Capture cap;
        runToEnd(*d, r, 0);
        QVERIFY(cap.contains("多线程处理错误"));
        QVERIFY(d->taskHandles().isEmpty());
    }

    void notDoneBeforeEverythingIsSubmitted()
    {
        // The worker reads the pool width through this (GUI) thread, so nothing
        // can be submitted before the test lets events run: an empty task list
        // at that moment is not "all done".
        auto d = make(SelectionList{});
        d->start_download();
        // Checked right after start_download, before any event runs, so the worker cannot have
        // read the pool width yet.
        QVERIFY(!d->allSubmitted());
        QVERIFY(!d->allDone());
        QTRY_VERIFY_WITH_TIMEOUT(d->isFinished(), 10000);
        QVERIFY(d->allDone());
    }

    void poolWidthIsTheSpinBox()
    {
        // A pool width of 1 and three /count rows. Each /count request holds for 150 ms waiting
        // for a second one, so a maxActive of 1 shows that the rows ran one at a time.
        spin->setValue(1);
        maxActive = 0;
        SelectionList list;
        for (int i = 0; i < 3; ++i)
            list.append({i, url("/count/100"), QStringLiteral("c%1").arg(i), QStringLiteral("a")});
        auto d = make(list);
        Recorder r(d.get());
        runToEnd(*d, r, 3);
        QCOMPARE(r.finished.size(), 3);
        QCOMPARE(maxActive.load(), 1);
        // One task handle per row, so all three rows were submitted.
        QCOMPARE(d->taskHandles().size(), 3);
    }

    void stopEndsDownloadsWithoutFiles()
    {
        // A pool width of 2 with three rows keeps row 2 queued while rows 0 and 1 run. s1.mp4
        // already exists, so row 0 writes under another name.
        spin->setValue(2);
        QVERIFY(writeFile(save() + "/s1.mp4", "earlier video"));
        auto d = make(SelectionList{{0, url("/slow"), QStringLiteral("s1"), QStringLiteral("a")},
                                    {1, url("/slow"), QStringLiteral("s2"), QStringLiteral("a")},
                                    {2, url("/slow"), QStringLiteral("s3"), QStringLiteral("a")}});
        Recorder r(d.get());
        d->start_download();
        // The stop is issued only after both running rows have received data and written into
        // non-empty .part files.
        QTRY_VERIFY_WITH_TIMEOUT(r.progress.size() > 10, 10000);
        // Both running rows have written into their .part.
        const auto begun = [this] {
            // Counts the .part files below root that already hold bytes.
            int n = 0;
            for (const QString &f : filesBelow(root()).filter(".part"))
                n += QFileInfo(root() + "/" + f).size() > 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(begun(), 2, 10000);
        // stop is called from the test thread while the two downloads are blocked inside the
        // endless /slow bodies.
        d->stop();
        QTRY_VERIFY_WITH_TIMEOUT(d->isFinished(), 10000);
        // The two running rows end as stopped; the row not yet started sends nothing.
        QTRY_COMPARE_WITH_TIMEOUT(r.reports(), 2, 5000);
        QList<int> stopped = r.errors;
        std::sort(stopped.begin(), stopped.end());
        // Only the two running rows report, each as an error. Row 2 never started and sends
        // nothing.
        QCOMPARE(stopped, (QList<int>{0, 1}));
        // A stopped download is no finished download; it keeps its .part.
        QVERIFY(r.finished.isEmpty());
        QCOMPARE(finalFilesBelow(root()), QStringList{"save/s1.mp4"});
        // Each stopped row keeps its .part, two in all, and the earlier s1.mp4 keeps its content.
        QCOMPARE(filesBelow(root()).filter(".part").size(), 2);
        QCOMPARE(readAll(save() + "/s1.mp4"), QByteArray("earlier video"));
    }

    void failedWriteKeepsWhatIsOnDisk()
    {
        // A file-size limit makes writes past 1 MiB fail, as a full disk
        // would: the bytes the system took are forced to the disk and kept
        // for a later try; nothing takes the final name.
        QVERIFY(writeFile(save() + "/big.mp4", "earlier video"));
        // Only the soft limit is lowered, to 1 MiB. The old limit is restored once the worker has
        // finished.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 1024 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int size = 3 * 1024 * 1024;
        // 3 MiB is sent, so the write fails after the first 1 MiB.
        auto d = make(SelectionList{{0, url(QStringLiteral("/v/%1").arg(size)), QStringLiteral("big"), QStringLiteral("a")}});
        Recorder r(d.get());
        QStringList causes;
        // row_ended carries the cause shown for the row. Exactly one cause is expected here.
        connect(d.get(), &Downloader::row_ended, this, [&](int, int, const QString &c) { causes << c; });
        diag::Capture cap;
        d->start_download();
        QTRY_VERIFY_WITH_TIMEOUT(d->isFinished(), 30000);
        setrlimit(RLIMIT_FSIZE, &old);
        QTRY_COMPARE_WITH_TIMEOUT(r.reports(), 1, 5000);
        QCOMPARE(r.errors, QList<int>{0});
        QCOMPARE(causes, QStringList{QStringLiteral("磁盘写入失败")});
        QCOMPARE(finalFilesBelow(root()), QStringList{"save/big.mp4"});
        QCOMPARE(readAll(save() + "/big.mp4"), QByteArray("earlier video"));
        // big.mp4 already exists, so the download used "big (2)". Its .part holds exactly the 1
        // MiB the system accepted, equal to the start of body(size).
        const QByteArray part = readAll(save() + "/big (2).mp4.part");
        QCOMPARE(part.size(), 1024 * 1024);
        QCOMPARE(part, QByteArray::fromStdString(body(size)).left(part.size()));
        const int at = cap.lines().lastIndexOf("下载错误");
        // The log line just above the error marker must name the write failure.
        QVERIFY(at >= 1 && cap.lines().at(at - 1).contains("write failed"));
    }

    // A forcing to the disk that fails (in the background while the body
    // arrives, or the one before the rename) fails the file: its cause, no
    // final file, no .part, no record.
    void forcingErrorFailsTheFile_data()
    {
        // Each row says which forcing call fails (true for the background one), which errno value
        // it returns, and the cause the row must end with.
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("cause");
        QTest::newRow("background forcing: EIO") << true << EIO << QStringLiteral("磁盘写入失败");
        QTest::newRow("background forcing: ENOSPC") << true << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::newRow("forcing before the rename: EIO") << false << EIO << QStringLiteral("磁盘写入失败");
    }
    void forcingErrorFailsTheFile()
    {
        QFETCH(bool, background);
        QFETCH(int, err);
        QFETCH(QString, cause);
        // The forcer lambda captures nothing, so the row's values reach it through these statics,
        // reset here for each row.
        static std::atomic<bool> failBackground;
        static std::atomic<int> failWith;
        static std::atomic<int> failed;
        failBackground = background;
        failWith = err;
        failed = 0;
        // The hook fails only the calls whose dataOnly flag equals the row's background flag.
        // Every other call does a real fsync and returns 0 or errno.
        WriteBehind::setForcer([](int fd, bool dataOnly) -> int {
            if (dataOnly == failBackground.load()) {
                ++failed;
                return failWith.load();
            }
            return ::fsync(fd) == 0 ? 0 : errno;
        });
        // The guard restores the default forcer even when a check fails, so later tests force for
        // real.
        const auto restore = qScopeGuard([] { WriteBehind::setForcer(nullptr); });
        // One step plus 4096 bytes makes the body pass at least one write-behind step, so a
        // background forcing happens before the end of the body.
        const QString address = url(QStringLiteral("/v/%1").arg(WriteBehind::kStep + 4096));
        auto d = make(SelectionList{{0, address, QStringLiteral("f"), QStringLiteral("a")}});
        const QString db = root() + QStringLiteral("/history.sqlite");
        // With a history file set, the test can show afterwards that the failed download left no
        // record under its address.
        d->setHistoryFile(db);
        Recorder r(d.get());
        QStringList causes;
        connect(d.get(), &Downloader::row_ended, this, [&](int, int, const QString &c) { causes << c; });
        runToEnd(*d, r, 1);
        QVERIFY(failed.load() >= 1);
        QCOMPARE(r.errors, QList<int>{0});
        QCOMPARE(causes, QStringList{cause});
        // Nothing stays in the save folder: no final file and no .part.
        QCOMPARE(filesBelow(save()), QStringList());
        QVERIFY(history::History(db).recordsFor(history::videoKey(address)).isEmpty());
    }

    // The window's close confirmation asks allDone(): a file still being
    // forced to the disk and named counts as a download under way, though
    // its task has ended.
    void notDoneWhileAFileIsFinished()
    {
        // The forcer lambda captures nothing, so it reaches this test's gate and counter through
        // statics. gate points at the local held gate, and the guard below removes the forcer
        // before the test returns.
        static ReleaseGate *gate = nullptr;
        static std::atomic<int> waiting;
        ReleaseGate held;
        gate = &held;
        waiting = 0;
        // Data-only forcing goes through unchanged. The full forcing blocks on the gate, for at
        // most 30 s, after counting itself in waiting.
        WriteBehind::setForcer([](int fd, bool dataOnly) -> int {
            if (!dataOnly) {
                ++waiting;
                gate->waitFor(std::chrono::seconds(30));
            }
            return ::fsync(fd) == 0 ? 0 : errno;
        });
        const auto restore = qScopeGuard([] { WriteBehind::setForcer(nullptr); });
        auto d = make(SelectionList{{0, url("/v/5000"), QStringLiteral("t"), QStringLiteral("a")}});
        Recorder r(d.get());
        d->start_download();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.load(), 1, 10000);
        // The row's task has ended while its full forcing is still blocked.
        QTRY_VERIFY_WITH_TIMEOUT(d->allSubmitted() && d->taskHandles().value(0).isFinished(), 10000);
        // allDone must stay false while the file is still being forced and named, and no final
        // file may exist yet.
        QVERIFY(!d->allDone());
        QVERIFY(finalFilesBelow(root()).isEmpty());
        held.open();
        QTRY_VERIFY_WITH_TIMEOUT(d->allDone(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(d->isFinished(), 10000);
        QCOMPARE(readAll(save() + "/t.mp4"), QByteArray::fromStdString(body(5000)));
    }

    // Every chunk still gives one progress signal; a row's own signal follows
    // its last percentage, its row_ended follows that, and all_delivered comes
    // after everything, from the GUI thread.
    void handOffKeepsOrderAndCounts()
    {
        // 3 × 1024 × 1024 + 77 = 3145805 bytes, which needs at least 3072 full chunks plus one of
        // 77 bytes: 3073 progress signals.
        const int size = 3 * 1024 * 1024 + 77;
        auto d = make(SelectionList{{0, url(QStringLiteral("/v/%1").arg(size)), QStringLiteral("good"),
                                     QStringLiteral("a")},
                                    {1, url("/missing"), QStringLiteral("bad"), QStringLiteral("a")}});
        int progress = 0;
        int lastValue = -1;
        bool ordered = true;
        bool onGui = true;
        QStringList events;
        connect(d.get(), &Downloader::progress_updated, this, [&](int p) {
            ++progress;
            // ordered stays true only if no percentage is lower than the one before, across every
            // signal both rows send.
            ordered = ordered && p >= lastValue;
            lastValue = p;
            // Every handler must run on the test object's thread, which is the GUI thread.
            onGui = onGui && QThread::currentThread() == thread();
        });
        connect(d.get(), &Downloader::download_finished, this,
                [&](int row) { events << QStringLiteral("finished %1 after %2").arg(row).arg(progress); });
        connect(d.get(), &Downloader::error_downlaod, this, [&](int row) { events << QStringLiteral("error %1").arg(row); });
        connect(d.get(), &Downloader::row_ended, this, [&](int row, int end, const QString &cause) {
            events << QStringLiteral("ended %1 %2 %3").arg(row).arg(end).arg(cause);
        });
        connect(d.get(), &Downloader::all_delivered, this, [&] { events << QStringLiteral("all after %1").arg(progress); });
        d->start_download();
        // allDelivered turns true once every signal of the run has been handed over to the
        // receiving side.
        QTRY_VERIFY_WITH_TIMEOUT(d->allDelivered(), 30000);
        QVERIFY(onGui);
        QVERIFY(ordered);
        QCOMPARE(lastValue, 100);
        QVERIFY2(progress >= (size + 1023) / 1024, qPrintable(QString::number(progress)));
        // The good row's end comes after all of its percentages.
        QVERIFY(events.contains(QStringLiteral("finished 0 after %1").arg(progress)));
        // row_ended passes the row, an end code and a cause. Row 0 ends with code 0 and an empty
        // cause, hence the trailing space.
        const int ended0 = events.indexOf(QStringLiteral("ended 0 0 "));
        QVERIFY(ended0 > events.indexOf(QStringLiteral("finished 0 after %1").arg(progress)));
        const int error1 = events.indexOf(QStringLiteral("error 1"));
        QVERIFY(error1 >= 0);
        // Row 1's error is followed directly by its row_ended, with end code 1 and a cause that
        // names the 404 status.
        QCOMPARE(events.value(error1 + 1), QStringLiteral("ended 1 1 服务器返回状态码 404"));
        // all_delivered comes last, exactly once, and after every progress signal.
        QCOMPARE(events.last(), QStringLiteral("all after %1").arg(progress));
        QCOMPARE(events.count(QStringLiteral("all after %1").arg(progress)), 1);
        QCOMPARE(d->succeeded(), 1);
        QCOMPARE(d->failed(), 1);
    }

    // The row's "downloading" percentage goes out at most ten times a second.
    void rowProgressAtMostTenPerSecond()
    {
        // 700 KiB at about 1 KiB per millisecond takes roughly 700 ms, long enough for several row
        // percentages.
        auto d = make(SelectionList{{3, url("/paced/700"), QStringLiteral("paced"), QStringLiteral("a")}});
        QList<int> shown;
        bool afterEnd = false;
        bool ended = false;
        int progress = 0;
        connect(d.get(), &Downloader::progress_updated, this, [&](int) { ++progress; });
        connect(d.get(), &Downloader::row_progress, this, [&](int row, int p) {
            QCOMPARE(row, 3);
            shown << p;
            // afterEnd turns true if any row percentage arrives after row_ended.
            afterEnd = afterEnd || ended;
        });
        connect(d.get(), &Downloader::row_ended, this, [&](int, int, const QString &) { ended = true; });
        QElapsedTimer clock;
        clock.start();
        d->start_download();
        QTRY_VERIFY_WITH_TIMEOUT(d->allDelivered(), 30000);
        const qint64 ms = clock.elapsed();
        QVERIFY(!afterEnd);
        QVERIFY2(shown.size() >= 2, qPrintable(QString::number(shown.size())));
        // At most ten a second, plus two for the first and last. A run of 700 ms allows at most 9.
        QVERIFY2(shown.size() <= ms / 100 + 2, qPrintable(QStringLiteral("%1 in %2 ms").arg(shown.size()).arg(ms)));
        // 700 KiB in chunks of at most 1024 bytes means at least 700 progress signals, even though
        // the row percentage is limited.
        QVERIFY(progress >= 700);
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown.at(i - 1) <= shown.at(i));
    }

    // A pool thread fetches its next file over the connection it already has.
    void oneThreadReusesItsConnection()
    {
        // A pool width of 1 puts all five requests on one thread, which can reuse one connection.
        spin->setValue(1);
        {
            std::lock_guard<std::mutex> locker(portLock);
            clientPorts.clear();
        }
        SelectionList list;
        for (int i = 0; i < 5; ++i)
            list.append({i, keepAlive.baseUrl() + QStringLiteral("/port/%1").arg(5000 + i), QStringLiteral("p%1").arg(i),
                         QStringLiteral("a")});
        auto d = make(list);
        Recorder r(d.get());
        runToEnd(*d, r, 5);
        QCOMPARE(r.finished.size(), 5);
        // The lock is held while reading, because the list is filled from server threads.
        std::lock_guard<std::mutex> locker(portLock);
        QCOMPARE(clientPorts.size(), 5);
        // Five requests seen from one client port means one connection served all of them.
        QCOMPARE(QSet<int>(clientPorts.begin(), clientPorts.end()).size(), 1);
    }

    // Write-back is started every step, for the ranges written since the last
    // one, from where the file's writing began; the bytes are unchanged.
    void writeBehindStartsRanges()
    {
        static QList<QPair<qint64, qint64>> ranges;
        ranges.clear();
        // The starter hook records each write-back range instead of starting it. The static list
        // lets the capture-free lambda reach it.
        WriteBehind::setStarter([](int fd, qint64 offset, qint64 length, const std::shared_ptr<WriteBehind::Record> &) {
            QVERIFY(fd >= 0);
            ranges.append({offset, length});
        });
        const auto restore = qScopeGuard([] { WriteBehind::setStarter(nullptr); });
        const QString path = save() + QStringLiteral("/wb.bin");
        // Five bytes exist before the file is opened for appending, so writing begins at offset 5.
        QVERIFY(writeFile(path, "head!"));
        QFile file(path);
        WriteBehind behind(file, 64 * 1024);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        const std::string data = body(200 * 1024);
        // Writes 200 KiB (204800 bytes) in 1000-byte pieces and reports each piece to behind.
        for (size_t off = 0; off < data.size(); off += 1000) {
            const qint64 n = qint64(std::min<size_t>(1000, data.size() - off));
            QCOMPARE(file.write(data.data() + off, n), n);
            behind.wrote(n);
        }
        file.close();
        // Ranges must lie in [65536, 66560), and with 1000-byte writes the only possible length is
        // 66000. Three ranges fill 198000 bytes; a fourth would need 264000, so the last 6800
        // bytes start no range. The offsets are 5, 66005 and 132005.
        QCOMPARE(ranges.size(), 3);
        QCOMPARE(ranges.at(0).first, qint64(5));
        for (int i = 0; i < ranges.size(); ++i) {
            QVERIFY(ranges.at(i).second >= 64 * 1024 && ranges.at(i).second < 65 * 1024);
            if (i > 0)
                QCOMPARE(ranges.at(i).first, ranges.at(i - 1).first + ranges.at(i - 1).second);
        }
        // The hook only records ranges, so the file's bytes are exactly the head plus the written
        // data.
        QCOMPARE(readAll(path), QByteArray("head!") + QByteArray::fromStdString(data));
    }

    // The background forcing holds its own descriptors and lets every one go
    // once done, whether the file is still open, closed or renamed.
    void writeBehindForcingLeavesNoDescriptor()
    {
        // Each entry in /proc/self/fd is one descriptor the process has open.
        const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("no /proc/self/fd here");
        // Background flushes left by earlier tests must finish before the count is taken.
        QTRY_COMPARE(WriteBehind::pendingFlushes(), 0);
        const int before = openDescriptors();
        const std::string data = body(96 * 1024);
        // Three rounds of 96 KiB in 1 KiB writes with a 16 KiB step, so six steps per round. Round
        // 1 also renames the file after closing it, the other two rounds only close it.
        for (int round = 0; round < 3; ++round) {
            const QString path = save() + QStringLiteral("/force%1.bin").arg(round);
            QFile file(path);
            WriteBehind behind(file, 16 * 1024);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (size_t off = 0; off < data.size(); off += 1024) {
                QCOMPARE(file.write(data.data() + off, 1024), qint64(1024));
                behind.wrote(1024);
            }
            file.close();
            if (round == 1)
                QVERIFY(QFile::rename(path, path + QStringLiteral(".moved")));
            QCOMPARE(readAll(round == 1 ? path + QStringLiteral(".moved") : path), QByteArray::fromStdString(data));
        }
        // Waits until every background flush has finished before counting descriptors again.
        QTRY_COMPARE(WriteBehind::pendingFlushes(), 0);
        // Other parts of the process (an earlier test's connections) may
        // close theirs meanwhile: no more than before is the measure.
        QTRY_VERIFY2(openDescriptors() <= before,
                     qPrintable(QStringLiteral("%1 open, %2 before").arg(openDescriptors()).arg(before)));
    }
};

// QTEST_MAIN creates the application object the test's widgets need and runs each private slot in
// order. initTestCase and cleanupTestCase run once around the whole run, and init runs before
// every test.
QTEST_MAIN(DownloaderTest)
#include "test_downloader.moc"
