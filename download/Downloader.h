#pragma once
// The download worker: on its own thread it runs a pool of download threads,
// one task per selected row, each streaming one video into its .mp4 file.
// It reports only through its three signals; the window polls its task
// handles to learn when the whole download has ended.
#include "base/Outcome.h"
#include "base/RunGate.h"
#include "download/FinishingPool.h"
#include "download/PartTransfer.h"
#include "download/MediaOptions.h"
#include "download/ProgressRing.h"
#include "download/SelectionEntry.h"
#include "net/HttpClient.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <optional>

class QCheckBox;
class QLineEdit;
namespace history { class History; }
class QSpinBox;
class QThreadPool;

class Downloader : public QThread {
    Q_OBJECT
public:
    // The widgets are held, not their values: every read goes through the GUI
    // thread and sees the value of that moment.
    Downloader(std::optional<SelectionList> urls_and_names, QSpinBox *spBox_th, QLineEdit *lineEdit_2,
               net::Headers dic_header, QCheckBox *Serial_check, QCheckBox *file_name_is_subfolder,
               QObject *parent = nullptr);
    ~Downloader() override;

    // Starts the worker's thread; returns at once.
    void start_download();

    // Downloads one entry (runs on a pool thread). Reports exactly one of
    // download_finished / error_downlaod for the row; nothing leaves it.
    void download(int row, const QString &url, const QString &name, const net::Headers &header_dic);

    // The file-name part, beginning with "/": [row "_"] + title.
    QString is_check(int row, const QString &title_name_dy_single);
    // The folder that receives the files.
    QString file_is_subfolders();

    // True once every entry has been submitted, every submitted task has
    // ended and every fetched file has been finished (forced to the disk and
    // named). Any thread may ask; it never waits for the disk.
    bool allDone() const;
    // True once run has submitted every entry (or given up).
    bool allSubmitted() const;
    // A copy of the task handles submitted so far.
    QList<QFuture<void>> taskHandles() const;

    // Set before start_download. The history file (none: no history), whether
    // rows already on disk are skipped, and the page the rows come from
    // ("single" or "batch").
    void setHistoryFile(const QString &file);
    void setSkipDownloaded(bool on) { m_skipDownloaded = on; }
    void setSource(const QString &source) { m_source = source; }
    // What each post saves besides its 1080p video, and the file-name template.
    void setMediaOptions(const MediaOptions &options) { m_media = options; }
    // Values instead of the settings widgets (a download without a window).
    struct Fixed {
        int threads = 5;
        QString folder;
        bool serial = false;
        bool subfolder = false;
    };
    void setFixedSettings(const Fixed &fixed) { m_fixed = fixed; }
    QString source() const { return m_source; }
    // Tests: the retry pauses are waited for this fraction of their length
    // (for this worker, or for every worker made afterwards).
    void setRetryTimeScale(double scale) { m_retryScale = scale; }
    static void setDefaultRetryTimeScale(double scale);
    // GUI thread: true once the thread has ended and every row's signals,
    // its end included, have been sent (all_delivered has been sent).
    bool allDelivered() const { return m_delivered; }
    // GUI thread: rows ended so far as a success (Done, Exists) and as a
    // failure (Failed, Stopped).
    int succeeded() const { return m_succeeded; }
    int failed() const { return m_failed; }
    // Any thread: a row's bytes in its file so far and the file's whole size
    // (negative until the answer announces it); false for a row that is not
    // in this download.
    bool rowBytes(int row, qint64 *done, qint64 *total) const;

    const std::optional<SelectionList> urls_and_names;
    std::atomic<bool> is_running{true};
    QPointer<QSpinBox> spBox_th;
    QPointer<QLineEdit> lineEdit_2;
    const net::Headers dic_header;
    QPointer<QCheckBox> Serial_check;
    QPointer<QCheckBox> file_name_is_subfolder_check;

