/*
 * Runs one update over a queue of followed entries, entirely from the GUI thread. start takes the
 * cross-process lock, checks that the history can be written, opens one shared History and
 * schedules next. next starts a listing worker whose callbacks fill fresh mutex-guarded buffers
 * and ask the history what is known; watchListing polls until that worker has finished, then
 * listed either ends the entry or starts a Downloader over the rows listing::rows builds.
 * downloaded adds the file counts, endEntry records the entry and schedules next, and finishRun
 * releases history and lock once the queue is empty, stop was called or the network shuts down.
 */
#include "app/follow/FollowUpdater.h"

#include "app/follow/ListingRows.h"

#include "base/GuiCall.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "net/HttpClient.h"
#include "parsing/BatchDates.h"
#include "parsing/PlatformProfile.h"
#include "parsing/Worker_dy_batach.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

QString FollowUpdater::historyFile(const QString &appDir)
{
    // For example, appDir "/opt/app" gives "/opt/app/config_setting/history.sqlite".
    return appDir + QStringLiteral("/config_setting/history.sqlite");
}

FollowUpdater::FollowUpdater(const QString &appDir, const Downloader::Fixed &settings, QObject *parent)
    : QObject(parent)
    , m_appDir(appDir)
    , m_settings(settings)
{
}

FollowUpdater::~FollowUpdater()
{
    // Stopping first lets both waits below return instead of blocking on a running listing or
    // download.
    stop();
    // No running thread is destroyed: both workers are waited for here.
    if (m_listing) {
        m_listing->wait();
        // A QPointer is null once its worker is gone, so only a worker still alive is waited for
        // and deleted.
        delete m_listing.data();
    }
    if (m_download) {
        m_download->wait();
        delete m_download.data();
    }
}

QString FollowUpdater::startText(Start start)
{
    switch (start) {
    case Start::Started: return QString();
    case Start::Running: return QStringLiteral("更新中…");
    case Start::Busy: return busyText();
    case Start::HistoryLocked: return historyLockedText();
    }
    return QString();
}

FollowUpdater::Start FollowUpdater::start(const QList<history::Followed> &entries)
{
    // Checked before the lock: a second UpdateLock in this process would fail and report Busy
    // instead of Running.
    if (m_running)
        return Start::Running;
    const QString file = historyFile(m_appDir);
    // Until the probe passes, the lock lives only in this local pointer, so an early return
    // destroys it and unlocks again.
    auto lock = std::make_unique<UpdateLock>(UpdateLock::besideHistory(file));
    if (!lock->tryLock()) {
        diag::out(busyText());
        return Start::Busy;
    }
    // Nothing is downloaded unless it can be recorded: a post downloaded
    // but not recorded would come again with the next update, as a second
    // file. The probe is an object of its own, so that a failure here leaves
    // no history unusable.
    {
        history::History probe(file);
        const bool writable = probe.writable();
        probe.close();
        if (!writable) {
            diag::out(historyLockedText(), file);
            return Start::HistoryLocked;
        }
    }
    m_lock = std::move(lock);
    m_history = std::make_shared<history::History>(file);
    m_running = true;
    m_stopped = false;
    // Totals count one run only; the queue is a copy of the caller's list.
    m_totals = Totals();
    m_queue = entries;
    // Deferred, so start returns Started before the first entryStarted is emitted.
    QTimer::singleShot(0, this, [this] { next(); });
    return Start::Started;
}

void FollowUpdater::stop()
{
    m_stopped = true;
    if (m_listing)
        m_listing->stop();
    if (m_download)
        m_download->stop();
}

