#pragma once
// Widgets belong to the GUI thread. A worker reads a widget through gui::read
// (served by the GUI thread with the value of that moment) and hands texts to
// the GUI thread with gui::post; posts and reads of one thread are carried out
// in the order they were made.
#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace gui {

inline bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

namespace detail {
// Calls waiting for the GUI thread, in the order they were made. The calls
// travel through this queue, under its lock, rather than inside Qt's event:
// Qt's event only says "there is work", so every hand-off is ordered by a
// lock that is plain to see (also for ThreadSanitizer, which cannot look into
// Qt's own queue).
struct Queue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;
};
inline Queue &queue()
{
    static Queue q;
    return q;
}
// Runs the oldest waiting call; each enqueued call posts one event, so every
// call runs in its own event, in queue order.
inline void runOne()
{
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> locker(queue().lock);
        if (queue().calls.empty())
            return;
        call = std::move(queue().calls.front());
        queue().calls.pop_front();
    }
    call();
}
inline void enqueue(std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> locker(queue().lock);
        queue().calls.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { runOne(); }, Qt::QueuedConnection);
}

// The answer of one read, handed back under its own lock.
template <typename R>
struct Answer {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
    std::optional<R> value;
};
struct Nothing {};
} // namespace detail

// Runs f on the GUI thread and returns its value; blocks the calling worker
// until the GUI thread has served it. On the GUI thread f runs at once.
template <typename F>
auto read(F f) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (onGuiThread() || !QCoreApplication::instance())
        return f();
    using Held = std::conditional_t<std::is_void_v<R>, detail::Nothing, R>;
    auto answer = std::make_shared<detail::Answer<Held>>();
    detail::enqueue([answer, f = std::move(f)]() mutable {
        if constexpr (std::is_void_v<R>) {
            f();
            std::lock_guard<std::mutex> locker(answer->lock);
            answer->value.emplace();
            answer->done = true;
        } else {
            R value = f();
            std::lock_guard<std::mutex> locker(answer->lock);
            answer->value.emplace(std::move(value));
            answer->done = true;
        }
        answer->ready.notify_all();
    });
    std::unique_lock<std::mutex> locker(answer->lock);
    answer->ready.wait(locker, [&] { return answer->done; });
    if constexpr (!std::is_void_v<R>)
        return std::move(*answer->value);
}

// Queues f onto the GUI thread without waiting; on the GUI thread it runs at once.
template <typename F>
void post(F f)
{
    if (onGuiThread())
        f();
    else if (QCoreApplication::instance())
        detail::enqueue(std::function<void()>(std::move(f)));
}

// Sets a label's text on the GUI thread (dropped when the label is gone).
inline void setText(const QPointer<QLabel> &label, const QString &text)
{
    post([label, text] {
        if (label)
            label->setText(text);
    });
}

// Waits on the GUI thread for a thread to end while still serving the
// thread's reads and posts, so that a worker blocked in gui::read cannot
// deadlock the wait.
inline void waitServing(QThread *thread)
{
    if (!thread)
        return;
    while (!thread->wait(10))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents();
}

} // namespace gui
