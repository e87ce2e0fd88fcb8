#pragma once
// A download's temporary file (".part") and its sidecar (".meta"): what is
// needed to continue the .part later (the video it belongs to, the total size,
// the ETag / Last-Modified the server sent), and the decision to append to it
// or to start again from zero. Pure functions apart from the small file helpers.
#include "net/HttpClient.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace resume {

struct Meta {
    QString video;            // the video the .part holds (its video id, or its address)
    qint64 total = 0;         // size of the whole body
    QByteArray etag;          // as the server sent it, empty when none
    QByteArray lastModified;  // as the server sent it, empty when none

    bool operator==(const Meta &o) const
    {
        return video == o.video && total == o.total && etag == o.etag && lastModified == o.lastModified;
    }
};

// The sidecar beside a .part: "x.mp4.part" -> "x.mp4.meta" (same length, so a
// name that fits keeps fitting).
QString metaPath(const QString &partPath);

QByteArray encode(const Meta &meta);
std::optional<Meta> decode(const QByteArray &text);
std::optional<Meta> readMeta(const QString &path);
// Written whole and flushed to the disk; false when it could not be.
bool writeMeta(const QString &path, const Meta &meta);

// What one request asks for.
struct Plan {
    qint64 offset = 0;    // bytes kept from the .part; 0: the whole body
    net::Headers headers; // Range / If-Range to add
};

// Whether the bytes kept under a sidecar may be joined to a range answer: not
// when the only validator is a weak ETag (W/"..."), which says nothing about
// the bytes.
bool joinable(const Meta &meta);

// True when the .part holds the whole body of this video (a download that
// ended just before its rename): it is finished without a request.
bool complete(qint64 partSize, const std::optional<Meta> &meta, const QString &video);

// A range from the .part's size when the .part belongs to this video, its
// total is known, it is short of it and its validators are joinable;
// otherwise the whole body.
// If-Range carries a strong ETag, else Last-Modified, when one is known.
Plan plan(qint64 partSize, const std::optional<Meta> &meta, const QString &video);

struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 total = -1;  // -1 for "*"
};
// "bytes 100-199/1000"; nothing when the value is not of that form.
std::optional<ContentRange> parseContentRange(const QByteArray &value);

enum class Answer {
    Append,  // 206 continuing exactly where the .part ends, same total and validators
    Fresh,   // a whole body: written from zero into a fresh .part
    Again,   // a range answer that does not fit (another start, total or validator, 416): ask again for the whole body
    Fail,    // no body to write (the caller judges the status)
};

// How to treat an answer to a request made after plan p (meta: the sidecar it
// was made from). headers: names in lower case.
Answer judge(long status, const QMap<QByteArray, QByteArray> &headers, const Plan &p,
             const std::optional<Meta> &meta);

// A 2xx answer that is no video: declared empty, or a text page or JSON
// (Content-Type text/* or application/json).
bool notAVideo(const QMap<QByteArray, QByteArray> &headers);

// The sidecar for a whole body about to be written, or nothing when such a
// body could not be continued (no length, or an encoded body).
std::optional<Meta> metaFor(const QString &video, const QMap<QByteArray, QByteArray> &headers);

} // namespace resume
