// Fuzzes the date conversions of the batch page: publish times (epoch seconds
// from a page) as UTC text, the date editors' bounds as local midnight, and
// date texts read with a strftime-like format.
#include "FuzzSupport.h"
#include "app/window/Reelwick.h"
#include "parsing/BatchDates.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdlib>
#include <ctime>

using fuzz::require;

namespace {

// A zone whose clocks once skipped midnight, so the "first valid instant of
// the day" branch is reached (unless TZ is set already).
void chooseZone()
{
    if (!std::getenv("TZ")) {
        setenv("TZ", "America/Sao_Paulo", 1);
        tzset();
    }
}

void publishTime(qint64 secs)
{
    constexpr qint64 kFirst = -62135596800LL;  // 0001-01-01 00:00:00 UTC
    constexpr qint64 kLast = 253402300799LL;   // 9999-12-31 23:59:59 UTC
    const QString text = batchdates::utcDateTimeText(secs);
    require(text == Reelwick::timestamp_to_date(secs), "the window gives the same text");
    require(text.isEmpty() == (secs < kFirst || secs > kLast), "text exactly for the years 1 to 9999",
            QString::number(secs));
    if (text.isEmpty())
        return;
    static const QRegularExpression shape(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    require(m.hasMatch(), "YYYY-MM-DD HH:MM:SS", text);
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    require(d.isValid() && t.isValid(), "a real date and time", text);
    require(QDateTime(d, t, Qt::UTC).toSecsSinceEpoch() == secs, "the text names the instant", text);
}

void editorDate(qint64 julianDay)
{
    const QDate date = QDate::fromJulianDay(julianDay);
    const std::optional<qint64> ms = batchdates::localMidnightMs(date);
    if (!date.isValid()) {
        require(!ms, "nothing for an invalid date");
        return;
    }
    // Qt applies no zone rules outside the years time_t covers on every
    // system; check the day only where they apply.
    if (!ms || date.year() < 1971 || date.year() > 2037)
        return;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
    require(local.date() == date, "local midnight lies on its day", date.toString(Qt::ISODate));
    // nothing earlier on that day
    require(QDateTime::fromMSecsSinceEpoch(*ms - 1, Qt::LocalTime).date() < date, "the day's first instant",
            date.toString(Qt::ISODate));
}

void dateText(const QString &text, const QString &format)
{
    QString why;
    const std::optional<qint64> ms = batchdates::dateTextToMs(text, format, &why);
    require(ms.has_value() == why.isEmpty(), "an error text exactly on failure", why);
    if (format != QLatin1String("%Y/%m/%d") || !ms)
        return;
    static const QRegularExpression shape(QStringLiteral("^([0-9]{4})/([0-9]{1,2})/([0-9]{1,2})$"));
    const QRegularExpressionMatch m = shape.match(text);
    require(m.hasMatch(), "only YYYY/M/D is read", text);
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    require(d.isValid(), "only real dates are read", text);
    require(batchdates::localMidnightMs(d) == ms, "the date's local midnight", text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    chooseZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const qint64 secs = in.value<qint64>();
    publishTime(secs);
    // small values are the likely ones: also try the value scaled down
    publishTime(secs >> 24);
    publishTime(qint64(in.value<int32_t>()) * 86400 / 7);
    const qint64 jd = in.value<qint64>();
    editorDate(jd);
    editorDate(2451545 + (jd % 4000000));  // around 2000-01-01
    const QByteArray formatBytes = in.field();
    const QByteArray textBytes = in.rest();
    const QString text = QString::fromUtf8(textBytes.constData(), textBytes.size());
    dateText(text, QStringLiteral("%Y/%m/%d"));
    dateText(text, QString::fromUtf8(formatBytes));
    return 0;
}
