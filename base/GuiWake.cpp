/*
 * Wakes the GUI thread for the hand-off in one of two ways chosen at build time: a non-blocking
 * eventfd watched by a QSocketNotifier, or the event dispatcher's wakeUp() with its awake()
 * signal. In both ways set() raises the shared g_flag before it wakes, clear() lowers it, and
 * mayBeSet() reads it without a lock. set() does nothing until install() has succeeded.
 */
#include "base/GuiWake.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <atomic>

#if defined(Q_OS_LINUX) && !defined(REELWICK_PORTABLE_WAKE)
#define REELWICK_EVENTFD_WAKE 1
#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace gui::detail {
namespace {
// Set by set(), taken back by clear(): lets the dispatcher's frequent awake()
// signal pass by without taking the hand-off lock when nothing waits.
std::atomic<bool> g_flag{false};
} // namespace

#ifdef REELWICK_EVENTFD_WAKE

const char *GuiWake::kind() { return "eventfd"; }

bool GuiWake::install(QObject *app, std::function<void()> serve)
{
    // The descriptor is made only once and stays open across forget(), so a later install reuses
    // it and only the notifier is new.
    if (m_fd < 0)
        m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Parented to app, the notifier goes with the application object; it keeps firing while the
    // counter is non-zero.
    auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [serve] { serve(); });
    m_installed = true;
    // A fresh install starts with no wake-up pending.
    g_flag.store(false);
    return true;
}

void GuiWake::set()
{
    if (!m_installed)
        return;
    g_flag.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // Adds 1 to the counter, retrying only when a signal interrupts the write.
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void GuiWake::clear()
{
    g_flag.store(false, std::memory_order_relaxed);
    if (m_fd < 0)
        return;
    std::uint64_t count = 0;
    // One read returns and zeroes the whole counter, however many set() calls added to it, which
    // stops the notifier; on a zero counter the non-blocking read fails at once instead of
    // waiting.
    while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

#else

const char *GuiWake::kind() { return "dispatcher"; }

bool GuiWake::install(QObject *app, std::function<void()> serve)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread());
    if (!dispatcher)
        return false;
    // awake() comes on every return of the GUI thread to its loop, most with nothing handed over;
    // the flag limits serve() to those after set().
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, app, [serve] {
        if (g_flag.load(std::memory_order_acquire))
            serve();
    });
    m_dispatcher = dispatcher;
    m_installed = true;
    g_flag.store(false);
    return true;
}

void GuiWake::set()
{
    if (!m_installed)
        return;
    g_flag.store(true, std::memory_order_release);
    static_cast<QAbstractEventDispatcher *>(m_dispatcher)->wakeUp();
}

void GuiWake::clear() { g_flag.store(false, std::memory_order_relaxed); }

#endif

bool GuiWake::mayBeSet() const { return g_flag.load(std::memory_order_acquire); }

void GuiWake::forget()
{
    m_installed = false;
    m_dispatcher = nullptr;
}

} // namespace gui::detail