void FollowUpdater::next()
{
    if (m_stopped || m_queue.isEmpty() || net::shuttingDown()) {
        finishRun();
        return;
    }
    m_current = m_queue.takeFirst();
    emit entryStarted(m_current.address);
    // New buffers for each entry: a previous worker's callbacks keep their own copies and cannot
    // write into this entry's results.
    m_pagesLock = std::make_shared<std::mutex>();
    m_pages = std::make_shared<BatchEntries>();
    m_posts = std::make_shared<post::Posts>();
    m_author = std::make_shared<QString>();
    m_historyFailed = std::make_shared<std::atomic<bool>>(false);
    // Both date bounds are the editor's default date.
    auto *worker = new Worker_dy_batach(nullptr, nullptr, nullptr, nullptr);
    const QDate none = batchdates::editorDefaultDate();
    worker->setInput({m_current.address, none, none});
    const std::shared_ptr<history::History> history = m_history;
    const auto failed = m_historyFailed;
    worker->setOnlyNew([history, failed](const QString &awemeId, const QString &videoId) {
        const std::optional<bool> known = history->knows(awemeId, videoId);
        // A history that cannot be read cannot say what is new: the entry
        // fails rather than taking every post for new.
        if (!known)
            failed->store(true);
        // On a failed read the post counts as known, so nothing is taken for new while the flag
        // fails the entry.
        return known.value_or(true);
    });
    const auto lock = m_pagesLock;
    const auto pages = m_pages;
    const auto posts = m_posts;
    const auto author = m_author;
    const QString address = m_current.address;
    const QPointer<FollowUpdater> self(this);
    worker->setSinks(
        [lock, pages, posts, author](const BatchEntries &entries, const QString &name, const post::Posts &pagePosts) {
            // Runs on the listing thread; the posts list is padded with empty posts so that index
            // i of pages and posts stays the same post.
            std::lock_guard<std::mutex> locker(*lock);
            for (int i = 0; i < entries.size(); ++i) {
                *pages << entries.at(i);
                *posts << (i < pagePosts.size() ? pagePosts.at(i) : post::Post());
            }
            // The name the first page gave.
            if (author->isEmpty())
                *author = name;
        },
        [self, address](const QString &status) {
            // Emits from here go through gui::postTo with a guarded pointer rather than straight
            // from the worker's thread.
            diag::out(status);
            // A waiting status passes its text on; "正在解析…" passes an empty text, which means the
            // listing goes on again.
            const bool waiting = status.startsWith(QStringLiteral("等待平台"));
            if (waiting || status == QStringLiteral("正在解析…"))
                gui::postTo(self, [address, status, waiting](FollowUpdater *u) {
                    emit u->entryWaiting(address, waiting ? status : QString());
                });
            if (status == Worker_dy_batach::switchedToPageText() || status.startsWith(QStringLiteral("浏览器签名不可用")))
                gui::postTo(self, [address, status](FollowUpdater *u) { emit u->listingNotice(address, status); });
        });
    m_listing = worker;
    worker->start();
    watchListing();
    emit threadStarted(worker);
}

void FollowUpdater::watchListing()
{
    // Looked up from this thread rather than through QThread's own signal: an
    // ending worker posts no event (its hand-offs go through base/GuiCall).
    if (!m_listing)
        return;
    if (!m_listing->isFinished()) {
        // Polled every 50 ms until the worker's run has returned.
        QTimer::singleShot(50, this, [this] { watchListing(); });
        return;
    }
    // The guarded pointer keeps listed from running on an updater destroyed meanwhile.
    gui::afterWaiting([self = QPointer<FollowUpdater>(this)] {
        if (self)
            self->listed();
    });
}

