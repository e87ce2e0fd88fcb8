#pragma once
// A server's Retry-After header.
#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace net {

// The longest Retry-After that is waited for; a longer one is cut to this.
constexpr qint64 kMaxRetryAfterMs = 60 * 1000;

// A Retry-After value in milliseconds: delay-seconds or an HTTP date (taken
// against now); nothing when the value is absent or unreadable. A date in the
// past gives 0; the result is never above kMaxRetryAfterMs.
std::optional<qint64> retryAfterMs(const QByteArray &value, const QDateTime &now);

} // namespace net
