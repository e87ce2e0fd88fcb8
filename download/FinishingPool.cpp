#include "download/FinishingPool.h"

FinishingPool::FinishingPool(int width) : m_width(width > 0 ? width : 1) {}

FinishingPool::~FinishingPool()
{
    waitForDone();
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

bool FinishingPool::tryStart(std::function<void()> job)
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_quit || m_busy >= m_width)
        return false;
    ++m_busy;
    m_jobs.push_back(std::move(job));
    // Threads are made as they are first needed, at most width of them; once
    // there are width, fewer than width jobs under way means some thread is
    // free: waiting (woken here) or about to look at the queue.
    if (int(m_threads.size()) < m_width)
        m_threads.emplace_back([this] { loop(); });
    else
        m_wake.notify_one();
    return true;
}

void FinishingPool::waitForDone()
{
    std::unique_lock<std::mutex> locker(m_lock);
    m_idle.wait(locker, [this] { return m_busy == 0; });
}

void FinishingPool::loop()
{
    std::unique_lock<std::mutex> locker(m_lock);
    for (;;) {
        m_wake.wait(locker, [this] { return m_quit || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // the end
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        locker.unlock();
        job();
        job = nullptr;  // what it holds goes before the pool hears of its end
        locker.lock();
        --m_busy;
        m_idle.notify_all();
    }
}
