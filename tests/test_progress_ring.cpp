// The lock-free hand-off between the download threads and the GUI thread:
// single events and batches from several writers, through a ring small
// enough to wrap around and fill up many times, reach the one reader whole
// and each writer's events in their order.
#include "download/ProgressRing.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

class ProgressRingTest : public QObject {
    Q_OBJECT
private slots:
    void batchesDoNotFitAFullRing()
    {
        ProgressRing ring(8);
        const ProgressRing::Event five[5] = {{0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 1, 5}};
        QVERIFY(ring.tryPushBatch(five, 5));
        QVERIFY(!ring.tryPushBatch(five, 4));  // 3 slots left: nothing is written
        QVERIFY(ring.tryPushBatch(five, 3));
        QVERIFY(!ring.tryPush(five[0]));
        QVERIFY(!ring.tryPushBatch(five, 9));  // larger than the ring: never fits
        ProgressRing::Event e;
        QList<int> seen;
        while (ring.tryPop(e))
            seen << e.value;
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 1, 2, 3}));
        QVERIFY(ring.tryPushBatch(five, 5));  // room again, across the end of the slots
        QVERIFY(ring.hasNext());
    }

    void writersKeepTheirOrder_data()
    {
        QTest::addColumn<int>("batch");
        QTest::newRow("single events") << 1;
        QTest::newRow("batches of 7") << 7;
        QTest::newRow("batches of 64") << 64;
    }
    void writersKeepTheirOrder()
    {
        QFETCH(int, batch);
        constexpr int kWriters = 4;
        constexpr int kPerWriter = 20000;
        ProgressRing ring(128);
        std::atomic<bool> quit{false};  // the reader gave up: writers stop waiting for room
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.emplace_back([&ring, &quit, w, batch] {
                std::vector<ProgressRing::Event> events;
                for (int i = 0; i < kPerWriter;) {
                    events.clear();
                    for (int k = 0; k < batch && i < kPerWriter; ++k, ++i)
                        events.push_back({0, w, i});
                    while (!(events.size() == 1 ? ring.tryPush(events[0])
                                                : ring.tryPushBatch(events.data(), events.size()))) {
                        if (quit.load())
                            return;
                        std::this_thread::yield();  // full: the reader catches up
                    }
                }
            });
        }
        int next[kWriters] = {};
        int total = 0;
        bool ordered = true;
        QElapsedTimer clock;
        clock.start();
        ProgressRing::Event e;
        while (total < kWriters * kPerWriter && clock.elapsed() < 60000) {
            if (!ring.tryPop(e)) {
                std::this_thread::yield();
                continue;
            }
            ordered = ordered && e.row >= 0 && e.row < kWriters && e.value == next[e.row];
            if (e.row >= 0 && e.row < kWriters)
                next[e.row] = e.value + 1;
            ++total;
        }
        quit.store(true);
        for (std::thread &t : writers)
            t.join();
        QVERIFY(ordered);
        QCOMPARE(total, kWriters * kPerWriter);
        QVERIFY(!ring.tryPop(e));
    }
};

QTEST_MAIN(ProgressRingTest)
#include "test_progress_ring.moc"
