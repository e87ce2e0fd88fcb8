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
// Queues a call for the GUI thread. The calls travel through a queue of our
// own, under its lock, and the GUI thread is woken through base/GuiWake (an
// eventfd on Linux, the event dispatcher's wakeUp elsewhere), so a worker
// never touches Qt's event queue: every hand-off is
// ordered by a lock that is plain to see (also for ThreadSanitizer, which
// cannot look into Qt's own queue).
void enqueue(std::function<void()> call);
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

// Queues f(owner) onto the GUI thread; dropped when the owner is gone by then.
template <typename T, typename F>
void postTo(QPointer<T> owner, F f)
{
    post([owner = std::move(owner), f = std::move(f)]() mutable {
        if (owner)
            f(owner.data());
    });
}

// Sets a label's text on the GUI thread (dropped when the label is gone).
inline void setText(const QPointer<QLabel> &label, const QString &text)
{
    postTo(label, [text](QLabel *l) { l->setText(text); });
}

// Runs f on the GUI thread after every call already handed over (also when
// called on the GUI thread).
inline void afterWaiting(std::function<void()> f) { detail::enqueue(std::move(f)); }

// On the GUI thread: runs at once every call waiting for it, oldest first.
void flush();

// Tests: a function the GUI thread runs before each handed-over call (none
// when empty).
void setCallObserver(std::function<void()> observer);

// On the GUI thread: deletes a started thread once it has ended, looked up
// from the GUI thread (an ending thread posts no event, so QThread's own
// finished signal is not used across threads).
void deleteWhenFinished(QPointer<QThread> thread);

// Waits on the GUI thread for a thread to end while still serving the
// thread's reads and posts, so that a worker blocked in gui::read cannot
// deadlock the wait.
inline void waitServing(QThread *thread)
{
    if (!thread)
        return;
    while (!thread->wait(10)) {
        flush();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    flush();
    QCoreApplication::sendPostedEvents();
}

} // namespace gui
