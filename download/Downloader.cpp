#include "download/Downloader.h"

#include "base/GuiCall.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "download/DownloadRequest.h"
#include "download/FileNaming.h"
#include "download/FilePlacement.h"
#include "download/History.h"
#include "download/PartFile.h"
#include "download/PartTransfer.h"
#include "download/RetryPolicy.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// Final paths that some running download is writing, across all downloads of
// the process, so that two downloads of one row never share a temporary file.
std::mutex g_inFlightLock;
QSet<QString> g_inFlight;

// A failure always says why: its cause in the user's words or, for a kind
// that has none (a dropped connection), the technical text.
QString failureCause(const outcome::Outcome &result)
{
    const QString cause = outcome::cause(result);
    return cause.isEmpty() ? result.detail : cause;
}

std::atomic<double> g_defaultRetryScale{1.0};

} // namespace

Downloader::Downloader(std::optional<SelectionList> urls_and_names_, QSpinBox *spBox_th_, QLineEdit *lineEdit_2_,
                       net::Headers dic_header_, QCheckBox *Serial_check_, QCheckBox *file_name_is_subfolder,
                       QObject *parent)
    : QThread(parent),
      urls_and_names(std::move(urls_and_names_)),
      spBox_th(spBox_th_),
      lineEdit_2(lineEdit_2_),
      dic_header(std::move(dic_header_)),
      Serial_check(Serial_check_),
      file_name_is_subfolder_check(file_name_is_subfolder),
      m_self(this),
      m_retryScale(g_defaultRetryScale.load())
{
    if (urls_and_names) {
        m_rowBytes = std::make_unique<RowBytes[]>(std::size_t(urls_and_names->size()));
        for (int i = 0; i < urls_and_names->size(); ++i)
            m_rowBytesAt.insert(urls_and_names->at(i).row, i);
    }
}

bool Downloader::rowBytes(int row, qint64 *done, qint64 *total) const
{
    const auto it = m_rowBytesAt.constFind(row);
    if (it == m_rowBytesAt.constEnd())
        return false;
    const RowBytes &b = m_rowBytes[std::size_t(*it)];
    *total = b.total.load(std::memory_order_relaxed);
    *done = b.done.load(std::memory_order_relaxed);
    return true;
}

void Downloader::setRowBytes(int row, qint64 done, qint64 total)
{
    const auto it = m_rowBytesAt.constFind(row);
    if (it == m_rowBytesAt.constEnd())
        return;
    RowBytes &b = m_rowBytes[std::size_t(*it)];
    b.total.store(total, std::memory_order_relaxed);
    b.done.store(done, std::memory_order_relaxed);
}

void Downloader::setDefaultRetryTimeScale(double scale) { g_defaultRetryScale.store(scale); }

Downloader::~Downloader()
{
    // Never destroy a running thread: end its downloads and wait, still
    // serving the reads its tasks make on the GUI thread.
    if (isRunning()) {
        stop();
        if (gui::onGuiThread())
            gui::waitServing(this);
        else
            wait();
    }
    m_gate.pass();
}

void Downloader::start_download() { start(); }

namespace {

// The GUI thread takes the download's events out at most once per frame.
constexpr int kFrameMs = 16;
// A turn of the GUI thread sends events for at most this long before it lets
// the window paint and take input; the rest follows on the next turn.
constexpr qint64 kDrainBudgetNs = 6 * 1000 * 1000;
// A row's "downloading" status changes at most this often.
constexpr qint64 kRowStatusMs = 100;

} // namespace

void Downloader::report(void (Downloader::*signal)(int), int value)
{
    if (signal == &Downloader::progress_updated)
        push(ProgressEvent, -1, value);
    else if (signal == &Downloader::download_finished)
        push(FinishedEvent, value, 0);
    else if (signal == &Downloader::error_downlaod)
        push(ErrorEvent, value, 0);
}

