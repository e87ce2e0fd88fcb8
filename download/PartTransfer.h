#pragma once
// One try of one download into its .part: continues what is on disk when the
// server answers the range as asked, starts again from zero otherwise, and
// leaves a complete body flushed (and, unless told otherwise, forced to the
// disk), not yet under its final name.
#include "base/Outcome.h"
#include "net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace resume {

struct TryRequest {
    QString url;
    net::Headers headers;      // sent with every request, unchanged
    QString partPath;          // the .part; its sidecar lies beside it
    QString video;             // the video the .part must belong to
    net::Options options;
    std::function<bool()> running;                    // false: stop before the next chunk
    std::function<void(int percentage)> progress;     // after every non-empty chunk
    // After the chunks of one delivery from the connection, and once at the
    // end of the try: what progress gathered may be handed on (may be empty).
    std::function<void()> delivered;
    std::function<void(qint64 offset)> rangeAsked;    // a range request is about to be sent (may be empty)
    // Force a complete body to the disk before returning; a caller that does
    // it later with syncFile (before the rename) sets this to false.
    bool sync = true;
};

struct TryResult {
    outcome::Outcome result;   // ok: the whole body is in the .part, flushed and closed
    QByteArray retryAfter;     // Retry-After of a 429 / 5xx answer
    qint64 size = 0;           // bytes in the .part at the end
    bool discardPart = false;  // after a failure: the .part cannot be continued (no sidecar, or in doubt)
};

TryResult fetchOnce(const TryRequest &request);

// Removes a .part and its sidecar.
void discard(const QString &partPath);

// Forces a file's bytes to the disk; 0, or the errno of the failure.
int syncFile(const QString &path);

} // namespace resume
