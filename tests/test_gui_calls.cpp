// The hand-off between worker threads and the GUI thread: order, reads, and a
// GUI thread that stays responsive under a flood of calls.
#include "app/GuiCall.h"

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

// Runs body on a thread of its own; finished() fires when it ends.
QThread *startThread(std::function<void()> body)
{
    QThread *thread = QThread::create(std::move(body));
    thread->start();
    return thread;
}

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
        std::vector<QThread *> threads;
        for (int w = 0; w < kWorkers; ++w) {
            threads.push_back(startThread([&, w] {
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
        for (QThread *t : threads) {
            gui::waitServing(t);
            delete t;
        }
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
        QThread *t = startThread([served] { gui::post([served] { ++*served; }); });
        QTRY_COMPARE_WITH_TIMEOUT(served->load(), 1, 5000);
        t->wait();
        delete t;
    }

    // A flood of slow calls is served in turns: a timer started by the first
    // call gets its turn long before the flood has been served.
    void floodLeavesTheLoopItsTurns()
    {
        constexpr int kCalls = 2000;  // 0.2 ms of work each: 400 ms in all
        int served = 0;
        int servedWhenTimerFired = -1;
        QThread *t = startThread([&] {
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
        QVERIFY(t->wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(served, kCalls, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(servedWhenTimerFired >= 0, 5000);
        QVERIFY2(servedWhenTimerFired < kCalls / 2,
                 qPrintable(QStringLiteral("timer ran after %1 calls").arg(servedWhenTimerFired)));
        delete t;
    }

    // A call that waits in a local event loop (as the upgrade launcher does)
    // still lets the calls behind it run.
    void localLoopInsideACallServesLaterCalls()
    {
        bool innerRan = false;
        bool outerDone = false;
        QThread *t = startThread([&] {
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
        QVERIFY(t->wait(5000));
        delete t;
    }

    // A worker blocked in a read is served while the GUI thread waits for it.
    void waitServingAnswersReads()
    {
        QLabel label(QStringLiteral("窗口"));
        const QPointer<QLabel> guard(&label);
        QString got;
        QThread *t = startThread([&] { got = gui::read([guard] { return guard ? guard->text() : QString(); }); });
        gui::waitServing(t);
        QCOMPARE(got, QStringLiteral("窗口"));
        delete t;
    }
};

QTEST_MAIN(GuiCallsTest)
#include "test_gui_calls.moc"