namespace {

// The percentages a download thread gathered during one delivery from its
// connection; they reach the ring together, with one compare-and-swap.
struct PendingProgress {
    static constexpr int kSize = 64;  // a delivery is at most 64 chunks
    const Downloader *owner = nullptr;
    int n = 0;
    ProgressRing::Event events[kSize];
};
thread_local PendingProgress t_pending;

} // namespace

void Downloader::reportProgress(int row, int percentage)
{
    PendingProgress &p = t_pending;
    if (p.owner != this) {
        p.owner = this;
        p.n = 0;
    }
    p.events[p.n++] = ProgressRing::Event{int(ProgressEvent), row, percentage};
    if (p.n == PendingProgress::kSize)
        flushProgress();
}

void Downloader::flushProgress()
{
    PendingProgress &p = t_pending;
    if (p.owner != this || p.n == 0)
        return;
    pushBatch(p.events, p.n);
    p.n = 0;
}

void Downloader::reportEnd(int row, RowEnd end, const outcome::Outcome &result, const QString &found)
{
    int index = 0;
    {
        std::lock_guard<std::mutex> locker(m_endLock);
        index = m_ends.size();
        m_ends.append(EndRecord{row, end,
                                end == Failed   ? failureCause(result)
                                : end == Exists ? found
                                                : outcome::cause(result)});
    }
    push(EndEvent, row, index);
}

void Downloader::push(EventKind kind, int row, int value)
{
    const ProgressRing::Event event{int(kind), row, value};
    pushBatch(&event, 1);
}

void Downloader::pushBatch(const ProgressRing::Event *events, int n)
{
    const bool progressOnly = events[0].kind == ProgressEvent && events[n - 1].kind == ProgressEvent;
    while (!(n == 1 ? m_ring.tryPush(events[0]) : m_ring.tryPushBatch(events, std::size_t(n)))) {
        // The GUI thread is behind by a whole ring: wait for it to catch up
        // (it is woken already). A stopped download has no use for its
        // percentages any more.
        if (progressOnly && (!is_running.load() || net::shuttingDown()))
            return;
        armDrain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!m_drainArmed.load(std::memory_order_relaxed))
        armDrain();
}

void Downloader::armDrain()
{
    if (!m_drainArmed.exchange(true))
        gui::postTo(m_self, [](Downloader *self) { self->drain(false); });
}

void Downloader::drain(bool everything)
{
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 nowMs = m_clock.elapsed();
    QElapsedTimer budget;
    budget.start();
    bool any = false;
    ProgressRing::Event event;
    int n = 0;
    while (m_ring.tryPop(event)) {
        any = true;
        deliver(event, nowMs);
        if (!everything && (++n & 1023) == 0 && budget.nsecsElapsed() > kDrainBudgetNs)
            break;
    }
    // The rows' "downloading" statuses, at most once per kRowStatusMs each.
    for (auto it = m_rowShown.begin(); it != m_rowShown.end(); ++it) {
        RowShown &shown = it.value();
        if (shown.pending >= 0 && nowMs - shown.shownAtMs >= kRowStatusMs) {
            shown.shownAtMs = nowMs;
            const int percentage = shown.pending;
            shown.pending = -1;
            emit row_progress(it.key(), percentage);
        }
    }
    if (everything)
        return;
    if (any || m_ring.hasNext()) {
        // More may follow: look again in a frame, still armed, so that the
        // download threads do not wake the GUI thread once per chunk.
        QTimer::singleShot(m_ring.hasNext() ? 0 : kFrameMs, this, [this] { drain(false); });
        return;
    }
    m_drainArmed.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // An event published just before the flag went down finds it still up.
    if (m_ring.hasNext() && !m_drainArmed.exchange(true))
        QTimer::singleShot(0, this, [this] { drain(false); });
}

