#pragma once
// A few threads that take the last steps of fetched files (forcing to the
// disk, rename, record) so that a download thread can take its next row while
// the disk catches up. Built on std primitives only: the hand-over of a file
// from a download thread to a finishing thread is then visible to the thread
// checker, which cannot see inside Qt's own pool (its wait condition is a
// futex of its own).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class FinishingPool {
public:
    explicit FinishingPool(int width);
    // Waits for every job, then ends the threads.
    ~FinishingPool();
    FinishingPool(const FinishingPool &) = delete;
    FinishingPool &operator=(const FinishingPool &) = delete;

    // Runs job on a finishing thread when fewer than width jobs are under
    // way; false (and job not taken) when all are busy.
    bool tryStart(std::function<void()> job);
    // Returns once no job is queued or running.
    void waitForDone();

private:
    void loop();

    const int m_width;
    std::mutex m_lock;
    std::condition_variable m_wake;  // a job or the end
    std::condition_variable m_idle;  // a job ended
    std::deque<std::function<void()>> m_jobs;
    int m_busy = 0;      // jobs queued or running
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
