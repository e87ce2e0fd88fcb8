#include "net/RequestPace.h"

#include "base/Profile.h"
#include "net/HttpClient.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

namespace net {
namespace pace {
namespace {
using Clock = std::chrono::steady_clock;
std::mutex g_lock;
bool g_any = false;
Clock::time_point g_next;   // the earliest moment of the next request
} // namespace

int jittered(int intervalMs)
{
    if (intervalMs <= 0)
        return 0;
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<double> factor(0.7, 1.3);
    return std::max(1, int(intervalMs * factor(rng)));
}

bool waitTurn(const std::atomic<bool> *abort)
{
    const int interval = Profile::current().requestIntervalMs;
    Clock::time_point slot;
    {
        // Each request takes the next free slot, so that requests of several
        // workers queue up one interval apart instead of all going together.
        std::lock_guard<std::mutex> locker(g_lock);
        const Clock::time_point now = Clock::now();
        slot = g_any ? std::max(now, g_next) : now;
        g_next = slot + std::chrono::milliseconds(jittered(interval));
        g_any = true;
    }
    for (;;) {
        if ((abort && abort->load()) || shuttingDown())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot - Clock::now()).count();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(std::min<long long>(left, 20)));
    }
}

void reset()
{
    std::lock_guard<std::mutex> locker(g_lock);
    g_any = false;
}

} // namespace pace
} // namespace net
