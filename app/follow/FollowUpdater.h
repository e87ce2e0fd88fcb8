#pragma once
// Updates followed authors, collections and account lists one after
// another: lists only what is new of each (an author's listing and a list of
// likes or favourites stop at the first post the history knows; a collection
// is listed whole and its known posts left out),
// downloads it as the batch page would (the same rows, the same media
// settings), and records the result in the history. Used by the window's
// "全部更新" and by --update-followed; it lives on the GUI (main) thread and
// needs no widget.
//
// One update runs at a time across processes (a lock file beside the
// history), and only with a history that can be written: a post that is
// downloaded but not recorded would be downloaded again by the next update.
#include "app/follow/UpdateLock.h"
#include "download/Downloader.h"
#include "download/History.h"
#include "download/MediaOptions.h"
#include "parsing/BatchEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class Worker_dy_batach;

class FollowUpdater : public QObject {
    Q_OBJECT
public:
    FollowUpdater(const QString &appDir, const Downloader::Fixed &settings, QObject *parent = nullptr);
    ~FollowUpdater() override;

    // How a start went: Started, or why nothing was started.
    enum class Start { Started, Running, Busy, HistoryLocked };
    // Starts updating the entries in turn. Nothing is started while this
    // updater runs, while another update holds the lock (Busy) or while the
    // history cannot be written (HistoryLocked).
    Start start(const QList<history::Followed> &entries);
    bool running() const { return m_running; }
    // The words for a start that did not happen (empty for Started).
    static QString startText(Start start);
    static QString busyText() { return QStringLiteral("另一个更新正在进行"); }
    static QString historyLockedText() { return QStringLiteral("下载记录被其他程序占用，稍后再试"); }
    // The download settings of the next update.
    void setSettings(const Downloader::Fixed &settings) { m_settings = settings; }
    // What each post saves besides its video, and the file-name template
    // ("软件设置"), for the next update.
    void setMediaOptions(const MediaOptions &options) { m_media = options; }
    // Ends the current listing or download and updates no further entry.
    void stop();

    struct Totals {
        int entries = 0;    // entries updated
        int newPosts = 0;   // new posts found
        int succeeded = 0;  // files downloaded (or already there)
        int failed = 0;     // files that failed
        int failedEntries = 0;
    };
    Totals totals() const { return m_totals; }

    // The history file of an application directory.
    static QString historyFile(const QString &appDir);

signals:
    void entryStarted(const QString &address);
    // ok false: the entry's listing failed; result is "新作品 N" or the cause.
    void entryEnded(const QString &address, const QString &result, int newCount, bool ok);
    void fileEnded(const QString &title, bool ok, const QString &cause);
    // The entry's listing waits on the platform (text "等待平台（N 秒后重试）"),
    // or goes on again (text empty).
    void entryWaiting(const QString &address, const QString &text);
    // A listing moved to the platform's own page, or that page could not help.
    void listingNotice(const QString &address, const QString &text);
    void finished();
    // Every worker thread it starts (the window waits for them when it closes).
    void threadStarted(QThread *thread);

private:
    void next();
    void listed();
    // Looks from this (the GUI) thread for the end of the listing.
    void watchListing();
    void downloaded();
    void endEntry(const QString &result, int newCount, bool ok);
    void finishRun();
    // A row the downloader ended as done counts only once its record is in
    // the history.
    bool recorded(const SelectionEntry &row);

    QString m_appDir;
    Downloader::Fixed m_settings;
    MediaOptions m_media;
    std::shared_ptr<history::History> m_history;   // opened anew for each update
    std::unique_ptr<UpdateLock> m_lock;            // held while an update runs
    // Set by a listing whose look-up in the history failed.
    std::shared_ptr<std::atomic<bool>> m_historyFailed;
    QList<history::Followed> m_queue;
    history::Followed m_current;
    bool m_running = false;
    bool m_stopped = false;
    Totals m_totals;
    QPointer<Worker_dy_batach> m_listing;
    QPointer<Downloader> m_download;
    // Filled by the listing's thread, read once it has ended.
    std::shared_ptr<std::mutex> m_pagesLock;
    std::shared_ptr<BatchEntries> m_pages;
    std::shared_ptr<post::Posts> m_posts;          // beside m_pages (empty posts where a page had none)
    std::shared_ptr<QString> m_author;
    QString m_partialCause;   // why the listing of the current entry ended early, when it did
    int m_fileOk = 0;
    int m_fileFailed = 0;
};
