// The hand-off between worker threads and the GUI thread: order, reads, and a
// GUI thread that stays responsive under a flood of calls.
#include "base/GuiCall.h"
#include "base/GuiWake.h"
#include "base/RunGate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// A thread running body. Its body holds a gate while it runs; end() waits for
// the thread (serving its GUI calls) and passes the gate, so that everything
// the body did is ordered before the test reads it or frees the thread.
class TestThread {
public:
    explicit TestThread(std::function<void()> body)
        : m_thread(QThread::create([this, body = std::move(body)] {
              const auto running = m_gate.enter();
              body();
          }))
    {
        m_thread->start();
    }
    ~TestThread() { end(); }
    void end()
    {
        if (!m_thread)
            return;
        gui::waitServing(m_thread.get());
        m_gate.pass();
        m_thread.reset();
    }

private:
    RunGate m_gate;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

class GuiCallsTest : public QObject {
    Q_OBJECT
private slots:
    // Several workers post and read at once: every call runs on the GUI thread,
    // each worker's calls in the order it made them, reads see the GUI value.
    void callsKeepEachWorkersOrder()
    {
        constexpr int kWorkers = 4;
        constexpr int kCalls = 2000;
        std::vector<std::vector<int>> seen(kWorkers);  // GUI thread only
        int guiValue = 0;                              // GUI thread only
        std::atomic<int> wrongThread{0};
        std::atomic<int> badReads{0};
        std::vector<std::unique_ptr<TestThread>> threads;
        for (int w = 0; w < kWorkers; ++w) {
            threads.push_back(std::make_unique<TestThread>([&, w] {
                for (int i = 0; i < kCalls; ++i) {
                    gui::post([&, w, i] {
                        if (!gui::onGuiThread())
                            ++wrongThread;
                        seen[w].push_back(i);
                        ++guiValue;
                    });
                    if (i % 100 == 99) {
                        // Everything this worker posted before the read has run.
                        const int count = gui::read([&, w] { return int(seen[w].size()); });
                        if (count != i + 1)
                            ++badReads;
                    }
                }
            }));
        }
        for (auto &t : threads)
            t->end();
        QCOMPARE(wrongThread.load(), 0);
        QCOMPARE(badReads.load(), 0);
        QCOMPARE(guiValue, kWorkers * kCalls);
        for (int w = 0; w < kWorkers; ++w) {
            QCOMPARE(int(seen[w].size()), kCalls);
            for (int i = 0; i < kCalls; ++i)
                QCOMPARE(seen[w][i], i);
        }
    }

    // Calls reach the GUI thread through its event loop, with no flush.
    void eventLoopServesCalls()
    {
        auto served = std::make_shared<std::atomic<int>>(0);
        TestThread t([served] { gui::post([served] { ++*served; }); });
        QTRY_COMPARE_WITH_TIMEOUT(served->load(), 1, 5000);
    }

    // A call from a worker wakes a GUI thread that sleeps in its event loop
    // (the platform's wake-up, or the portable one when built with it): the
    // loop ends through the call, long before its guard.
    void callWakesASleepingLoop()
    {
#ifdef REELWICK_PORTABLE_WAKE
        QCOMPARE(QByteArray(gui::detail::GuiWake::kind()), QByteArray("dispatcher"));
#elif defined(Q_OS_LINUX)
        QCOMPARE(QByteArray(gui::detail::GuiWake::kind()), QByteArray("eventfd"));
#endif
        for (int round = 0; round < 20; ++round) {
            QEventLoop loop;
            bool byCall = false;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(10000);
            std::unique_ptr<TestThread> worker;
            // The worker starts once the loop runs, and posts at once.
            QTimer::singleShot(0, &loop, [&] {
                worker = std::make_unique<TestThread>([&] {
                    gui::post([&] {
                        byCall = true;
                        loop.quit();
                    });
                });
            });
            QElapsedTimer took;
            took.start();
            loop.exec();
            QVERIFY2(byCall, qPrintable(QStringLiteral("round %1: the loop was not woken").arg(round)));
            QVERIFY(took.elapsed() < 5000);
        }
    }

    // A flood of slow calls is served in turns: a timer started by the first
    // call gets its turn long before the flood has been served.
    void floodLeavesTheLoopItsTurns()
    {
        constexpr int kCalls = 2000;  // 0.2 ms of work each: 400 ms in all
        int served = 0;
        int servedWhenTimerFired = -1;
        TestThread t([&] {
            for (int i = 0; i < kCalls; ++i)
                gui::post([&] {
                    if (served == 0)
                        QTimer::singleShot(0, [&] { servedWhenTimerFired = served; });
                    QElapsedTimer work;
                    work.start();
                    while (work.nsecsElapsed() < 200000) {
                    }
                    ++served;
                });
        });
        QTRY_COMPARE_WITH_TIMEOUT(served, kCalls, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(servedWhenTimerFired >= 0, 5000);
        QVERIFY2(servedWhenTimerFired < kCalls / 2,
                 qPrintable(QStringLiteral("timer ran after %1 calls").arg(servedWhenTimerFired)));
    }

    // A call that waits in a local event loop (as the upgrade launcher does)
    // still lets the calls behind it run.
    void localLoopInsideACallServesLaterCalls()
    {
        bool innerRan = false;
        bool outerDone = false;
        TestThread t([&] {
            gui::post([&] {
                QEventLoop loop;
                QTimer guard;  // a bounded wait, never a hung test
                QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
                guard.start(10000);
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                    if (innerRan)
                        loop.quit();
                });
                poll.start(5);
                loop.exec();
                outerDone = true;
            });
            gui::post([&] { innerRan = true; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(outerDone, 15000);
        QVERIFY(innerRan);
    }

    // A worker blocked in a read is served while the GUI thread waits for it.
    void waitServingAnswersReads()
    {
        QLabel label(QStringLiteral("窗口"));
        const QPointer<QLabel> guard(&label);
        QString got;
        TestThread t([&] { got = gui::read([guard] { return guard ? guard->text() : QString(); }); });
        t.end();
        QCOMPARE(got, QStringLiteral("窗口"));
    }
};

QTEST_MAIN(GuiCallsTest)
#include "test_gui_calls.moc"
