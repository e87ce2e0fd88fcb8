#pragma once
// When a download that failed for a passing reason is tried again: up to three
// more tries, after pauses of 1, 2 and 4 s; a Retry-After the server sends is
// honoured up to 60 s. Pure functions, so the schedule is tested without waiting.
#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace retry {

// Further tries after the first one.
constexpr int kMaxRetries = 3;
// The longest Retry-After that is waited for; a longer one is cut to this.
constexpr qint64 kMaxRetryAfterMs = 60 * 1000;

// The pause before retry number attempt (1-based): 1000, 2000, 4000 ms.
qint64 schedulePauseMs(int attempt);

// A Retry-After value in milliseconds: delay-seconds or an HTTP date (taken
// against now); nothing when the value is absent or unreadable. A date in the
// past gives 0; the result is never above kMaxRetryAfterMs.
std::optional<qint64> retryAfterMs(const QByteArray &value, const QDateTime &now);

// The pause before retry number attempt: the schedule's pause, or the
// server's Retry-After when that is longer.
qint64 pauseMs(int attempt, const QByteArray &retryAfter, const QDateTime &now);

} // namespace retry