void FollowUpdater::listed()
{
    Worker_dy_batach *worker = m_listing;
    if (!worker)
        return;
    // End and last status are read only after the thread has fully returned.
    worker->wait();
    const Worker_dy_batach::End end = worker->end();
    const QString status = worker->lastStatus();
    worker->deleteLater();
    m_listing = nullptr;
    BatchEntries found;
    post::Posts foundPosts;
    QString author;
    {
        std::lock_guard<std::mutex> locker(*m_pagesLock);
        found = *m_pages;
        foundPosts = *m_posts;
        author = *m_author;
    }
    // A failed history look-up fails the entry whatever the listing's end.
    if (m_historyFailed->load()) {
        ++m_totals.failedEntries;
        endEntry(historyLockedText(), -1, false);
        return;
    }
    // A listing the platform refused part-way still downloads what its
    // first pages listed; the entry's result says that the rest is missing.
    const bool refusedLater = end == Worker_dy_batach::End::Refused && !found.isEmpty();
    // Complete and Range succeed. Refused with 3 posts found still downloads those 3 and keeps the
    // cause; Refused with none found fails the entry with the worker's status.
    if (end != Worker_dy_batach::End::Complete && end != Worker_dy_batach::End::Range && !refusedLater) {
        ++m_totals.failedEntries;
        const bool stopped = end == Worker_dy_batach::End::Stopped || status.isEmpty();
        endEntry(stopped ? QStringLiteral("已停止") : status, -1, false);
        return;
    }
    m_partialCause = refusedLater ? status : QString();
    // The placeholder name for an unknown author never replaces the saved name.
    if (!author.isEmpty() && author != QStringLiteral("作者名称未知"))
        m_current.name = author;
    // Counted when listed, whether or not the files later download.
    m_totals.newPosts += found.size();
    if (found.isEmpty()) {
        endEntry(QStringLiteral("新作品 0"), 0, true);
        return;
    }
    const Profile profile = Profile::current();
    // The rows the batch page would show for these posts.
    const SelectionList selection =
        listing::rows(found, foundPosts, author.isEmpty() ? m_current.name : author, profile);
    m_fileOk = 0;
    m_fileFailed = 0;
    auto *download = new Downloader(selection, nullptr, nullptr, platform::downloadHeaders(profile), nullptr, nullptr);
    download->setFixedSettings(m_settings);
    download->setMediaOptions(m_media);
    download->setHistoryFile(historyFile(m_appDir));
    download->setSkipDownloaded(true);
    download->setSource(QStringLiteral("followed"));
    connect(download, &Downloader::row_ended, this, [this, selection](int row, int rowEnd, const QString &cause) {
        const bool inSelection = row >= 0 && row < selection.size();
        bool ok = rowEnd == Downloader::Done || rowEnd == Downloader::Exists;
        QString why = cause;
        // Only Done is checked against the history; Exists counts as it is. A Done row whose
        // record is missing becomes a failure with the locked-history text.
        if (ok && rowEnd == Downloader::Done && inSelection && !recorded(selection.at(row))) {
            ok = false;
            why = historyLockedText();
        }
        ok ? ++m_fileOk : ++m_fileFailed;
        emit fileEnded(inSelection ? selection.at(row).title : QString(), ok, why);
    });
    connect(download, &Downloader::all_delivered, this, [this] { downloaded(); });
    m_download = download;
    download->start_download();
    emit threadStarted(download);
}

void FollowUpdater::downloaded()
{
    Downloader *download = m_download;
    if (!download)
        return;
    download->wait();
    download->deleteLater();
    m_download = nullptr;
    m_totals.succeeded += m_fileOk;
    m_totals.failed += m_fileFailed;
    // For example, 4 done and 1 failed give "新作品 5", or "新作品 5（cause）" after a refused listing.
    const int n = m_fileOk + m_fileFailed;
    endEntry(m_partialCause.isEmpty() ? QStringLiteral("新作品 %1").arg(n)
                                      : QStringLiteral("新作品 %1（%2）").arg(n).arg(m_partialCause),
             n, true);
}

void FollowUpdater::endEntry(const QString &result, int newCount, bool ok)
{
    ++m_totals.entries;
    // A failed entry stores -1 as its count; the time is in seconds since the epoch.
    m_history->setUpdated(m_current.address, m_current.name, QDateTime::currentSecsSinceEpoch(),
                          ok ? newCount : -1, result);
    emit entryEnded(m_current.address, result, newCount, ok);
    // Deferred so the entryEnded handlers run first and the call stack does not grow with the
    // queue.
    QTimer::singleShot(0, this, [this] { next(); });
}

bool FollowUpdater::recorded(const SelectionEntry &row)
{
    const std::optional<bool> known = m_history->knows(row.post.awemeId, history::videoKey(row.url));
    // Both a failed look-up and an unknown post count as not recorded.
    if (!known || !*known) {
        diag::out(historyLockedText(), row.title);
        return false;
    }
    return true;
}

void FollowUpdater::finishRun()
{
    if (m_history)
        m_history->close();
    m_history.reset();
    m_lock.reset();   // the next update may start, here or in another program
    m_running = false;
    // Emitted after the lock is released, so a handler can start another run at once.
    emit finished();
}