void Downloader::deliver(const ProgressRing::Event &event, qint64 nowMs)
{
    switch (EventKind(event.kind)) {
    case ProgressEvent:
        emit progress_updated(event.value);
        if (event.row >= 0) {
            RowShown &shown = m_rowShown[event.row];
            shown.pending = event.value;
            if (nowMs - shown.shownAtMs >= kRowStatusMs) {
                shown.shownAtMs = nowMs;
                shown.pending = -1;
                emit row_progress(event.row, event.value);
            }
        }
        break;
    case FinishedEvent:
        emit download_finished(event.row);
        break;
    case RetryEvent: {
        QString cause;
        {
            std::lock_guard<std::mutex> locker(m_endLock);
            auto it = m_retryCauses.find(event.row);
            if (it != m_retryCauses.end()) {
                cause = it->takeFirst();
                if (it->isEmpty())
                    m_retryCauses.erase(it);
            }
        }
        emit row_retrying(event.row, event.value, cause);
        break;
    }
    case ErrorEvent:
        emit error_downlaod(event.row);
        break;
    case EndEvent: {
        EndRecord record;
        {
            std::lock_guard<std::mutex> locker(m_endLock);
            record = m_ends.at(event.value);
            m_ends[event.value].cause.clear();
        }
        m_rowShown.remove(record.row);
        if (record.end == Done)
            emit download_finished(record.row);
        else if (record.end != Exists)
            emit error_downlaod(record.row);
        if (record.end == Done || record.end == Exists)
            ++m_succeeded;
        else
            ++m_failed;
        emit row_ended(record.row, int(record.end), record.cause);
        break;
    }
    case AllEndedEvent:
        m_delivered = true;
        emit all_delivered();
        break;
    }
}

void Downloader::stop()
{
    is_running.store(false);
    m_abort.store(true);
    {
        std::lock_guard<std::mutex> locker(m_lock);  // a waiter is either waiting or sees the flag
    }
    m_wake.notify_all();
}

void Downloader::setHistoryFile(const QString &file)
{
    if (file.isEmpty())
        m_history.reset();
    else
        m_history = std::make_unique<history::History>(file);
}

bool Downloader::allSubmitted() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_submitted;
}

bool Downloader::allDone() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    if (!m_submitted)
        return false;
    for (const QFuture<void> &f : downloaders)
        if (!f.isFinished())
            return false;
    // A task counts its fetched file before it ends: a file still being
    // forced to the disk and named is seen here.
    return m_finishing.load() == 0;
}

QList<QFuture<void>> Downloader::taskHandles() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return downloaders;
}

void Downloader::run()
{
    const auto running = m_gate.enter();
    std::unique_ptr<QThreadPool> pool;
    bool failed = false;
    try {
        if (!urls_and_names) {
            failed = true;  // the selection step failed
        } else {
            const QPointer<QSpinBox> box = spBox_th;
            const int width = m_fixed ? m_fixed->threads : gui::read([box] { return box ? box->value() : 0; });
            if (width < 1) {
                failed = true;
            } else {
                pool = std::make_unique<QThreadPool>();
                pool->setMaxThreadCount(width);
                m_finishers = std::make_unique<FinishingPool>(width);
                for (const SelectionEntry &entry : *urls_and_names) {
                    QFuture<void> handle = QtConcurrent::run(pool.get(), [this, entry] {
                        download(entry.row, entry.url, entry.title, dic_header);
                    });
                    std::lock_guard<std::mutex> locker(m_lock);
                    downloaders.append(handle);
                }
                {
                    std::lock_guard<std::mutex> locker(m_lock);
                    m_submitted = true;
                }
                pool->waitForDone();
            }
        }
    } catch (...) {
        failed = true;
    }
    if (pool)
        pool->waitForDone();  // tasks already submitted run to their end
    if (m_finishers)
        m_finishers->waitForDone();  // and so do the files they handed over
    if (failed)
        diag::out("多线程处理错误");
    // The history's connection closes here, on this thread, not when the
    // window frees this worker.
    if (m_history)
        m_history->close();
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_submitted = true;
    }
    // The end comes last: after every row's own signals, through the same
    // queue, and sent before anything handed over after this thread ended
    // (a window that frees this worker then has heard everything).
    push(AllEndedEvent, -1, 0);
    gui::postTo(m_self, [](Downloader *self) { self->drain(true); });
}

