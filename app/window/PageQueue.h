#pragma once
// One page's download queue: the rows queued or downloading from that page,
// whatever "下载" press started them, and what the page shows of them: the
// overall bar (bytes over the whole run), the status line while it runs
// ("下载中 3/54 · 12.5 MB/s · 剩余约 1 分 20 秒", at most twice a second) and
// its end, and each downloading row's tooltip (size done/total, speed).
#include "download/RunProgress.h"
#include "download/SelectionEntry.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class Downloader;
class QLabel;
class QProgressBar;
class QTableWidget;

class PageQueue : public QObject {
    Q_OBJECT
public:
    PageQueue(QTableWidget *table, int statusColumn, QLabel *label, QProgressBar *bar, QObject *parent = nullptr);

    // The row is queued or downloading.
    bool isActive(int row) const { return m_run.isActive(row); }
    // A queued or downloading row of this page fetches this video.
    bool hasVideo(const QString &video) const;
    // A download of this page has not yet said its last word.
    bool running() const { return !m_workers.isEmpty(); }

    // A worker about to start with these rows (none of them active) joins
    // the run; a new run begins when the page was idle.
    void add(Downloader *worker, const SelectionList &rows);
    // A notice the status line keeps for a moment before the run's figures
    // come back.
    void notice(const QString &text);
    // The table is being emptied: the run is forgotten and its workers'
    // words no longer reach the page.
    void abandon();

    const RunProgress &run() const { return m_run; }

    // How often the figures are refreshed.
    static constexpr int kTickMs = 500;

signals:
    // Every row of the run has ended and every worker has said its last word.
    void runEnded();

private:
    void tick();
    void rowEnded(Downloader *worker, int row, int end);
    void workerDelivered(Downloader *worker);
    void show();
    void finish();

    QPointer<QTableWidget> m_table;
    int m_column;
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_bar;
    RunProgress m_run;
    QList<QPointer<Downloader>> m_workers;    // not yet all delivered
    struct Owned {
        QPointer<Downloader> worker;
        QString video;
        qint64 lastMs = -1;     // the row's previous reading
        qint64 lastBytes = 0;
        double speed = 0;
        QString tip;            // the tooltip last set
    };
    QHash<int, Owned> m_owned;               // active rows
    QHash<QString, int> m_videos;            // active rows per video
    void own(int row, const Owned &owned);
    QHash<int, Owned>::iterator disown(QHash<int, Owned>::iterator it);
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_noticeUntilMs = -1;
};
