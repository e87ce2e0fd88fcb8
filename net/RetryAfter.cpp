#include "net/RetryAfter.h"

#include <QLocale>
#include <QString>
#include <algorithm>

namespace net {

std::optional<qint64> retryAfterMs(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool digits = true;
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        if (text.size() > 6)  // beyond any limit we honour
            return kMaxRetryAfterMs;
        return std::min<qint64>(text.toLongLong() * 1000, kMaxRetryAfterMs);
    }
    // HTTP date, e.g. "Wed, 21 Oct 2015 07:28:00 GMT".
    QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!when.isValid()) {
        when = QLocale::c().toDateTime(QString::fromLatin1(text), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        if (when.isValid())
            when.setTimeSpec(Qt::UTC);
    }
    if (!when.isValid())
        return std::nullopt;
    const qint64 ms = now.msecsTo(when);
    return std::clamp<qint64>(ms, 0, kMaxRetryAfterMs);
}

} // namespace net
