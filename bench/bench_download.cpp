// Download throughput of the real Downloader (with a live event loop and the
// window's one-signal-per-chunk progress) beside the curl command line on the
// same files, from a local HTTP and HTTPS server. Prints figures only.
//
//   bench_download [MiB of the single file] [MiB of each of the 8 files]
#include "base/Profile.h"
#include "download/Downloader.h"
#include "fakes/FakeServer.h"
#include "parsing/PlatformProfile.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The files are served from one buffer in slices, so the server copies nothing.
std::string g_content;

long currentRssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

long peakRssKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

void serve(FakeServer &server)
{
    server.server().Get(R"(/file/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        const size_t size = std::min<size_t>(std::stoull(req.matches[1].str()), g_content.size());
        res.set_content_provider(size, "video/mp4", [](size_t offset, size_t length, httplib::DataSink &sink) {
            return sink.write(g_content.data() + offset, std::min<size_t>(length, 64 * 1024));
        });
    });
    server.start();
}

struct Result {
    double seconds = 0;
    long rssGrowthKb = 0;     // sampled peak resident size minus the size at the start
    double longestStallMs = 0;  // longest gap between 10 ms heartbeats
    int progressSignals = 0;
    int failures = 0;
};

Result runReelwick(const QString &baseUrl, int files, qint64 bytes, int width, const QString &outDir)
{
    QSpinBox spin;
    spin.setRange(1, 99);
    spin.setValue(width);
    QLineEdit folder(outDir);
    QCheckBox serial, subfolder;
    serial.setChecked(true);
    SelectionList list;
    for (int i = 0; i < files; ++i)
        list.append({i, baseUrl + QStringLiteral("/file/%1").arg(bytes), QStringLiteral("bench"), QStringLiteral("a")});

    Result r;
    const long rssStart = currentRssKb();
    long rssPeak = rssStart;
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        r.longestStallMs = std::max(r.longestStallMs, beat.nsecsElapsed() / 1e6);
        beat.restart();
        rssPeak = std::max(rssPeak, currentRssKb());
    });

    Downloader d(list, &spin, &folder, platform::downloadHeaders(Profile::current()), &serial, &subfolder);
    int reports = 0;
    QEventLoop loop;
    QObject::connect(&d, &Downloader::progress_updated, &loop, [&](int) { ++r.progressSignals; });
    QObject::connect(&d, &Downloader::download_finished, &loop, [&](int) {
        if (++reports == files)
            loop.quit();
    });
    QObject::connect(&d, &Downloader::error_downlaod, &loop, [&](int) {
        ++r.failures;
        if (++reports == files)
            loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    beat.start();
    heartbeat.start(10);
    d.start_download();
    loop.exec();
    r.seconds = clock.nsecsElapsed() / 1e9;
    heartbeat.stop();
    // The gap measured here ends at the last tick; the time since then counts too.
    r.longestStallMs = std::max(r.longestStallMs, beat.nsecsElapsed() / 1e6 - 10);
    while (!d.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    r.rssGrowthKb = rssPeak - rssStart;
    return r;
}

Result runCurl(const QString &baseUrl, int files, qint64 bytes, const QString &outDir)
{
    Result r;
    QElapsedTimer clock;
    clock.start();
    QList<QProcess *> procs;
    for (int i = 0; i < files; ++i) {
        auto *p = new QProcess;
        p->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--cacert"),
                                          FakeServer::caFile(), QStringLiteral("-o"),
                                          outDir + QStringLiteral("/curl_%1.mp4").arg(i),
                                          baseUrl + QStringLiteral("/file/%1").arg(bytes)});
        procs << p;
    }
    for (QProcess *p : procs) {
        p->waitForFinished(-1);
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
            ++r.failures;
        delete p;
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    return r;
}

void clearDir(const QString &path)
{
    QDir d(path);
    for (const QString &f : d.entryList(QDir::Files))
        d.remove(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 bigMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const qint64 smallMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 32;
    g_content.resize(size_t(std::max(bigMiB, smallMiB)) * 1024 * 1024);
    for (size_t i = 0; i < g_content.size(); ++i)
        g_content[i] = char(i * 131 + (i >> 12));

    FakeServer http(FakeServer::Scheme::Http);
    FakeServer https(FakeServer::Scheme::Https);
    serve(http);
    serve(https);
    QTemporaryDir out;

    std::printf("peak RSS before the runs (content buffer of %lld MiB included): %.1f MiB\n",
                (long long)(g_content.size() >> 20), peakRssKb(RUSAGE_SELF) / 1024.0);
    std::printf("%-6s %-14s %6s %9s %9s %9s %7s %10s %9s %8s\n", "scheme", "case", "pool", "reelwick", "curl",
                "MiB/s", "ratio", "RSS+ MiB", "stall ms", "signals");

    struct Case {
        const char *name;
        int files;
        qint64 mib;
        int width;
    };
    const QList<Case> cases{{"1 x big", 1, bigMiB, 1}, {"4 x small", 4, smallMiB, 4}, {"8 x small", 8, smallMiB, 8}};
    for (FakeServer *server : {&http, &https}) {
        const bool tls = server == &https;
        Profile::setCurrent(testProfile(server->host()));
        for (const Case &c : cases) {
            const qint64 bytes = c.mib * 1024 * 1024;
            const Result mine = runReelwick(server->baseUrl(), c.files, bytes, c.width, out.path());
            clearDir(out.path());
            const Result theirs = runCurl(server->baseUrl(), c.files, bytes, out.path());
            clearDir(out.path());
            const double mib = double(c.files) * c.mib;
            std::printf("%-6s %-14s %6d %8.2fs %8.2fs %9.1f %7.2f %10.1f %9.1f %8d%s\n", tls ? "https" : "http",
                        c.name, c.width, mine.seconds, theirs.seconds, mib / mine.seconds,
                        mine.seconds / theirs.seconds, mine.rssGrowthKb / 1024.0, mine.longestStallMs,
                        mine.progressSignals,
                        (mine.failures || theirs.failures) ? "  (failures!)" : "");
            std::fflush(stdout);
        }
    }
    // (curl's own peak is not shown: a child forked from this process starts
    // with this process's resident size, so getrusage would mislead.)
    std::printf("peak RSS of this process: %.1f MiB\n", peakRssKb(RUSAGE_SELF) / 1024.0);
    return 0;
}
