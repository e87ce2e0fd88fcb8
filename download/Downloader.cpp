#include "download/Downloader.h"

#include "base/GuiCall.h"
#include "base/diag.h"
#include "download/FileNaming.h"
#include "download/WriteBehind.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <cerrno>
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

QString pathKey(const QString &path) { return QDir::cleanPath(path); }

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
      m_self(this)
{
}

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

void Downloader::reportProgress(int row, int percentage) { push(ProgressEvent, row, percentage); }

void Downloader::reportEnd(int row, RowEnd end, const outcome::Outcome &result)
{
    int index = 0;
    {
        std::lock_guard<std::mutex> locker(m_endLock);
        index = m_ends.size();
        m_ends.append(EndRecord{row, end, outcome::cause(result)});
    }
    push(EndEvent, row, index);
}

void Downloader::push(EventKind kind, int row, int value)
{
    const ProgressRing::Event event{int(kind), row, value};
    while (!m_ring.tryPush(event)) {
        // The GUI thread is behind by a whole ring: wait for it to catch up
        // (it is woken already). A stopped download has no use for its
        // percentages any more.
        if (kind == ProgressEvent && (!is_running.load() || net::shuttingDown()))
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
    return true;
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
            const int width = gui::read([box] { return box ? box->value() : 0; });
            if (width < 1) {
                failed = true;
            } else {
                pool = std::make_unique<QThreadPool>();
                pool->setMaxThreadCount(width);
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
    if (failed)
        diag::out("多线程处理错误");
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
    const bool serial = gui::read([box] { return box && box->isChecked(); });
    return naming::namePart(row, title_name_dy_single, serial);
}

QString Downloader::file_is_subfolders()
{
    diag::out("开始创建子文件夹");
    const QPointer<QCheckBox> box = file_name_is_subfolder_check;
    const QPointer<QLineEdit> line = lineEdit_2;
    const auto [subfolder, saveFolder] = gui::read([box, line] {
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

QString Downloader::claimPath(const QString &folder, const QString &stem)
{
    std::lock_guard<std::mutex> global(g_inFlightLock);
    std::lock_guard<std::mutex> locker(m_lock);
    for (int n = 1;; ++n) {
        const QString path = folder + QLatin1Char('/') + naming::fileName(stem, n);
        const QString key = pathKey(path);
        if (m_taken.contains(key) || g_inFlight.contains(key))
            continue;
        m_taken.insert(key);
        g_inFlight.insert(key);
        return path;
    }
}

void Downloader::releasePath(const QString &path)
{
    std::lock_guard<std::mutex> global(g_inFlightLock);
    g_inFlight.remove(pathKey(path));
}

void Downloader::download(int row, const QString &url, const QString &name, const net::Headers &header_dic)
{
    QString error;
    outcome::Kind kind = outcome::Kind::Other;
    long status = 0;
    QString target;   // the final path, once claimed
    QString partPath; // the temporary file the body is streamed into
    QFile file;
    WriteBehind writeBehind(file);  // the fsync below finds the bytes on their way
    qint64 total = 0;
    qint64 written = 0;
    bool checkLength = false;

    try {
        if (!is_running.load()) {
            error = QStringLiteral("the download was stopped");
            kind = outcome::Kind::Stopped;
        } else {
            net::Options options = net::defaultOptions();
            options.abort = &m_abort;

            const auto onHead = [&](const net::Response &head) -> bool {
                // An error page is no video.
                if (head.status < 200 || head.status > 299) {
                    error = QStringLiteral("HTTP status %1").arg(head.status);
                    status = head.status;
                    kind = (head.status == 403 || head.status == 410) ? outcome::Kind::LinkExpired
                                                                       : outcome::Kind::HttpStatus;
                    return false;
                }
                if (head.hasHeader("content-length")) {
                    bool ok = false;
                    total = head.header("content-length").trimmed().toLongLong(&ok);
                    if (!ok || total < 0) {
                        error = QStringLiteral("content-length is not a number");
                        return false;
                    }
                    // A decoded (compressed) body has its own length.
                    const QByteArray encoding = head.header("content-encoding").trimmed().toLower();
                    checkLength = encoding.isEmpty() || encoding == "identity";
                }
                const QString cleaned = naming::cleanTitle(name);
                const QString part = is_check(row, cleaned);
                diag::out(part);
                const QString folder = file_is_subfolders();
                diag::out(folder);
                diag::out("子文件夹创建测试");
                target = claimPath(folder, part.mid(1));
                partPath = folder + QLatin1Char('/') + naming::partName(QFileInfo(target).fileName());
                file.setFileName(partPath);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    error = file.errorString();
                    kind = outcome::fromErrno(errno);
                    partPath.clear();  // nothing was created
                    return false;
                }
                return true;
            };
            const auto onChunk = [&](const char *data, qint64 size) -> bool {
                if (!is_running.load()) {
                    error = QStringLiteral("the download was stopped");
                    kind = outcome::Kind::Stopped;
                    return false;
                }
                if (size <= 0)
                    return true;
                if (file.write(data, size) != size) {
                    error = QStringLiteral("write failed: ") + file.errorString();
                    kind = outcome::fromErrno(errno);
                    return false;
                }
                written += size;
                writeBehind.wrote(size);
                reportProgress(row, naming::percentage(written, total));
                return true;
            };

            const net::Response answer = net::getStream(url, header_dic, onHead, onChunk, options);
            if (error.isEmpty() && !answer.ok) {
                error = m_abort.load() ? QStringLiteral("the download was stopped") : answer.error;
                kind = m_abort.load() ? outcome::Kind::Stopped : answer.kind;
            }
            if (error.isEmpty() && !file.isOpen())
                error = QStringLiteral("no answer");
            if (error.isEmpty() && checkLength && written != total) {
                error = QStringLiteral("the body ended after %1 of %2 bytes").arg(written).arg(total);
                kind = outcome::Kind::Interrupted;
            }
            if (error.isEmpty() && !file.flush()) {
                kind = outcome::fromErrno(errno);
                error = QStringLiteral("write failed: ") + file.errorString();
            }
            // On the disk before it takes the final name, so that a crash or a
            // power cut cannot leave a short file under that name.
            if (error.isEmpty() && ::fsync(file.handle()) != 0) {
                kind = outcome::fromErrno(errno);
                error = QStringLiteral("write failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            }
            if (error.isEmpty()) {
                file.close();
                if (file.error() != QFileDevice::NoError)
                    error = QStringLiteral("write failed: ") + file.errorString();
            }
            if (error.isEmpty()) {
                // Only a whole body takes the final name, replacing an earlier file.
                if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(target).constData()) != 0)
                    error = QStringLiteral("rename failed: ") + QString::fromLocal8Bit(std::strerror(errno));
                else
                    partPath.clear();
            }
        }
    } catch (const std::exception &e) {
        if (error.isEmpty())
            error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        if (error.isEmpty())
            error = QStringLiteral("unknown failure");
    }

    if (file.isOpen())
        file.close();
    if (!partPath.isEmpty())
        QFile::remove(partPath);
    if (!target.isEmpty())
        releasePath(target);

    if (error.isEmpty()) {
        reportEnd(row, Done, outcome::Outcome{});
    } else {
        const outcome::Outcome failure = outcome::Outcome::fail(kind, error, status);
        reportEnd(row, kind == outcome::Kind::Stopped ? Stopped : Failed, failure);
        diag::out(row);
        diag::out(outcome::diagnostic(failure));
        diag::out("下载错误");
    }
}
