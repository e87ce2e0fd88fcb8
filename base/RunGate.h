#pragma once
// Orders everything a worker's thread body did before the code that frees the
// worker: the body holds the gate while it runs, and the destructor passes
// through it. QThread's own end-of-thread signalling already orders this, but
// inside Qt where ThreadSanitizer cannot see; this makes the order explicit.
#include <mutex>

class RunGate {
public:
    [[nodiscard]] std::unique_lock<std::mutex> enter() { return std::unique_lock<std::mutex>(m_lock); }
    void pass() { std::lock_guard<std::mutex> locker(m_lock); }

private:
    std::mutex m_lock;
};
