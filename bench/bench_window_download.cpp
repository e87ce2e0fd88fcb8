// One download through the real window, as a user makes it: the window shown
// on the display in force (Xvfb in bench/real_download.sh), rows added for the
// given addresses, all ticked, "下载" pressed. Wall time and CPU run to the moment
// every row shows its final status; the program then waits for the label's
// end notice and prints one line:
//
//   RESULT <wall s> <cpu s> <longest GUI gap ms> <peak memory growth KiB> <rows done> <rows> <gap began at s>
//          <GUI thread's CPU in that gap ms> <GUI thread's CPU over the download s> <machine CPU s>
//          <idle thread's longest gap ms>
//
// The GUI thread's CPU in its gap tells a busy GUI thread (CPU near the gap)
// from one that waited for a processor or for a lock (CPU near zero). The idle
// thread does nothing but sleep 1 ms at a time: its longest gap between two
// wake-ups is what the machine alone does to any thread of this process.
// The machine CPU is what every process and kernel thread of the machine spent
// over the download (from /proc/stat): it holds the page write-back that the
// kernel's flusher threads do for curl and sync, and that this program's own
// forcing to disk does on its threads (and also the server's and the display's).
// CPU is user + system of the whole process over the download; the GUI gap is
// the longest interval between two ticks of a 10 ms timer on the GUI thread.
// Driven by bench/real_download.sh; prints figures and asserts nothing.
//
//   bench_window_download <app dir> <save folder> <pool width> <address>...
#include "app/StartupEnvironment.h"
#include "app/window/Reelwick.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>
#include <sys/resource.h>
#include <ctime>
#include <unistd.h>

namespace {

long currentRssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Busy seconds of all processors since boot: user, nice, system, irq, softirq
// and steal, from the first line of /proc/stat.
double machineBusySeconds()
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> v = f.readLine().simplified().split(' ');
    if (v.size() < 9)
        return 0;
    const long long busy = v.at(1).toLongLong() + v.at(2).toLongLong() + v.at(3).toLongLong()
                           + v.at(6).toLongLong() + v.at(7).toLongLong() + v.at(8).toLongLong();
    return double(busy) / double(sysconf(_SC_CLK_TCK));
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

// A thread that only sleeps 1 ms at a time and keeps its longest gap between
// two wake-ups while measuring.
class IdleProbe {
public:
    void start()
    {
        m_thread = std::thread([this] {
            qint64 last = now();
            while (!m_stop.load()) {
                const timespec ms{0, 1000 * 1000};
                clock_nanosleep(CLOCK_MONOTONIC, 0, &ms, nullptr);
                const qint64 t = now();
                if (m_measuring.load() && t - last > m_longest.load())
                    m_longest.store(t - last);
                last = t;
            }
        });
    }
    void measure(bool on) { m_measuring.store(on); }
    double longestMs() const { return double(m_longest.load()) / 1e6; }
    ~IdleProbe()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::atomic<qint64> m_longest{0};
};

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <app dir> <save folder> <pool width> <address>...\n", argv[0]);
        return 2;
    }
    StartupEnvironment environment;  // started as the program's entry starts it
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    Reelwick w(QString::fromLocal8Bit(argv[1]));
    w.show();
    environment.windowCreated();
    w.lineEdit_2->setText(QString::fromLocal8Bit(argv[2]));
    w.spinBox_th->setValue(QByteArray(argv[3]).toInt());
    for (int i = 4; i < argc; ++i)
        w.add_row({QStringLiteral("."), QStringLiteral("f%1").arg(i - 4), QString::fromLocal8Bit(argv[i]),
                   QStringLiteral("bench"), QStringLiteral("未下载")},
                  w.tableWidget);
    const int rows = w.tableWidget->rowCount();
    for (int row = 0; row < rows; ++row)
        if (auto *box = qobject_cast<QCheckBox *>(w.tableWidget->cellWidget(row, 0)))
            box->setChecked(true);

    QElapsedTimer wall;
    double cpu0 = 0;
    double machine0 = 0, machine = 0;
    long rss0 = 0;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0;  // when it began, from the press
    qint64 lastTickCpu = 0;
    qint64 longestGapCpu = 0; // the GUI thread's own CPU time in it
    QElapsedTimer gapClock;
    IdleProbe idle;  // its wake-ups cost well under 1 % of the process's CPU
    idle.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.nsecsElapsed();
        const qint64 cpuNow = threadCpuNs();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapAt = lastTick;
            longestGapCpu = cpuNow - lastTickCpu;
        }
        lastTick = now;
        lastTickCpu = cpuNow;
    });
    // The rows are looked at whenever a cell of the table changes (no polling
    // that would load the GUI thread it measures); the end notice is looked
    // for every 5 ms once every row has its final status.
    QTimer watch;
    watch.setInterval(5);
    double seconds = -1, cpu = 0;
    qint64 guiCpu = 0, guiCpu0 = 0;
    int done = 0;
    const auto look = [&] {
        if (seconds >= 0)
            return;
        int ok = 0, ended = 0;
        for (int row = 0; row < rows; ++row) {
            const QTableWidgetItem *item = w.tableWidget->item(row, 4);
            const QString text = item ? item->text() : QString();
            ok += text == QStringLiteral("下载完成");
            ended += text == QStringLiteral("下载完成") || text == QStringLiteral("下载错误");
        }
        if (ended == rows) {
            // The figure: from the press to the last row's final status.
            seconds = double(wall.nsecsElapsed()) / 1e9;
            cpu = cpuSeconds() - cpu0;
            machine = machineBusySeconds() - machine0;
            guiCpu = threadCpuNs() - guiCpu0;
            done = ok;
            ticker.stop();
            idle.measure(false);
            watch.start();
        }
    };
    QObject::connect(w.tableWidget->model(), &QAbstractItemModel::dataChanged, &app,
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         if (from.column() <= 4 && to.column() >= 4)
                             look();
                     });
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seconds < 0 || !w.label_3->text().startsWith(QStringLiteral("所有下载器已完成任务。")))
            return;
        watch.stop();
        std::printf("RESULT %.4f %.4f %.1f %ld %d %d %.3f %.1f %.4f %.2f %.1f\n", seconds, cpu,
                    double(longestGap) / 1e6, std::max(0L, peakRssKb() - rss0), done, rows,
                    double(longestGapAt) / 1e9, double(longestGapCpu) / 1e6, double(guiCpu) / 1e9, machine,
                    idle.longestMs());
        std::fflush(stdout);
        app.quit();
    });
    // Pressed once the window is on screen and the start-up work has settled.
    QTimer::singleShot(500, [&] {
        w.label_3->clear();
        rss0 = currentRssKb();
        cpu0 = cpuSeconds();
        machine0 = machineBusySeconds();
        gapClock.start();
        lastTick = 0;
        lastTickCpu = threadCpuNs();
        guiCpu0 = lastTickCpu;
        ticker.start();
        idle.measure(true);
        wall.start();
        w.Download_button->click();
    });
    return app.exec();
}
