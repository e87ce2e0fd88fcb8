/*
 * Works out the pause before each retry from a doubling schedule, raised to the server's
 * Retry-After when that is longer.
 */
#include "download/RetryPolicy.h"

#include "net/RetryAfter.h"

#include <QLocale>
#include <QString>
#include <algorithm>

namespace retry {

qint64 schedulePauseMs(int attempt)
{
    if (attempt < 1)
        attempt = 1;
    if (attempt > kMaxRetries)
        attempt = kMaxRetries;
    // Attempts are clamped to 1..kMaxRetries before shifting: 1 gives 1000, 3 gives 4000, and both
    // 0 and 7 fall back to those ends.
    return qint64(1000) << (attempt - 1);
}

std::optional<qint64> retryAfterMs(const QByteArray &value, const QDateTime &now)
{
    return net::retryAfterMs(value, now);
}

qint64 pauseMs(int attempt, const QByteArray &retryAfter, const QDateTime &now)
{
    const qint64 scheduled = schedulePauseMs(attempt);
    const std::optional<qint64> asked = retryAfterMs(retryAfter, now);
    // For attempt 1, an asked 3000 ms wins over 1000 ms, while an asked 0 ms leaves 1000 ms.
    return asked ? std::max(scheduled, *asked) : scheduled;
}

} // namespace retry
