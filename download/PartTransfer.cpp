#include "download/PartTransfer.h"

#include "download/FileNaming.h"
#include "download/PartFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace resume {

WrittenPart::~WrittenPart()
{
    if (fd >= 0)
        ::close(fd);
}

int WrittenPart::force()
{
    const int background = forcing ? forcing->settle() : 0;
    const int own = WriteBehind::force(fd, false);
    return background != 0 ? background : own;
}

void discard(const QString &partPath)
{
    QFile::remove(partPath);
    QFile::remove(metaPath(partPath));
}

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Opens the .part for writing through a descriptor of our own, which outlives
// the QFile that buffers the writes.
int openPart(const QString &path, bool append)
{
    const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : (O_CREAT | O_TRUNC));
    return ::open(QFile::encodeName(path).constData(), flags, 0666);
}

} // namespace

TryResult fetchOnce(const TryRequest &req)
{
    const QString sidecar = metaPath(req.partPath);
    TryResult out;
    // At most two requests: a range answer that does not fit is followed by
    // one request for the whole body.
    for (int round = 0; round < 2; ++round) {
        const QFileInfo info(req.partPath);
        const qint64 partSize = info.exists() ? info.size() : 0;
        const std::optional<Meta> meta = readMeta(sidecar);
        // A .part that is already whole (the last run ended just before its
        // rename) is finished without a request. Forcing works on a
        // read-only descriptor, so a file its owner cannot write is finished too.
        if (round == 0 && complete(partSize, meta, req.video)) {
            const int fd = ::open(QFile::encodeName(req.partPath).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                out.part = std::make_shared<WrittenPart>(fd, nullptr);
                out.size = partSize;
                req.progress(100);
                if (req.delivered)
                    req.delivered();
                return out;
            }
        }
        const Plan p = round == 0 ? plan(partSize, meta, req.video) : Plan{};
        net::Headers headers = req.headers;
        headers.append(p.headers);
        if (p.offset > 0 && req.rangeAsked)
            req.rangeAsked(p.offset);

        QString error;
        outcome::Kind kind = outcome::Kind::Other;
        long status = 0;
        bool again = false;
        bool fresh = false;        // a whole body: the .part is made anew at its first byte
        std::optional<Meta> freshMeta;
        int fd = -1;               // the .part's descriptor, once this request writes into it
        bool haveMeta = false;     // the .part being written has a sidecar
        bool localFailure = false; // the .part itself is in doubt
        int writeErrno = 0;        // a write that failed, with its errno
        bool checkLength = false;
        qint64 total = 0;
        qint64 written = 0;        // bytes in the .part
        qint64 announced = -1;     // the whole body's size, when known
        QFile file;
        WriteBehind writeBehind(file);  // the forcing before the rename finds the bytes on their way

        const auto openFile = [&](bool append) -> bool {
            fd = openPart(req.partPath, append);
            if (fd < 0 || !file.open(fd, QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::NotOpen),
                                     QFileDevice::DontCloseHandle)) {
                const int err = errno;
                error = QStringLiteral("cannot open the .part: ") + errnoText(err);
                kind = outcome::fromErrno(err);
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
                return false;
            }
            return true;
        };

        const auto onHead = [&](const net::Response &head) -> bool {
            if (head.status == 429 || head.status >= 500)
                out.retryAfter = head.header("retry-after");
            const Answer answer = judge(head.status, head.headers, p, meta);
            if (answer == Answer::Again) {
                again = true;
                return false;
            }
            if (answer == Answer::Fail) {
                // An error page is no video.
                status = head.status;
                error = QStringLiteral("HTTP status %1").arg(head.status);
                kind = (head.status == 403 || head.status == 410) ? outcome::Kind::LinkExpired
                                                                   : outcome::Kind::HttpStatus;
                return false;
            }
            // Only a video takes a video's name; the .part is not touched.
            if (notAVideo(head.headers)) {
                status = head.status;
                error = QStringLiteral("HTTP status %1, Content-Type \"%2\", Content-Length %3")
                            .arg(head.status)
                            .arg(QString::fromLatin1(head.header("content-type")))
                            .arg(QString::fromLatin1(head.header("content-length")));
                kind = outcome::Kind::NotAVideo;
                return false;
            }
            if (answer == Answer::Append) {
                if (!openFile(true))
                    return false;
                if (file.size() != p.offset) {
                    error = QStringLiteral("the .part changed meanwhile");
                    localFailure = true;
                    return false;
                }
                total = meta->total;
                written = p.offset;
                haveMeta = true;
                checkLength = true;
                announced = total;
                if (req.bytes)
                    req.bytes(written, announced);
                return true;
            }
            // A whole body, from zero.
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
            } else if (head.status == 206) {
                // A whole body sent as a range declares its size there.
                if (const auto range = parseContentRange(head.header("content-range"))) {
                    total = range->total;
                    checkLength = true;
                }
            }
            fresh = true;
            freshMeta = metaFor(req.video, head.headers);
            if (head.hasHeader("content-length"))
                announced = total;
            if (req.bytes)
                req.bytes(0, announced);
            return true;
        };
        const auto onChunk = [&](const char *data, qint64 size) -> bool {
            if (!req.running()) {
                error = QStringLiteral("the download was stopped");
                kind = outcome::Kind::Stopped;
                return false;
            }
            if (size <= 0)
                return true;
            if (fd < 0) {
                // The first byte of a whole body: the .part starts again here.
                QFile::remove(sidecar);
                if (!openFile(false))
                    return false;
                if (freshMeta)
                    haveMeta = writeMeta(sidecar, *freshMeta);
            }
            if (file.write(data, size) != size) {
                writeErrno = errno != 0 ? errno : EIO;
                error = QStringLiteral("write failed: ") + file.errorString();
                kind = outcome::fromWriteErrno(writeErrno);
                return false;
            }
            written += size;
            writeBehind.wrote(size);
            req.progress(naming::percentage(written, total));
            if (req.bytes)
                req.bytes(written, announced);
            return true;
        };

        net::Options options = req.options;
        options.onDelivered = req.delivered;
        const net::Response answer = net::getStream(req.url, headers, onHead, onChunk, options);
        if (req.delivered)
            req.delivered();
        if (again) {
            if (file.isOpen())
                file.close();
            if (fd >= 0)
                ::close(fd);
            (void)writeBehind.record()->settle();
            discard(req.partPath);
            continue;
        }
        const bool aborted = (options.abort && options.abort->load()) || net::shuttingDown();
        if (error.isEmpty() && !answer.ok) {
            error = aborted ? QStringLiteral("the download was stopped") : answer.error;
            kind = aborted ? outcome::Kind::Stopped : answer.kind;
        }
        if (error.isEmpty() && fresh && fd < 0) {
            // A 2xx with an empty body and no declared length.
            error = QStringLiteral("HTTP status %1 with an empty body").arg(answer.status);
            kind = outcome::Kind::NotAVideo;
        }
        if (error.isEmpty() && fd < 0)
            error = QStringLiteral("no answer");
        if (error.isEmpty() && checkLength && written != total) {
            error = QStringLiteral("the body ended after %1 of %2 bytes").arg(written).arg(total);
            kind = outcome::Kind::Interrupted;
            localFailure = written > total;  // more than announced: the body is not the video
        }
        if (file.isOpen() && !file.flush() && writeErrno == 0) {
            writeErrno = errno != 0 ? errno : EIO;
            if (error.isEmpty() || kind != outcome::Kind::Stopped) {
                error = QStringLiteral("write failed: ") + file.errorString();
                kind = outcome::fromWriteErrno(writeErrno);
            }
        }
        if (file.isOpen())
            file.close();  // the descriptor stays open
        out.size = written;
        if (error.isEmpty()) {
            out.result = outcome::Outcome{};
            out.part = std::make_shared<WrittenPart>(fd, writeBehind.record());
            return out;
        }
        // A failure. What the background forcing met decides first: bytes
        // whose write-back was lost are not on the disk, whatever the cause
        // of the failure.
        const int forcingErr = writeBehind.record()->settle();
        if (forcingErr != 0) {
            error = QStringLiteral("forcing to the disk failed: ") + errnoText(forcingErr);
            kind = outcome::fromWriteErrno(forcingErr);
            localFailure = true;
        } else if (writeErrno != 0) {
            // The bytes the system took are a start of the body and may be
            // continued later once they are on the disk; not after an I/O
            // error (in doubt), nor on a full disk (their space goes back).
            const bool keep = writeErrno != EIO && outcome::fromErrno(writeErrno) != outcome::Kind::DiskFull;
            localFailure = !keep || (fd >= 0 && WriteBehind::force(fd, false) != 0);
        }
        if (fd >= 0)
            ::close(fd);
        out.result = outcome::Outcome::fail(kind, error, status);
        out.discardPart = localFailure || (fd >= 0 && !haveMeta);
        return out;
    }
    out.result = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("the server answered the range twice"));
    return out;
}

} // namespace resume