QString Downloader::is_check(int row, const QString &title_name_dy_single)
{
    const QPointer<QCheckBox> box = Serial_check;
    const bool serial = m_fixed ? m_fixed->serial : gui::read([box] { return box && box->isChecked(); });
    return naming::namePart(row, title_name_dy_single, serial);
}

QString Downloader::file_is_subfolders()
{
    diag::out("开始创建子文件夹");
    const QPointer<QCheckBox> box = file_name_is_subfolder_check;
    const QPointer<QLineEdit> line = lineEdit_2;
    const auto [subfolder, saveFolder] =
        m_fixed ? std::make_pair(m_fixed->subfolder, m_fixed->folder) : gui::read([box, line] {
            return std::make_pair(box && box->isChecked(), line ? line->text() : QString());
        });
    if (!subfolder)
        return saveFolder;
    const QString author = urls_and_names && !urls_and_names->isEmpty() ? urls_and_names->first().author : QString();
    diag::out(author);
    // The author comes from the platform: it becomes one folder name directly
    // below the save folder, or no folder at all.
    const std::optional<QString> folderName = naming::authorFolderName(author);
    if (!folderName) {
        diag::out(QStringLiteral("创建文件夹 '") + saveFolder + QLatin1Char('/') + author
                  + QStringLiteral("' 时发生错误: ") + QStringLiteral("the author name is no folder name"));
        return saveFolder;
    }
    const QString path = saveFolder + QLatin1Char('/') + *folderName;
    if (QFileInfo(path).isDir()) {
        diag::out(QStringLiteral("文件夹 '") + path + QStringLiteral("' 已经存在"));
        return path;
    }
    diag::out(saveFolder);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
    if (!ec && !QFileInfo(path).isDir())
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        diag::out(QStringLiteral("创建文件夹 '") + path + QStringLiteral("' 时发生错误: ")
                  + QString::fromStdString(ec.message()));
        return saveFolder;
    }
    diag::out(QStringLiteral("文件夹 '") + path + QStringLiteral("' 创建成功"));
    return path;
}

QString Downloader::claimKey(const QString &path)
{
    // One key per file, however its folder was written (relative, through a
    // link): the form the history keeps.
    const QString key = history::canonicalPath(path);
    const QString folder = QFileInfo(key).path();
    bool folded = false;
    bool known = false;
    {
        std::lock_guard<std::mutex> locker(m_caseLock);
        const auto it = m_foldedFolders.constFind(folder);
        if (it != m_foldedFolders.constEnd()) {
            known = true;
            folded = *it;
        }
    }
    if (!known) {
        folded = placement::ignoresCase(folder);  // the disk, with no lock held
        std::lock_guard<std::mutex> locker(m_caseLock);
        m_foldedFolders.insert(folder, folded);
    }
    return folded ? key.toCaseFolded() : key;
}

namespace {

QString partOf(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + naming::partName(info.fileName());
}

} // namespace

bool Downloader::pathUsable(const QString &path, const QString &video)
{
    // Never replace a file that is not known to be this video.
    const placement::OnDisk there = placement::look(path);
    if (there.exists) {
        if (!m_history || !placement::mayReplace(m_history->latestAt(path), video, there.size))
            return false;
    }
    // Nor a .part another copy of the program is writing.
    const QString part = partOf(path);
    const int lock = placement::lockPart(part);
    if (lock == placement::kHeldElsewhere)
        return false;
    // Nor the partial download of another video.
    const std::optional<resume::Meta> meta = resume::readMeta(resume::metaPath(part));
    if (meta && meta->video != video) {
        placement::unlockPart(lock, part, resume::metaPath(part));
        return false;
    }
    if (lock >= 0) {
        const QString key = claimKey(path);
        std::lock_guard<std::mutex> locker(m_lock);
        m_partLocks.insert(key, lock);
    }
    return true;
}

