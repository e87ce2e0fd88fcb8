/*
 * Keeps per-row byte counts and end states for one run, keyed by row number. From these it derives
 * a percentage that never drops, a speed over recent readings, and an estimate of the time left.
 * The runtext functions turn those numbers into the status-line texts.
 */
#include "download/RunProgress.h"

#include <cmath>

namespace {
// Speed is taken over this much of the latest readings.
constexpr qint64 kSpeedWindowMs = 3000;
} // namespace

void RunProgress::addRow(int row)
{
    auto it = m_rows.find(row);
    if (it != m_rows.end()) {
        if (!it->ended)
            return;
        // Tried again within the run: its earlier end no longer counts.
        --m_ended;
        *it = Row();
        return;
    }
    m_rows.insert(row, Row());
}

// A try restarting after 500 bytes reports 100, which adds nothing to m_received. A later report
// of 600 then adds 500, so refetched bytes count again.
void RunProgress::setBytes(int row, qint64 done, qint64 total)
{
    auto it = m_rows.find(row);
    if (it == m_rows.end() || it->ended)
        return;
    // A try that starts again from zero fetches its bytes again: only growth
    // counts as received.
    if (done > it->done)
        m_received += done - it->done;
    it->done = done;
    if (total >= 0)
        it->total = total;
}

// A row that is unknown or already ended is ignored, so an end is counted once. Any value other
// than the four End values counts as failed.
void RunProgress::endRow(int row, int end)
{
    auto it = m_rows.find(row);
    if (it == m_rows.end() || it->ended)
        return;
    it->ended = true;
    it->stopped = end == Stopped;
    ++m_ended;
    switch (end) {
    case Done:
    case Exists:
        ++m_succeeded;
        break;
    case Stopped:
        ++m_stopped;
        break;
    default:
        ++m_failed;
        break;
    }
}

void RunProgress::dropRow(int row)
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return;
    if (it->ended)
        --m_ended;
    m_rows.erase(it);
}

bool RunProgress::isActive(int row) const
{
    const auto it = m_rows.constFind(row);
    return it != m_rows.constEnd() && !it->ended;
}

void RunProgress::reset() { *this = RunProgress(); }

// With totals of 100 and 300 plus one unknown row, guess = 200 and expected = 600. If the 100-byte
// row has ended and the 300-byte row has 150 done, done = 250. An unknown row adds to done only
// once it ends unstopped.
void RunProgress::totals(double *done, double *expected, bool *anyKnown) const
{
    qint64 knownTotal = 0;
    int known = 0;
    for (const Row &r : m_rows)
        if (r.total > 0) {
            knownTotal += r.total;
            ++known;
        }
    *anyKnown = known > 0;
    // The size a row of unknown size is expected to have.
    const double guess = known > 0 ? double(knownTotal) / known : 1.0;
    double d = 0;
    double e = 0;
    for (const Row &r : m_rows) {
        const double size = r.total > 0 ? double(r.total) : (known > 0 ? guess : 1.0);
        e += size;
        if (r.ended && !r.stopped)
            d += size;
        else if (r.total > 0)
            d += std::min(double(r.done), size);
    }
    *done = d;
    *expected = e;
}

int RunProgress::percent()
{
    if (m_rows.isEmpty())
        return 0;
    // Once a row has been stopped, even a finished run goes through the computation below and is
    // capped at 99.
    if (allEnded() && m_stopped == 0) {
        m_shown = 100;
        return 100;
    }
    double done = 0;
    double expected = 0;
    bool known = false;
    totals(&done, &expected, &known);
    // Continuing the 250/600 example: floor(41.67) = 41.
    int p = expected > 0 ? int(std::floor(100.0 * done / expected)) : 0;
    p = std::min(p, 99);  // 100 is the end of every row
    // m_shown is cleared only by reset(), so a newly added row cannot make the shown figure drop.
    m_shown = std::max(m_shown, p);
    return m_shown;
}

void RunProgress::sample(qint64 nowMs)
{
    m_readings.append({nowMs, m_received});
    // Keep one reading at or before the window's start.
    while (m_readings.size() > 2 && m_readings.at(1).ms <= nowMs - kSpeedWindowMs)
        m_readings.removeFirst();
}

double RunProgress::speed() const
{
    if (m_readings.size() < 2)
        return 0;
    const Reading &first = m_readings.first();
    const Reading &last = m_readings.last();
    const qint64 ms = last.ms - first.ms;
    if (ms <= 0)
        return 0;
    // Readings (0 ms, 0 bytes) and (2000 ms, 1048576 bytes) give 524288 B/s.
    return double(last.bytes - first.bytes) * 1000.0 / double(ms);
}

std::optional<qint64> RunProgress::secondsLeft() const
{
    double done = 0;
    double expected = 0;
    bool known = false;
    totals(&done, &expected, &known);
    const double bps = speed();
    if (!known || bps <= 0)
        return std::nullopt;
    // 350 bytes left at 100 B/s gives ceil(3.5) = 4 seconds.
    return qint64(std::ceil(std::max(0.0, expected - done) / bps));
}

namespace runtext {

namespace {
// Divides by 1024 while the value is at least 1024 and a larger unit remains. 1536 gives "1.5 KB",
// and 500 stays whole as "500 B". Beyond the last unit, the number simply grows.
QString scaled(double value, const char *const units[], int count, bool wholeFirst)
{
    int unit = 0;
    while (value >= 1024.0 && unit < count - 1) {
        value /= 1024.0;
        ++unit;
    }
    if (unit == 0 && wholeFirst)
        return QStringLiteral("%1 %2").arg(qint64(value)).arg(QLatin1String(units[0]));
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}
} // namespace

QString speed(double bytesPerSecond)
{
    static const char *const units[] = {"B/s", "KB/s", "MB/s", "GB/s"};
    return scaled(std::max(0.0, bytesPerSecond), units, 4, true);
}

QString size(qint64 bytes)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    return scaled(double(std::max<qint64>(0, bytes)), units, 5, true);
}

QString timeLeft(std::optional<qint64> seconds)
{
    if (!seconds)
        return QStringLiteral("剩余时间未知");
    // Negative seconds are shown as 0. Seconds are dropped in the hour form: 7500 gives 2 hours 5
    // minutes.
    const qint64 s = std::max<qint64>(0, *seconds);
    if (s < 60)
        return QStringLiteral("剩余约 %1 秒").arg(s);
    if (s < 3600)
        return QStringLiteral("剩余约 %1 分 %2 秒").arg(s / 60).arg(s % 60);
    return QStringLiteral("剩余约 %1 小时 %2 分").arg(s / 3600).arg((s % 3600) / 60);
}

QString status(int ended, int rows, double bytesPerSecond, std::optional<qint64> secondsLeft)
{
    // The two-string arg fills %3 and %4 in one pass, so no text inside them is substituted again.
    return QStringLiteral("下载中 %1/%2 · %3 · %4").arg(ended).arg(rows).arg(speed(bytesPerSecond), timeLeft(secondsLeft));
}

QString end(int succeeded, int failed, int stopped)
{
    // The stopped count appears only when at least one row was stopped.
    if (stopped > 0)
        return QStringLiteral("所有下载器已完成任务。（成功 %1，失败 %2，已停止 %3）").arg(succeeded).arg(failed).arg(stopped);
    return QStringLiteral("所有下载器已完成任务。（成功 %1，失败 %2）").arg(succeeded).arg(failed);
}

} // namespace runtext
