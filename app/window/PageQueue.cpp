#include "app/window/PageQueue.h"

#include "base/diag.h"
#include "download/Downloader.h"
#include "download/History.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

namespace {
// A notice stays this long before the run's figures replace it.
constexpr qint64 kNoticeMs = 2000;

// A row's status cell with a text of its own (its tooltip the same text).
void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    if (!table || row < 0 || row >= table->rowCount() || column >= table->columnCount())
        return;
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    table->setItem(row, column, item);
}
} // namespace

PageQueue::PageQueue(QTableWidget *table, int statusColumn, QLabel *label, QProgressBar *bar, QObject *parent)
    : QObject(parent), m_table(table), m_column(statusColumn), m_label(label), m_bar(bar)
{
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
    m_clock.start();
}

bool PageQueue::hasVideo(const QString &video) const { return m_videos.value(video) > 0; }

void PageQueue::own(int row, const Owned &owned)
{
    const auto it = m_owned.find(row);
    if (it != m_owned.end())
        disown(it);
    m_owned.insert(row, owned);
    ++m_videos[owned.video];
}

QHash<int, PageQueue::Owned>::iterator PageQueue::disown(QHash<int, Owned>::iterator it)
{
    const auto v = m_videos.find(it->video);
    if (v != m_videos.end() && --v.value() <= 0)
        m_videos.erase(v);
    return m_owned.erase(it);
}

void PageQueue::add(Downloader *worker, const SelectionList &rows)
{
    if (m_workers.isEmpty()) {
        // A new run: the bar and the figures start from nothing.
        m_run.reset();
        m_owned.clear();
        m_videos.clear();
        if (m_bar)
            m_bar->setValue(0);
    }
    const QPointer<Downloader> held(worker);
    m_workers.append(held);
    for (const SelectionEntry &e : rows) {
        m_run.addRow(e.row);
        Owned owned;
        owned.worker = held;
        owned.video = history::videoKey(e.url);
        own(e.row, owned);
        // Queued: whatever an earlier run left in the cell is no longer true.
        setCell(m_table, e.row, m_column, QStringLiteral("等待中"));
    }
    connect(worker, &Downloader::row_ended, this,
            [this, held](int row, int end, const QString &) { rowEnded(held, row, end); });
    connect(worker, &Downloader::all_delivered, this, [this, held] { workerDelivered(held); });
    m_run.sample(m_clock.elapsed());
    if (!m_ticker.isActive())
        m_ticker.start();
    show();
}

void PageQueue::notice(const QString &text)
{
    m_noticeUntilMs = m_clock.elapsed() + kNoticeMs;
    if (m_label)
        m_label->setText(text);
}

void PageQueue::abandon()
{
    // The status line ends with what became of the run: the rows that had
    // not ended are stopped.
    if (!m_workers.isEmpty() && m_label)
        m_label->setText(runtext::end(m_run.succeeded(), m_run.failed(),
                                      m_run.stopped() + m_run.rows() - m_run.ended()));
    for (const QPointer<Downloader> &w : qAsConst(m_workers))
        if (w)
            disconnect(w, nullptr, this, nullptr);
    m_workers.clear();
    m_owned.clear();
    m_videos.clear();
    m_run.reset();
    m_ticker.stop();
    if (m_bar)
        m_bar->setValue(0);
}

void PageQueue::rowEnded(Downloader *worker, int row, int end)
{
    const auto it = m_owned.find(row);
    if (it == m_owned.end() || it->worker != worker)
        return;  // the row was started again by a later press
    // Its last bytes count before its end.
    qint64 done = 0;
    qint64 total = -1;
    if (worker && worker->rowBytes(row, &done, &total))
        m_run.setBytes(row, done, total);
    m_run.endRow(row, end);
    disown(it);
}

void PageQueue::workerDelivered(Downloader *worker)
{
    for (int i = m_workers.size() - 1; i >= 0; --i)
        if (!m_workers.at(i) || m_workers.at(i) == worker)
            m_workers.removeAt(i);
    // Rows the worker never started (it was stopped first) are stopped too:
    // counted so, and their cells say it.
    for (auto it = m_owned.begin(); it != m_owned.end();) {
        if (it->worker == worker || !it->worker) {
            m_run.endRow(it.key(), RunProgress::Stopped);
            setCell(m_table, it.key(), m_column, QStringLiteral("已停止"));
            it = disown(it);
        } else {
            ++it;
        }
    }
    if (m_workers.isEmpty())
        finish();
}

void PageQueue::tick()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it) {
        Owned &o = it.value();
        qint64 done = 0;
        qint64 total = -1;
        if (!o.worker || !o.worker->rowBytes(it.key(), &done, &total))
            continue;
        m_run.setBytes(it.key(), done, total);
        if (done <= 0 && total < 0)
            continue;  // not under way yet
        if (o.lastMs >= 0 && now > o.lastMs)
            o.speed = double(std::max<qint64>(0, done - o.lastBytes)) * 1000.0 / double(now - o.lastMs);
        o.lastMs = now;
        o.lastBytes = done;
        const QString tip = (total >= 0 ? runtext::size(done) + QStringLiteral(" / ") + runtext::size(total)
                                        : runtext::size(done))
                            + QStringLiteral(" · ") + runtext::speed(o.speed);
        if (tip != o.tip && m_table && it.key() < m_table->rowCount()) {
            o.tip = tip;
            // A row waiting for its next try keeps the cause of the last one.
            QTableWidgetItem *item = m_table->item(it.key(), m_column);
            if (item && item->text().startsWith(QStringLiteral("下载中")))
                item->setToolTip(tip);
        }
    }
    m_run.sample(now);
    show();
}

void PageQueue::show()
{
    if (m_bar)
        m_bar->setValue(m_run.percent());
    if (m_label && m_clock.elapsed() >= m_noticeUntilMs)
        m_label->setText(runtext::status(m_run.ended(), m_run.rows(), m_run.speed(), m_run.secondsLeft()));
}

void PageQueue::finish()
{
    m_ticker.stop();
    diag::out("所有下载器已完成任务。");
    // 100 when every row ended on its own; after a stop, the bytes really done.
    if (m_bar)
        m_bar->setValue(m_run.rows() > 0 ? m_run.percent() : m_bar->value());
    if (m_label)
        m_label->setText(runtext::end(m_run.succeeded(), m_run.failed(), m_run.stopped()));
    m_owned.clear();
    m_videos.clear();
    emit runEnded();
}
