#pragma once
// A gate a fake server's handler waits at until the test opens it: a held or
// slow peer that lets go the moment the test says so, and never holds a test
// for longer than the bound it is given.
#include <chrono>
#include <condition_variable>
#include <mutex>

class ReleaseGate {
public:
    explicit ReleaseGate(bool open = false) : m_open(open) {}

    void open()
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void close()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open = false;
    }
    bool isOpen() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_open;
    }
    // Waits until the gate is open, at most `limit`; true when it is open.
    bool waitFor(std::chrono::milliseconds limit) const
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, limit, [this] { return m_open; });
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_open;
};
