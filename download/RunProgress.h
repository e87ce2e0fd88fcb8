#pragma once
// The progress of one page's download run: every row started from the page
// since it was last idle, however many "下载" presses started them. Pure
// bookkeeping, no widgets: the window feeds it the rows' bytes and ends and
// shows what it works out.
//
// The overall fraction is bytes done over bytes expected. A row whose size is
// not known yet is expected to be as large as the average of the known ones
// (with none known, every row counts as one); a row that has ended counts as
// whole, whatever it fetched. The shown percentage never goes down during a
// run and is 100 only once every row has ended.
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class RunProgress {
public:
    // How a row ended (the download worker's own values).
    enum End { Done = 0, Failed = 1, Stopped = 2, Exists = 3 };

    // A row joins the run (again, when it ended before: it starts afresh).
    void addRow(int row);
    // A row's bytes so far and its size (negative: not known yet).
    void setBytes(int row, qint64 done, qint64 total);
    void endRow(int row, int end);
    // A row leaves the run without having ended (its download was stopped
    // before it began: it stays as it was).
    void dropRow(int row);
    // Queued or downloading: in the run and not ended.
    bool isActive(int row) const;
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The run is over: every row has ended (or there are none).
    bool allEnded() const { return m_ended == m_rows.size(); }
    // Forgets the run (the page is idle again).
    void reset();

    int rows() const { return m_rows.size(); }
    int ended() const { return m_ended; }
    int succeeded() const { return m_succeeded; }
    int failed() const { return m_failed; }
    int stopped() const { return m_stopped; }
    qint64 bytesReceived() const { return m_received; }

    // 0 to 100; see above.
    int percent();
    // A reading of the bytes received at nowMs; speed is taken over the
    // readings of the last three seconds.
    void sample(qint64 nowMs);
    // Bytes per second (0 before two readings).
    double speed() const;
    // Seconds left from the bytes left at the current speed; nothing until a
    // size and a speed are known.
    std::optional<qint64> secondsLeft() const;

private:
    struct Row {
        qint64 done = 0;
        qint64 total = -1;
        bool ended = false;
        bool stopped = false;
    };
    // Bytes done and expected over the whole run (ended rows whole).
    void totals(double *done, double *expected, bool *anyKnown) const;
    QHash<int, Row> m_rows;
    int m_ended = 0;
    int m_succeeded = 0;
    int m_failed = 0;
    int m_stopped = 0;
    qint64 m_received = 0;  // bytes that arrived during the run
    int m_shown = 0;        // the highest percentage given out
    struct Reading {
        qint64 ms;
        qint64 bytes;
    };
    QVector<Reading> m_readings;
};

namespace runtext {

// "12.5 MB/s", "100.0 KB/s", "512 B/s" (units of 1024).
QString speed(double bytesPerSecond);
// "1.5 MB", "200.0 KB", "17 B".
QString size(qint64 bytes);
// "剩余约 1 分 20 秒", "剩余约 45 秒", "剩余约 2 小时 5 分"; "剩余时间未知" without a value.
QString timeLeft(std::optional<qint64> seconds);
// "下载中 3/54 · 12.5 MB/s · 剩余约 1 分 20 秒".
QString status(int ended, int rows, double bytesPerSecond, std::optional<qint64> secondsLeft);
// "所有下载器已完成任务。（成功 X，失败 Y）", with "，已停止 Z" before the bracket's end when Z > 0.
QString end(int succeeded, int failed, int stopped);

} // namespace runtext
