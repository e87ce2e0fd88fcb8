#include "base/GuiCall.h"

#include "base/GuiWake.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstddef>
#include <deque>

namespace gui {
namespace {

// Calls waiting for the GUI thread, in the order they were made, and the
// wake-up of the GUI thread (base/GuiWake: the platform's way). `signalled`
// says that the wake-up is set, so that a burst of calls sets it once.
struct Queue {
    std::mutex lock;
    std::deque<std::function<void()>> calls;
    bool signalled = false;
    bool watched = false;  // the GUI thread's wake-up is installed
    detail::GuiWake wake;
    // GUI thread only: calls already taken out of `calls` (all older than
    // those still in it), so that the lock is taken once per batch rather
    // than once per call; and whether the wake-up is known to be set.
    std::deque<std::function<void()>> inHand;
    bool armed = false;
    std::function<void()> observer;
};

Queue &queue()
{
    static Queue q;
    return q;
}

// A GUI-thread turn serves calls for at most this long, then lets the event
// loop paint and take input before it serves the rest.
constexpr qint64 kTurnMs = 8;

void signalLocked(Queue &q)
{
    if (q.signalled || !q.watched)
        return;
    q.signalled = true;
    q.wake.set();
}

// Calls taken out of the shared queue under one lock.
constexpr std::size_t kBatch = 256;

void armLocked(Queue &q)
{
    if (q.watched)
        signalLocked(q);
    q.armed = true;
}

// GUI thread: takes the oldest waiting call, if any. While more calls wait
// behind it the wake-up stays set: a call that runs a local event loop (a
// modal wait) still lets the calls behind it run inside that loop.
bool takeOne(std::function<void()> &call)
{
    Queue &q = queue();
    if (q.inHand.empty()) {
        std::lock_guard<std::mutex> locker(q.lock);
        for (std::size_t n = 0; n < kBatch && !q.calls.empty(); ++n) {
            q.inHand.push_back(std::move(q.calls.front()));
            q.calls.pop_front();
        }
        if (q.inHand.size() > 1 || !q.calls.empty())
            armLocked(q);
    }
    if (q.inHand.empty())
        return false;
    call = std::move(q.inHand.front());
    q.inHand.pop_front();
    if (!q.inHand.empty() && !q.armed) {
        std::lock_guard<std::mutex> locker(q.lock);
        armLocked(q);
    }
    return true;
}

void runCall(std::function<void()> &call)
{
    if (queue().observer)
        queue().observer();
    call();
}

// One turn of the GUI thread: clears the wake-up, then runs the waiting calls
// in order; what is left after the turn's time wakes the loop again.
void serve()
{
    Queue &q = queue();
    {
        std::lock_guard<std::mutex> locker(q.lock);
        if (q.watched)
            q.wake.clear();
        q.signalled = false;
        q.armed = false;
    }
    QElapsedTimer turn;
    turn.start();
    std::function<void()> call;
    while (takeOne(call)) {
        runCall(call);
        call = nullptr;
        if (turn.elapsed() >= kTurnMs) {
            // The rest waits for the next turn (the wake-up is still set).
            std::lock_guard<std::mutex> locker(q.lock);
            if ((!q.calls.empty() || !q.inHand.empty()) && !q.watched)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] { serve(); }, Qt::QueuedConnection);
            return;
        }
    }
}

// Runs in the GUI thread when the application object is made.
void install()
{
    Queue &q = queue();
    std::lock_guard<std::mutex> locker(q.lock);
    if (q.watched)
        return;
    if (!q.wake.install(QCoreApplication::instance(), [] { serve(); })) {
        // Not ready yet (no event dispatcher): try again from the event loop.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { install(); }, Qt::QueuedConnection);
        return;
    }
    q.watched = true;
    q.signalled = false;
    // The wake-up ends with the application object: before its destructor
    // takes the event loop's parts down, nothing may use them any more.
    qAddPostRoutine([] {
        Queue &q = queue();
        std::lock_guard<std::mutex> locker(q.lock);
        q.wake.forget();
        q.watched = false;
        q.signalled = false;
    });
    if (!q.calls.empty())
        signalLocked(q);
}

} // namespace

namespace detail {

void enqueue(std::function<void()> call)
{
    Queue &q = queue();
    bool viaQt = false;
    {
        std::lock_guard<std::mutex> locker(q.lock);
        q.calls.push_back(std::move(call));
        if (q.watched)
            signalLocked(q);
        else
            viaQt = true;
    }
    // Without the descriptor (it could not be made) Qt's queue carries the wake-up.
    if (viaQt)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { serve(); }, Qt::QueuedConnection);
}

} // namespace detail

void flush()
{
    if (!onGuiThread())
        return;
    std::function<void()> call;
    while (takeOne(call)) {
        runCall(call);
        call = nullptr;
    }
}

void setCallObserver(std::function<void()> observer) { queue().observer = std::move(observer); }

void deleteWhenFinished(QPointer<QThread> thread)
{
    if (!thread || !onGuiThread())
        return;
    if (!thread->isFinished()) {
        QTimer::singleShot(100, QCoreApplication::instance(), [thread] { deleteWhenFinished(thread); });
        return;
    }
    // What the thread handed over before it ended is delivered first.
    afterWaiting([thread] {
        if (thread)
            thread->deleteLater();
    });
}

} // namespace gui

static void reelwickInstallGuiCalls() { gui::install(); }
Q_COREAPP_STARTUP_FUNCTION(reelwickInstallGuiCalls)
