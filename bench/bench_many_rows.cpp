// An author of many posts listed into the batch table, the way the batch
// worker hands its pages to the window (one page of 18 entries at a time):
// how long the listing takes, the GUI thread's longest gap meanwhile beside
// the longest gap of a thread that only sleeps 1 ms at a time (what the
// machine does to any thread), the time to tick every row with the context
// menu's toggle, and the memory each row costs.
//
//   bench_many_rows [rows]        (default 20000; run under xvfb-run or offscreen)
//
// Prints one line:
//   RESULT <rows> <listing s> <longest GUI gap ms> <idle thread's longest gap ms>
//          <tick all ms> <heap per row KiB> <resident per row KiB> <rows when the longest gap ended>
#include "app/window/Reelwick.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace {

long currentRssKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double heapKb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A thread that only sleeps 1 ms at a time and keeps its longest gap between
// two wake-ups while measuring.
class IdleProbe {
public:
    IdleProbe()
        : m_thread([this] {
              qint64 last = nowNs();
              while (!m_stop.load()) {
                  const timespec ms{0, 1000 * 1000};
                  clock_nanosleep(CLOCK_MONOTONIC, 0, &ms, nullptr);
                  const qint64 t = nowNs();
                  if (m_measuring.load() && t - last > m_longest.load())
                      m_longest.store(t - last);
                  last = t;
              }
          })
    {
    }
    ~IdleProbe()
    {
        m_stop.store(true);
        m_thread.join();
    }
    void measure(bool on) { m_measuring.store(on); }
    double longestMs() const { return double(m_longest.load()) / 1e6; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_measuring{false};
    std::atomic<qint64> m_longest{0};
    std::thread m_thread;  // last: starts once the members above exist
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    constexpr int kPage = 18;
    QTemporaryDir dir;
    Reelwick w(dir.path());
    w.show();
    w.stackedWidget->setCurrentIndex(2);

    // The pages, made before the clock starts.
    QList<BatchEntries> pages;
    for (int i = 0; i < total; i += kPage) {
        BatchEntries page;
        for (int j = i; j < std::min(total, i + kPage); ++j)
            page.append({QStringLiteral("v0d00fg%1").arg(j, 8, 10, QLatin1Char('0')),
                         QStringLiteral("第 %1 条作品的描述 #话题 #标签").arg(j), QString::number(1706716800 - j * 3600)});
        pages.append(page);
    }

    IdleProbe idle;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int gapRows = 0;  // rows in the table when the longest gap ended
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            gapRows = w.tableWidget_3->rowCount();
        }
        lastTick = now;
    });

    double heap0 = 0;
    long rss0 = 0;
    double listing = 0;
    int next = 0;
    QTimer feeder;  // a page as soon as the GUI thread is free, like a fast network
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (next < pages.size()) {
            w.start_du_table_batch(pages.at(next++), QStringLiteral("作者"));
            return;
        }
        feeder.stop();
        // The last page has been painted once the event loop comes back.
        QTimer::singleShot(0, [&] {
            listing = double(clock.nsecsElapsed()) / 1e9;
            ticker.stop();
            idle.measure(false);
            const double heapPerRow = (heapKb() - heap0) / total;
            const double rssPerRow = double(currentRssKb() - rss0) / total;
            // Ticking every row (the context menu's toggle), until painted.
            QElapsedTimer tick;
            tick.start();
            w.selectAllRows_3_batch();
            app.processEvents();
            const double tickMs = double(tick.nsecsElapsed()) / 1e6;
            int ticked = 0;
            for (int row = 0; row < w.tableWidget_3->rowCount(); ++row)
                if (auto *box = qobject_cast<QCheckBox *>(w.tableWidget_3->cellWidget(row, 0)))
                    ticked += box->isChecked();
            if (ticked != total || w.tableWidget_3->rowCount() != total)
                std::fprintf(stderr, "only %d of %d rows ticked\n", ticked, total);
            std::printf("RESULT %d %.3f %.1f %.1f %.1f %.2f %.2f %d\n", total, listing, double(longestGap) / 1e6,
                        idle.longestMs(), tickMs, heapPerRow, rssPerRow, gapRows);
            std::fflush(stdout);
            app.quit();
        });
    });
    QTimer::singleShot(500, [&] {
        heap0 = heapKb();
        rss0 = currentRssKb();
        idle.measure(true);
        clock.start();
        lastTick = 0;
        ticker.start();
        feeder.start();
    });
    return app.exec();
}
