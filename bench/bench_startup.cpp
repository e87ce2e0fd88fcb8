// Start-up time of the window: from the moment the process is spawned to the
// first paint event of the top-level window, with the update server
// refusing, never answering, and answering, beside the same figure for an
// empty Qt window. The parent spawns this binary in child mode under the
// offscreen platform; the child prints CLOCK_MONOTONIC at its window's first
// paint and quits, and the parent subtracts the time it took just before
// QProcess::start. Each figure includes exec, library loading, the
// application object, building the window and the first paint. The window is
// started as the program's entry starts it (no GL plug-in on X11); two more
// lines show the empty window started the same way and the window started as
// a plain Qt program, so that the saving and the window's own cost can be told
// apart.
//
// Usage: bench_startup [runs]   (default 9; medians printed in ms)
//        REELWICK_BENCH_QPA=xcb bench_startup   on a display (Xvfb) instead of offscreen
#include "app/StartupEnvironment.h"
#include "app/window/Reelwick.h"
#include "fakes/FakeServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!done && event->type() == QEvent::Paint) {
            done = true;
            std::printf("PAINT %lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool done = false;
};

int child(int argc, char **argv)
{
    const QString mode = QString::fromLocal8Bit(argv[2]);
    // The empty window is a plain Qt program; "plain-window" is the program's
    // window without what its entry sets before the application object (to
    // show what that saves).
    std::optional<StartupEnvironment> environment;
    if (mode == QLatin1String("window"))
        environment.emplace();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    FirstPaint probe;
    if (mode == QLatin1String("empty")) {
        QWidget w;
        w.resize(800, 533);
        w.installEventFilter(&probe);
        w.show();
        return app.exec();
    }
    Reelwick w(QString::fromLocal8Bit(argv[3]));
    w.installEventFilter(&probe);
    w.show();
    if (environment)
        environment->windowCreated();
    return app.exec();
}

struct Case {
    const char *name;
    QString mode;
    QString makerHost;  // empty for the empty window
    bool noGlIntegration = false;  // the empty window started as the program starts its own
};

// Milliseconds from spawn to first paint, or -1 when the child failed.
double runOnce(const QString &self, const Case &c, const QString &appDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Offscreen unless told otherwise (bench/real_download.sh runs it on Xvfb).
    const QString platform = env.value(QStringLiteral("REELWICK_BENCH_QPA"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (c.noGlIntegration)
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    const qint64 t0 = monotonicNs();
    p.start(self, {QStringLiteral("--child"), c.mode, appDir});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("PAINT "))
            return double(line.mid(6).toLongLong() - t0) / 1e6;
    }
    return -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;

    FakeServer answering(FakeServer::Scheme::Http);
    answering.server().Get("/version-check", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("{\"update_available\": false}", "application/json");
    });
    answering.start();
    ReleaseGate release;
    FakeServer silent(FakeServer::Scheme::Http);
    silent.server().Get("/version-check", [&release](const httplib::Request &, httplib::Response &res) {
        release.waitFor(std::chrono::seconds(30));
        res.set_content("{\"update_available\": false}", "application/json");
    });
    silent.start();
    FakeServer gone(FakeServer::Scheme::Http);
    gone.start();
    const QString refusedHost = gone.host();
    gone.stop();

    const std::vector<Case> cases = {
        {"empty Qt window", QStringLiteral("empty"), QString()},
        {"empty Qt window, no GL plug-in", QStringLiteral("empty"), QString(), true},
        {"window as a plain Qt program", QStringLiteral("plain-window"), refusedHost},
        {"update server refusing", QStringLiteral("window"), refusedHost},
        {"update server never answering", QStringLiteral("window"), silent.host()},
        {"update server answering", QStringLiteral("window"), answering.host()},
    };
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("spawn to first paint of the window, %s platform, median of %d runs (after one warm-up)\n",
                qgetenv("REELWICK_BENCH_QPA").isEmpty() ? "offscreen" : qgetenv("REELWICK_BENCH_QPA").constData(), runs);
    double emptyMedian = 0;
    for (const Case &c : cases) {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + QStringLiteral("/config_setting"));
        QFile profile(dir.path() + QStringLiteral("/config_setting/profile.ini"));
        profile.open(QIODevice::WriteOnly);
        if (!c.makerHost.isEmpty())
            profile.write("[maker]\nserver_host = " + c.makerHost.toUtf8() + "\n");
        profile.close();
        runOnce(self, c, dir.path());  // warm-up: folders created, caches filled
        std::vector<double> ms;
        int failed = 0;
        for (int i = 0; i < runs; ++i) {
            const double t = runOnce(self, c, dir.path());
            if (t < 0)
                ++failed;
            else
                ms.push_back(t);
        }
        if (ms.empty()) {
            std::printf("%-32s  failed\n", c.name);
            continue;
        }
        const double m = median(ms);
        if (c.mode == QLatin1String("empty") && !c.noGlIntegration)
            emptyMedian = m;
        std::printf("%-32s  median %8.1f ms  (min %7.1f, max %7.1f)", c.name, m,
                    *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
        if (c.mode != QLatin1String("empty") || c.noGlIntegration)
            std::printf("  %+8.1f ms (%.2f x) vs empty window", m - emptyMedian, m / emptyMedian);
        if (failed)
            std::printf("  (%d runs failed)", failed);
        std::printf("\n");
        std::fflush(stdout);
    }
    release.open();
    silent.stop();
    answering.stop();
    return 0;
}
