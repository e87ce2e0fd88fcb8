#pragma once
// Dates of the batch page: the date editors' bounds as cursors (epoch
// milliseconds of local midnight) and publish times as UTC text.
#include <QDate>
#include <QString>
#include <optional>

namespace batchdates {

// The date a date editor shows until the user picks one; on the newer-bound
// editor it means "no newer bound".
inline QDate editorDefaultDate() { return QDate(2000, 1, 1); }

// True when a newer bound was picked and lies before the older bound: such a
// listing could hold nothing, and is refused before any request.
inline bool boundsReversed(const QDate &newer, const QDate &older)
{
    return newer.isValid() && older.isValid() && newer != editorDefaultDate() && newer < older;
}

// The page's words for reversed bounds.
inline QString reversedBoundsText() { return QStringLiteral("新时间线早于旧时间线，请检查日期"); }

// Epoch milliseconds of 00:00 local time on the date (the first valid
// instant of the day where midnight is skipped by a clock change).
// Nothing for an invalid date.
std::optional<qint64> localMidnightMs(const QDate &date);

// Parses a date text with a strftime-like format (%Y four-digit year, %m
// month and %d day with one or two digits, %% a percent sign, anything else
// literal; the whole text must match) and gives local midnight of that date
// in epoch milliseconds. On failure error receives a description.
std::optional<qint64> dateTextToMs(const QString &text, const QString &format, QString *error = nullptr);

// Epoch seconds as "YYYY-MM-DD HH:MM:SS" in UTC; empty when the instant lies
// outside the years 1 to 9999.
QString utcDateTimeText(qint64 epochSecs);

} // namespace batchdates