QString Downloader::claimPath(const QString &folder, const QString &stem, const QString &video, int first,
                              int *number, const QString &ext)
{
    for (int n = first;; ++n) {
        const QString path = folder + QLatin1Char('/') + naming::fileName(stem, n, ext);
        const QString key = claimKey(path);
        {
            // Reserved while the disk is looked at, with no lock held then.
            std::lock_guard<std::mutex> global(g_inFlightLock);
            std::lock_guard<std::mutex> locker(m_lock);
            if (m_taken.contains(key) || g_inFlight.contains(key))
                continue;
            m_taken.insert(key);
            g_inFlight.insert(key);
        }
        if (pathUsable(path, video)) {
            if (number)
                *number = n;
            return path;
        }
        std::lock_guard<std::mutex> global(g_inFlightLock);
        std::lock_guard<std::mutex> locker(m_lock);
        m_taken.remove(key);
        g_inFlight.remove(key);
    }
}

void Downloader::releasePath(const QString &path)
{
    const QString key = claimKey(path);
    int lock = -1;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        const auto it = m_partLocks.find(key);
        if (it != m_partLocks.end()) {
            lock = *it;
            m_partLocks.erase(it);
        }
    }
    if (lock >= 0) {
        const QString part = partOf(path);
        placement::unlockPart(lock, part, resume::metaPath(part));
    }
    std::lock_guard<std::mutex> global(g_inFlightLock);
    g_inFlight.remove(key);
}

Downloader::VideoTurn Downloader::takeVideo(const QString &video)
{
    std::unique_lock<std::mutex> locker(m_lock);
    for (;;) {
        if (!is_running.load())
            return VideoTurn::Leave;
        const auto it = m_videos.constFind(video);
        if (it == m_videos.constEnd() || *it == NotFetched) {
            m_videos.insert(video, Fetching);
            return VideoTurn::Go;
        }
        if (*it == Fetched)
            return VideoTurn::AlreadyHere;
        m_wake.wait(locker);  // another row of this download is fetching it
    }
}

void Downloader::releaseVideo(const QString &video, bool fetched)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_videos.insert(video, fetched ? Fetched : NotFetched);
    }
    m_wake.notify_all();
}

bool Downloader::takeTurn(int row, const QString &video)
{
    const VideoTurn turn = takeVideo(video);
    if (turn == VideoTurn::AlreadyHere) {
        diag::out(QStringLiteral("已存在"), row, video);
        reportEnd(row, Exists, outcome::Outcome{}, QStringLiteral("同一视频由本次下载的另一行保存"));
    }
    return turn == VideoTurn::Go;
}

bool Downloader::pause(qint64 ms)
{
    const auto length = std::chrono::milliseconds(qint64(double(ms) * m_retryScale));
    std::unique_lock<std::mutex> locker(m_lock);
    return !m_wake.wait_for(locker, length, [this] { return !is_running.load() || net::shuttingDown(); });
}

resume::TryResult Downloader::fetchWithRetries(int row, const resume::TryRequest &request)
{
    resume::TryResult tried;
    for (int attempt = 1;; ++attempt) {
        tried = resume::fetchOnce(request);
        const outcome::Outcome &r = tried.result;
        if (r.ok() || r.kind == outcome::Kind::Stopped || !outcome::isTransient(r) || attempt > retry::kMaxRetries)
            return tried;
        if (tried.discardPart)
            resume::discard(request.partPath);
        const qint64 ms = retry::pauseMs(attempt, tried.retryAfter, QDateTime::currentDateTimeUtc());
        diag::out(QStringLiteral("重试"), row, attempt, ms, outcome::diagnostic(r));
        reportRetry(row, attempt, failureCause(r));
        if (!pause(ms)) {
            tried.result = outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("the download was stopped"));
            return tried;
        }
    }
}

resume::TryRequest Downloader::requestFor(int row, const QString &url, const net::Headers &headers,
                                          const QString &partPath, const QString &video,
                                          std::function<void(int)> progress,
                                          std::function<void(qint64, qint64)> bytes)
{
    resume::TryRequest request;
    request.url = url;
    request.headers = fetch::headersFor(headers, Profile::current().webHost, url);
    request.partPath = partPath;
    request.video = video;
    request.options = net::defaultOptions();
    request.options.abort = &m_abort;
    request.running = [this] { return is_running.load(); };
    request.progress = std::move(progress);
    request.bytes = std::move(bytes);
    request.delivered = [this] { flushProgress(); };
    request.rangeAsked = [row, partPath](qint64 offset) { diag::out(QStringLiteral("继续下载"), row, partPath, offset); };
    return request;
}

