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
#include <type_traits>
#include <utility>

namespace gui {

inline bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the GUI thread and returns its value; blocks the calling worker
// until the GUI thread has served it. On the GUI thread f runs at once.
template <typename F>
auto read(F f) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    if (onGuiThread() || !QCoreApplication::instance()) {
        return f();
    } else if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

// Queues f onto the GUI thread without waiting; on the GUI thread it runs at once.
template <typename F>
void post(F f)
{
    if (onGuiThread())
        f();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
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
