/*
 * Holds one listener under a mutex; reportExpired() copies it under the lock and calls it outside,
 * so the listener may call setListener() without deadlocking.
 */
#include "base/LoginState.h"

#include <mutex>

namespace loginstate {
namespace {
std::mutex g_lock;
std::function<void()> g_listener;
} // namespace

void setListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> locker(g_lock);
    g_listener = std::move(listener);
}

void reportExpired()
{
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> locker(g_lock);
        listener = g_listener;
    }
    if (listener)
        listener();
}

} // namespace loginstate