void Downloader::reportRetry(int row, int attempt, const QString &cause)
{
    {
        std::lock_guard<std::mutex> locker(m_endLock);
        m_retryCauses[row].append(cause);
    }
    // In line with the row's percentages, so a late percentage cannot cover it.
    push(RetryEvent, row, attempt);
}

post::Post Downloader::postOf(int row) const
{
    if (urls_and_names)
        for (const SelectionEntry &e : *urls_and_names)
            if (e.row == row)
                return e.post;
    return post::Post();
}

QString Downloader::authorOf(int row) const
{
    if (urls_and_names)
        for (const SelectionEntry &e : *urls_and_names)
            if (e.row == row)
                return e.author;
    return QString();
}

void Downloader::download(int row, const QString &url, const QString &name, const net::Headers &header_dic)
{
    // A row whose turn comes after a stop stays as it was.
    if (!is_running.load())
        return;
    {
        const post::Post post = postOf(row);
        if (takesPostPath(post)) {
            downloadPost(row, url, name, header_dic, post);
            return;
        }
    }

    const QString video = history::videoKey(url);
    const bool skip = m_skipDownloaded;
    bool ownsVideo = false;
    QString target;   // the final path, once claimed
    QString partPath; // the temporary file the body is streamed into
    resume::TryResult tried;
    QString error;

    try {
        // 1. Already on disk: another row of this download fetches the same
        //    video (rows of one play address's video never write two
        //    files), or, when skipping, the history knows the file and it is
        //    whole. An address without a video id names no video: its rows
        //    are taken apart unless skipping.
        if (skip || video != url) {
            if (!takeTurn(row, video))
                return;
            ownsVideo = true;
            if (skip && m_history) {
                // The post first: its title, and so its file name, may have changed since.
                if (const std::optional<history::Record> known = m_history->existingFile(postOf(row).awemeId, video)) {
                    diag::out(QStringLiteral("已存在"), row, known->path);
                    releaseVideo(video, true);
                    reportEnd(row, Exists, outcome::Outcome{}, known->path);
                    return;
                }
            }
        }

        // 2. Name and folder, before the request: a partial download of this
        //    video under this name is continued.
        const QString part = QLatin1Char('/') + stemFor(row, name);
        diag::out(part);
        const QString folder = file_is_subfolders();
        diag::out(folder);
        diag::out("子文件夹创建测试");
        int number = 1;
        target = claimPath(folder, part.mid(1), video, 1, &number);
        partPath = folder + QLatin1Char('/') + naming::partName(QFileInfo(target).fileName());

        // 3. Tries: a passing failure is tried again after a pause, each try
        //    continuing from what is on disk.
        const resume::TryRequest request = requestFor(
            row, url, header_dic, partPath, video, [this, row](int percentage) { reportProgress(row, percentage); },
            [this, row](qint64 written, qint64 total) { setRowBytes(row, written, total); });
        tried = fetchWithRetries(row, request);

        // 4. A whole body is forced to the disk, then takes the final name.
        if (tried.result.ok()) {
            const FetchedFile done{row, name, video, folder, part.mid(1), number, target, partPath, ownsVideo, tried.part};
            tried.part.reset();
            target.clear();
            partPath.clear();
            ownsVideo = false;
            handOver(done);
            return;
        }
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("unknown failure");
    }
    if (!error.isEmpty() && tried.result.ok())
        tried.result = outcome::Outcome::fail(outcome::Kind::Other, error);

    // What a later try can continue stays on disk; what it cannot goes.
    if (!partPath.isEmpty() && !tried.result.ok() && tried.discardPart)
        resume::discard(partPath);
    if (!target.isEmpty())
        releasePath(target);
    if (ownsVideo)
        releaseVideo(video, false);
    // A whole body went to the last steps above; what reaches here failed.
    reportFailure(row, tried.result);
}