    // How a row ended; sent through row_ended after the row's own
    // download_finished / error_downlaod (an Exists row sends no other signal).
    enum RowEnd { Done = 0, Failed = 1, Stopped = 2, Exists = 3 };

public slots:
    // Ends every download before its next chunk (and every retry pause); a
    // stopped download keeps its .part for a later try and is reported through
    // error_downlaod and row_ended (Stopped); a row not yet started sends nothing.
    void stop();

signals:
    void progress_updated(int percentage);
    void download_finished(int row);
    void error_downlaod(int row);
    // The last word on a row: how it ended and, for a failure, the cause in
    // the user's words (empty when there are none); for an Exists row, the
    // file found (or why none is named).
    void row_ended(int row, int end, const QString &cause);
    // A row failed for a passing reason and is tried again (attempt 1 to 3).
    // cause: why the last try failed, in the user's words.
    void row_retrying(int row, int attempt, const QString &cause);
    // A row's latest percentage while it downloads, at most ten times a
    // second per row (the window's "下载中 N%").
    void row_progress(int row, int percentage);
    // Sent once, from the GUI thread, after the last signal of the last row:
    // the download has ended and everything it had to say has been said.
    void all_delivered();

protected:
    void run() override;

private:
    // Sends one of the three signals from the GUI thread.
    void report(void (Downloader::*signal)(int), int value);
    // A row's percentage after a non-empty chunk (called on the pool thread).
    void reportProgress(int row, int percentage);
    // A row's end: its Part signal, then row_ended.
    // found: for an Exists row, the file that is there already (its cause).
    void reportEnd(int row, RowEnd end, const outcome::Outcome &result, const QString &found = QString());
    // A failed (or stopped) row's end, with its stdout lines.
    void reportFailure(int row, const outcome::Outcome &failure);

    // The hand-off to the GUI thread. The download threads put small events
    // into a lock-free ring (no lock and no allocation per chunk); the GUI
    // thread takes them out once per frame and sends the signals, in the
    // order the events were made.
    enum EventKind { ProgressEvent, FinishedEvent, ErrorEvent, EndEvent, AllEndedEvent, RetryEvent };
    void push(EventKind kind, int row, int value);
    void pushBatch(const ProgressRing::Event *events, int n);
    // Hands this thread's gathered percentages to the ring in one go.
    void flushProgress();
    void armDrain();
    void drain(bool everything);  // GUI thread
    void deliver(const ProgressRing::Event &event, qint64 nowMs);
    struct EndRecord {
        int row;
        RowEnd end;
        QString cause;
    };
    struct RowShown {
        qint64 shownAtMs = -1000000;  // when its status was last sent
        int pending = -1;             // a newer percentage not yet sent, or -1
    };
    ProgressRing m_ring{1 << 15};
    std::atomic<bool> m_drainArmed{false};  // a drain is queued or timed
    std::mutex m_endLock;                   // guards m_ends and m_retryCauses
    QList<EndRecord> m_ends;                // ends waiting to be sent; the ring holds their index
    QHash<int, QStringList> m_retryCauses;  // row -> why each try failed, in order, until its retry event is sent
    // GUI thread only:
    QHash<int, RowShown> m_rowShown;
    QElapsedTimer m_clock;
    int m_succeeded = 0;
    int m_failed = 0;
    bool m_delivered = false;

    // Each selected row's bytes, written by its download thread.
    struct RowBytes {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{-1};
    };
    std::unique_ptr<RowBytes[]> m_rowBytes;
    QHash<int, int> m_rowBytesAt;  // row -> index; fixed at construction
    void setRowBytes(int row, qint64 done, qint64 total);

    RunGate m_gate;  // held by run(); passed by the destructor
    // Reserves a final path for one file of this download: the first of
    // "stem.mp4", "stem (2).mp4", ... (from number first on) that no other file
    // of this download has taken, that no running download anywhere is
    // writing, that holds no file unless placement::mayReplace says it is
    // this video's own, and whose .part is not another video's. The same row
    // of the same video thus gets the same name again, and finds its .part.
    // The disk is looked at with no lock held. Names are compared case-folded
    // in a folder that ignores case.
    QString claimPath(const QString &folder, const QString &stem, const QString &video, int first = 1,
                      int *number = nullptr, const QString &ext = QStringLiteral(".mp4"));
    void releasePath(const QString &path);
    // Whether a claimed path may be used (looks at the disk and the history).
    bool pathUsable(const QString &path, const QString &video);
    // The key a path is reserved under.
    QString claimKey(const QString &path);
    std::mutex m_caseLock;                 // guards m_foldedFolders
    QHash<QString, bool> m_foldedFolders;  // folder -> ignores case

    mutable std::mutex m_lock;              // guards downloaders, m_submitted, m_taken
    QList<QFuture<void>> downloaders;   // task handles in submission order
    bool m_submitted = false;
    QSet<QString> m_taken;              // final paths of this download
    QHash<QString, int> m_partLocks;    // claimed path -> the locked descriptor of its .part
    std::atomic<bool> m_abort{false};   // mirrors !is_running for the HTTP client
    const QPointer<Downloader> m_self;  // made on the GUI thread; copied by the pool threads

