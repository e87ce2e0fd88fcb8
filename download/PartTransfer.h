#pragma once
// One try of one download into its .part: continues what is on disk when the
// server answers the range as asked, starts again from zero otherwise, and
// leaves a complete body flushed and still open, not yet under its final
// name: the descriptor that wrote it is the one forced to the disk before the
// rename (the system reports a lost write-back only to a descriptor that was
// open when it happened).
#include "base/Outcome.h"
#include "download/WriteBehind.h"
#include "net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace resume {

struct TryRequest {
    QString url;
    net::Headers headers;      // sent with every request, unchanged
    QString partPath;          // the .part; its sidecar lies beside it
    QString video;             // the video the .part must belong to
    net::Options options;
    std::function<bool()> running;                    // false: stop before the next chunk
    std::function<void(int percentage)> progress;     // after every non-empty chunk
    // The bytes in the .part and the body's whole size (negative: not
    // announced), once the answer is taken and after every non-empty chunk
    // (may be empty).
    std::function<void(qint64 written, qint64 total)> bytes;
    // After the chunks of one delivery from the connection, and once at the
    // end of the try: what progress gathered may be handed on (may be empty).
    std::function<void()> delivered;
    std::function<void(qint64 offset)> rangeAsked;    // a range request is about to be sent (may be empty)
};

// A complete .part, still open. Closed when the last holder lets it go.
struct WrittenPart {
    WrittenPart(int descriptor, std::shared_ptr<WriteBehind::Record> record)
        : fd(descriptor), forcing(std::move(record)) {}
    ~WrittenPart();
    WrittenPart(const WrittenPart &) = delete;
    WrittenPart &operator=(const WrittenPart &) = delete;

    // Forces the bytes to the disk through this descriptor, once every
    // background forcing of the file has ended: 0, or the errno of the first
    // failure, the background's included.
    int force();

    const int fd;  // the descriptor that wrote the bytes (read-only for a .part found complete)
    const std::shared_ptr<WriteBehind::Record> forcing;  // none for a .part found complete
};

struct TryResult {
    outcome::Outcome result;   // ok: the whole body is in the .part, flushed, and part holds it open
    std::shared_ptr<WrittenPart> part;
    QByteArray retryAfter;     // Retry-After of a 429 / 5xx answer
    qint64 size = 0;           // bytes in the .part at the end
    bool discardPart = false;  // after a failure: the .part cannot be continued (no sidecar, or in doubt)
};

TryResult fetchOnce(const TryRequest &request);

// Removes a .part and its sidecar.
void discard(const QString &partPath);

} // namespace resume
