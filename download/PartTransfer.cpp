#include "download/PartTransfer.h"

#include "download/FileNaming.h"
#include "download/PartFile.h"
#include "download/WriteBehind.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace resume {

void discard(const QString &partPath)
{
    QFile::remove(partPath);
    QFile::remove(metaPath(partPath));
}

int syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

TryResult fetchOnce(const TryRequest &req)
{
    const QString sidecar = metaPath(req.partPath);
    TryResult out;
    // At most two requests: a range answer that does not fit is followed by
    // one request for the whole body.
    for (int round = 0; round < 2; ++round) {
        const QFileInfo info(req.partPath);
        const std::optional<Meta> meta = readMeta(sidecar);
        const Plan p = round == 0 ? plan(info.exists() ? info.size() : 0, meta, req.video) : Plan{};
        net::Headers headers = req.headers;
        headers.append(p.headers);
        if (p.offset > 0 && req.rangeAsked)
            req.rangeAsked(p.offset);

        QString error;
        outcome::Kind kind = outcome::Kind::Other;
        long status = 0;
        bool again = false;
        bool opened = false;       // this request wrote into the .part
        bool haveMeta = false;     // the .part being written has a sidecar
        bool localFailure = false; // the .part itself is in doubt
        bool checkLength = false;
        qint64 total = 0;
        qint64 written = 0;        // bytes in the .part
        QFile file(req.partPath);
        WriteBehind writeBehind(file);  // the fsync before the rename finds the bytes on their way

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
            if (answer == Answer::Append) {
                if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.size() != p.offset) {
                    error = file.isOpen() ? QStringLiteral("the .part changed meanwhile") : file.errorString();
                    kind = file.isOpen() ? outcome::Kind::Other : outcome::fromErrno(errno);
                    localFailure = file.isOpen();
                    return false;
                }
                opened = true;
                total = meta->total;
                written = p.offset;
                haveMeta = true;
                checkLength = true;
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
            }
            QFile::remove(sidecar);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                error = file.errorString();
                kind = outcome::fromErrno(errno);
                return false;
            }
            opened = true;
            if (const std::optional<Meta> fresh = metaFor(req.video, head.headers))
                haveMeta = writeMeta(sidecar, *fresh);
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
            if (file.write(data, size) != size) {
                error = QStringLiteral("write failed: ") + file.errorString();
                kind = outcome::fromErrno(errno);
                localFailure = true;
                return false;
            }
            written += size;
            writeBehind.wrote(size);
            req.progress(naming::percentage(written, total));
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
            discard(req.partPath);
            continue;
        }
        const bool aborted = (options.abort && options.abort->load()) || net::shuttingDown();
        if (error.isEmpty() && !answer.ok) {
            error = aborted ? QStringLiteral("the download was stopped") : answer.error;
            kind = aborted ? outcome::Kind::Stopped : answer.kind;
        }
        if (error.isEmpty() && !file.isOpen())
            error = QStringLiteral("no answer");
        if (error.isEmpty() && checkLength && written != total) {
            error = QStringLiteral("the body ended after %1 of %2 bytes").arg(written).arg(total);
            kind = outcome::Kind::Interrupted;
            localFailure = written > total;  // more than announced: the body is not the video
        }
        if (error.isEmpty() && !file.flush()) {
            kind = outcome::fromErrno(errno);
            error = QStringLiteral("write failed: ") + file.errorString();
            localFailure = true;
        }
        // On the disk before it takes the final name, so that a crash or a
        // power cut cannot leave a short file under that name.
        if (error.isEmpty() && req.sync && ::fsync(file.handle()) != 0) {
            kind = outcome::fromErrno(errno);
            error = QStringLiteral("write failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            localFailure = true;
        }
        if (file.isOpen()) {
            // Whatever arrived stays in the .part for the next try.
            file.flush();
            file.close();
            if (error.isEmpty() && file.error() != QFileDevice::NoError) {
                error = QStringLiteral("write failed: ") + file.errorString();
                localFailure = true;
            }
        }
        out.size = written;
        if (error.isEmpty()) {
            out.result = outcome::Outcome{};
        } else {
            out.result = outcome::Outcome::fail(kind, error, status);
            out.discardPart = localFailure || (opened && !haveMeta);
        }
        return out;
    }
    out.result = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("the server answered the range twice"));
    return out;
}

} // namespace resume