    // One request per video of this download, when skipping is on.
    enum class VideoTurn { Go, AlreadyHere, Leave };
    enum VideoState { Fetching, Fetched, NotFetched };
    VideoTurn takeVideo(const QString &video);
    void releaseVideo(const QString &video, bool fetched);
    // Whether this row fetches the video: false when another row of this
    // download has it (ended "已存在" when that row got it, else left alone).
    bool takeTurn(int row, const QString &video);
    // Waits ms (scaled) or until the download is stopped; false when stopped.
    bool pause(qint64 ms);
    void reportRetry(int row, int attempt, const QString &cause);
    // Tries a request until it works, fails for good, runs out of retries or
    // is stopped; each passing failure is reported and paused for.
    resume::TryResult fetchWithRetries(int row, const resume::TryRequest &request);
    // The request for one file of a row, on either path (a video, an image,
    // a live photo, a cover, music): the download headers with the account's
    // cookie only where it belongs (fetch::headersFor), the stop rule, and
    // the file's percentage and bytes as they arrive (written: in its .part,
    // total: its whole size, negative until announced).
    resume::TryRequest requestFor(int row, const QString &url, const net::Headers &headers, const QString &partPath,
                                  const QString &video, std::function<void(int)> progress,
                                  std::function<void(qint64 written, qint64 total)> bytes);
    QString authorOf(int row) const;
    post::Post postOf(int row) const;

    // A post that is more than its 1080p video (an image post, another
    // quality, extras): all its files, one after another, on this thread.
    struct FileJob {
        QStringList urls;        // tried in order
        QString fallbackUrl;     // after them, with a stdout line (the 1080p play address)
        QString stem;            // the file name without extension
        QString ext;             // ".mp4", ".mp3"; empty: the image's own, from its bytes
        QString key;             // the history's key of the file
        qint64 expectedSize = 0; // the platform's size of the urls' file (0: not checked)
        QString title;           // recorded in the history
    };
    struct FileResult {
        outcome::Outcome result;
        QString path;            // the final path, when it worked
        qint64 size = 0;         // its bytes, when it worked
        bool fromFallback = false;
    };
    bool takesPostPath(const post::Post &post) const;
    // The file name without extension: the title (row prefix when serial
    // naming is on), or the template.
    QString stemFor(int row, const QString &title);
    void downloadPost(int row, const QString &url, const QString &name, const net::Headers &headers,
                      const post::Post &post);
    // bytes: the file's bytes so far and its whole size, as requestFor gives them.
    FileResult fetchFile(int row, const FileJob &job, const QString &folder, const net::Headers &headers,
                         const std::function<void(int)> &progress,
                         const std::function<void(qint64, qint64)> &bytes);
    outcome::Outcome writeInfo(int row, const QString &folder, const QString &stem, const QString &title,
                               const QByteArray &json);
    MediaOptions m_media;

    // A fetched file's last steps: forced to the disk, renamed to its final
    // name, recorded, its names and video released, its row ended.
    struct FetchedFile {
        int row;
        QString name;
        QString video;
        QString folder;
        QString stem;
        int number;  // of the target among stem's names
        QString target;
        QString partPath;
        bool ownsVideo;
        std::shared_ptr<resume::WrittenPart> part;  // the open .part
        QString ext = QStringLiteral(".mp4");
    };
    void finishFetched(const FetchedFile &fetched);
    // Forces the file to the disk, gives it its final name (f.target is
    // where it went) and records it; the names and the video stay claimed.
    // *discardPart: the .part cannot be used again.
    outcome::Outcome placeFetched(FetchedFile &f, bool *discardPart);
    // Gives the last steps to a finishing thread when one is free, so that
    // this download thread takes its next row while the disk catches up;
    // otherwise takes them here.
    void handOver(const FetchedFile &fetched);
    std::unique_ptr<FinishingPool> m_finishers;  // made and emptied by run()
    std::atomic<int> m_finishing{0};             // fetched files not yet finished

    std::condition_variable m_wake;         // with m_lock: stop, a video's fetch ended
    QHash<QString, VideoState> m_videos;    // guarded by m_lock
    std::unique_ptr<history::History> m_history;
    bool m_skipDownloaded = false;
    QString m_source;
    double m_retryScale;
    std::optional<Fixed> m_fixed;
};
