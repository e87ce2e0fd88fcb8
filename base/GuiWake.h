#pragma once
// The one platform seam of the GUI hand-off (base/GuiCall): how a worker wakes
// the GUI thread to serve the calls handed to it. Neither way posts a Qt
// event from a worker thread (see GuiCall.h for why).
//
//  - Linux: an eventfd that a QSocketNotifier of the GUI thread watches.
//  - Everywhere else, and on Linux when built with REELWICK_PORTABLE_WAKE:
//    the GUI thread's event dispatcher. A worker calls its thread-safe
//    wakeUp(); the dispatcher reports every return of the GUI thread to its
//    loop through its awake() signal, on which the calls are served.
#include <functional>

class QObject;

namespace gui::detail {

class GuiWake {
public:
    // Which way this build wakes the GUI thread: "eventfd" or "dispatcher".
    static const char *kind();

    // GUI thread, under the hand-off lock: starts watching; serve() runs on
    // the GUI thread after set(). False when the wake-up cannot be made.
    bool install(QObject *app, std::function<void()> serve);
    // Under the hand-off lock: whether install succeeded and the wake-up is
    // still there (it ends with the application object).
    bool installed() const { return m_installed; }
    // Any thread, under the hand-off lock: wakes the GUI thread.
    void set();
    // GUI thread, under the hand-off lock: takes the wake-up back.
    void clear();
    // Any thread, without the lock: whether a wake-up may be waiting (a cheap
    // test before the lock is taken; false only when none is).
    bool mayBeSet() const;
    // Under the hand-off lock: the wake-up is gone (its watcher was destroyed).
    void forget();

private:
    bool m_installed = false;
    int m_fd = -1;
    void *m_dispatcher = nullptr;
};

} // namespace gui::detail