void Downloader::reportFailure(int row, const outcome::Outcome &failure)
{
    reportEnd(row, failure.kind == outcome::Kind::Stopped ? Stopped : Failed, failure);
    diag::out(row);
    diag::out(outcome::diagnostic(failure));
    diag::out("下载错误");
}

void Downloader::handOver(const FetchedFile &fetched)
{
    m_finishing.fetch_add(1);  // before this task ends: allDone() sees the file
    if (m_finishers && m_finishers->tryStart([this, fetched] {
            finishFetched(fetched);
            m_finishing.fetch_sub(1);
        }))
        return;
    finishFetched(fetched);
    m_finishing.fetch_sub(1);
}

outcome::Outcome Downloader::placeFetched(FetchedFile &f, bool *discardPart)
{
    outcome::Outcome result;
    *discardPart = false;
    QString &target = f.target;
    try {
        // On the disk before it takes the final name, so that a crash, a
        // power cut or a lost write-back cannot leave a damaged file under
        // that name. The descriptor that wrote the bytes is the one forced,
        // and an error of the background forcing counts as well.
        const int err = f.part ? f.part->force() : EBADF;
        const qint64 size = f.part ? qint64(QFileInfo(f.partPath).size()) : 0;
        if (err != 0) {
            result = outcome::Outcome::fail(outcome::fromWriteErrno(err),
                                            QStringLiteral("forcing to the disk failed: ")
                                                + QString::fromLocal8Bit(std::strerror(err)));
            *discardPart = true;
        } else {
            // The name is taken without replacing anything but this video's
            // own recorded file; a name taken meanwhile moves the file on to
            // the next free name.
            int number = f.number;
            for (;;) {
                const placement::OnDisk there = placement::look(target);
                int moved = 0;
                if (!there.exists)
                    moved = placement::moveNoReplace(f.partPath, target);
                else if (m_history && placement::mayReplace(m_history->latestAt(target), f.video, there.size))
                    moved = placement::moveReplacing(f.partPath, target, there);
                else
                    moved = EEXIST;
                if (moved != EEXIST) {
                    if (moved != 0)
                        result = outcome::Outcome::fail(outcome::fromErrno(moved),
                                                        QStringLiteral("rename failed: ")
                                                            + QString::fromLocal8Bit(std::strerror(moved)));
                    break;
                }
                diag::out(QStringLiteral("the name was taken meanwhile:"), f.row, target);
                const QString next = claimPath(f.folder, f.stem, f.video, number + 1, &number, f.ext);
                releasePath(target);
                target = next;
            }
            if (result.ok()) {
                QFile::remove(resume::metaPath(f.partPath));
                if (m_history) {
                    history::Record record;
                    record.videoId = f.video;
                    record.awemeId = postOf(f.row).awemeId;
                    record.title = f.name;
                    record.author = authorOf(f.row);
                    record.path = target;
                    record.size = size;
                    record.finishedAt = QDateTime::currentSecsSinceEpoch();
                    record.publishedAt = postOf(f.row).createTime;
                    record.source = m_source;
                    m_history->add(record);
                }
            }
        }
    } catch (const std::exception &e) {
        if (result.ok())
            result = outcome::Outcome::fail(outcome::Kind::Other, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        if (result.ok())
            result = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("unknown failure"));
    }
    return result;
}

void Downloader::finishFetched(const FetchedFile &fetched)
{
    FetchedFile f = fetched;
    bool discardPart = false;
    const outcome::Outcome result = placeFetched(f, &discardPart);
    f.part.reset();
    if (discardPart)
        resume::discard(f.partPath);
    releasePath(f.target);
    if (f.ownsVideo)
        releaseVideo(f.video, result.ok());
    if (result.ok())
        reportEnd(f.row, Done, outcome::Outcome{});
    else
        reportFailure(f.row, result);
}
