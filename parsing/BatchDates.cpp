#include "parsing/BatchDates.h"

#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace batchdates {

std::optional<qint64> localMidnightMs(const QDate &date)
{
    if (!date.isValid())
        return std::nullopt;
    const QDateTime start = date.startOfDay(Qt::LocalTime);
    if (!start.isValid())
        return std::nullopt;
    return start.toMSecsSinceEpoch();
}

namespace {
// Reads between minDigits and maxDigits decimal digits at pos.
bool readNumber(const QString &text, int &pos, int minDigits, int maxDigits, int &value)
{
    int n = 0;
    value = 0;
    while (n < maxDigits && pos < text.size() && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9')) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}
} // namespace

std::optional<qint64> dateTextToMs(const QString &text, const QString &format, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString doesNotMatch =
        QStringLiteral("time data '%1' does not match format '%2'").arg(text, format);
    int year = 1900, month = 1, day = 1;
    int pos = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar f = format.at(i);
        if (f == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar d = format.at(++i);
            bool ok = false;
            if (d == QLatin1Char('Y'))
                ok = readNumber(text, pos, 4, 4, year);
            else if (d == QLatin1Char('m'))
                ok = readNumber(text, pos, 1, 2, month) && month >= 1 && month <= 12;
            else if (d == QLatin1Char('d'))
                ok = readNumber(text, pos, 1, 2, day) && day >= 1 && day <= 31;
            else if (d == QLatin1Char('%'))
                ok = pos < text.size() && text.at(pos++) == QLatin1Char('%');
            else
                return fail(QStringLiteral("unsupported directive '%%1' in format '%2'").arg(d).arg(format));
            if (!ok)
                return fail(doesNotMatch);
        } else {
            if (pos >= text.size() || text.at(pos) != f)
                return fail(doesNotMatch);
            ++pos;
        }
    }
    if (pos != text.size())
        return fail(QStringLiteral("unconverted data remains: %1").arg(text.mid(pos)));
    const QDate date(year, month, day);
    if (!date.isValid())
        return fail(QStringLiteral("day is out of range for month"));
    const std::optional<qint64> ms = localMidnightMs(date);
    if (!ms)
        return fail(QStringLiteral("date has no local midnight"));
    return ms;
}

QString utcDateTimeText(qint64 epochSecs)
{
    // 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC
    constexpr qint64 kFirst = -62135596800LL;
    constexpr qint64 kLast = 253402300799LL;
    if (epochSecs < kFirst || epochSecs > kLast)
        return QString();
    return QDateTime::fromSecsSinceEpoch(epochSecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace batchdates
