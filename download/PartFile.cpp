/*
 * Holds what is needed to resume a download. encode and decode give the sidecar its line format,
 * and readMeta and writeMeta move it to and from the disk. plan turns a .part's size and its
 * sidecar into Range and If-Range headers, and judge reads the answer to decide between appending,
 * starting again, writing whole or failing. metaFor builds the sidecar for a fresh body, and
 * notAVideo screens out text or empty answers. A sidecar counts only when its video matches and
 * its total is positive.
 */
#include "download/PartFile.h"

#include <QFile>
#include <QList>

namespace resume {

namespace {

bool identityEncoding(const QMap<QByteArray, QByteArray> &headers)
{
    // The key is looked up in lower case, so the headers must arrive with lower-case names.
    const QByteArray enc = headers.value("content-encoding").trimmed().toLower();
    return enc.isEmpty() || enc == "identity";
}

bool strongEtag(const QByteArray &etag) { return !etag.isEmpty() && !etag.startsWith("W/"); }

// Reads a whole non-negative decimal number; nothing for anything else.
std::optional<qint64> number(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    // At most 18 digits keeps the value below the qint64 limit, so toLongLong cannot overflow.
    // Signs, inner spaces and other characters are refused.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    return t.toLongLong();
}

} // namespace

QString metaPath(const QString &partPath)
{
    QString base = partPath;
    // "x.mp4.part" gives "x.mp4.meta"; a path without ".part" just gets ".meta" appended.
    if (base.endsWith(QLatin1String(".part")))
        base.chop(5);
    return base + QStringLiteral(".meta");
}

QByteArray encode(const Meta &meta)
{
    // One "key value" per line; the values never hold a line break (the
    // header values come from single header lines, the video id from an address).
    auto clean = [](QByteArray v) { return v.replace('\n', ' ').replace('\r', ' '); };
    return "reelwick-part 1\n"
           "video " + clean(meta.video.toUtf8()) + "\n"
           "total " + QByteArray::number(meta.total) + "\n"
           "etag " + clean(meta.etag) + "\n"
           "last-modified " + clean(meta.lastModified) + "\n";
}

std::optional<Meta> decode(const QByteArray &text)
{
    // The trailing newline leaves an empty last element; it parses as an empty key and is ignored.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != "reelwick-part 1")
        return std::nullopt;
    Meta m;
    bool haveTotal = false;
    // Unknown keys are skipped and a repeated key keeps its last value. A line without a space has
    // an empty value.
    for (const QByteArray &line : lines.mid(1)) {
        const int sp = line.indexOf(' ');
        const QByteArray key = sp < 0 ? line : line.left(sp);
        const QByteArray value = sp < 0 ? QByteArray() : line.mid(sp + 1);
        if (key == "video") {
            m.video = QString::fromUtf8(value);
        } else if (key == "total") {
            const auto n = number(value);
            // One malformed total rejects the whole sidecar.
            if (!n)
                return std::nullopt;
            m.total = *n;
            haveTotal = true;
        } else if (key == "etag") {
            m.etag = value;
        } else if (key == "last-modified") {
            m.lastModified = value;
        }
    }
    if (!haveTotal || m.video.isEmpty())
        return std::nullopt;
    return m;
}

std::optional<Meta> readMeta(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first 64 KiB is decoded.
    return decode(f.read(64 * 1024));
}

bool writeMeta(const QString &path, const Meta &meta)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = encode(meta);
    // Not forced to disk: the .part beside it is not either, and a sidecar
    // lost to a power cut only means the download starts again from zero.
    if (f.write(bytes) != bytes.size() || !f.flush())
        return false;
    // The error state is checked after close, so a failure that shows up only on closing also
    // gives false.
    f.close();
    return f.error() == QFileDevice::NoError;
}

// A weak ETag counts only together with a Last-Modified. For example, etag W/"x" with no date
// gives false, while no ETag at all gives true.
bool joinable(const Meta &meta) { return meta.etag.isEmpty() || strongEtag(meta.etag) || !meta.lastModified.isEmpty(); }

bool complete(qint64 partSize, const std::optional<Meta> &meta, const QString &video)
{
    return meta && meta->video == video && meta->total > 0 && partSize == meta->total;
}

Plan plan(qint64 partSize, const std::optional<Meta> &meta, const QString &video)
{
    Plan p;
    // Any mismatch, including a .part at or past the total, returns the default Plan: offset 0, no
    // headers, the whole body.
    if (!meta || meta->video != video || meta->total <= 0 || partSize <= 0 || partSize >= meta->total
        || !joinable(*meta))
        return p;
    p.offset = partSize;
    // A .part of 1000 bytes asks for "bytes=1000-", open-ended up to the total.
    p.headers.append({QByteArrayLiteral("Range"), "bytes=" + QByteArray::number(partSize) + "-"});
    // With neither validator, the Range goes out without If-Range.
    if (strongEtag(meta->etag))
        p.headers.append({QByteArrayLiteral("If-Range"), meta->etag});
    else if (!meta->lastModified.isEmpty())
        p.headers.append({QByteArrayLiteral("If-Range"), meta->lastModified});
    return p;
}

std::optional<ContentRange> parseContentRange(const QByteArray &value)
{
    const QByteArray v = value.trimmed();
    if (!v.toLower().startsWith("bytes "))
        return std::nullopt;
    const QByteArray rest = v.mid(6).trimmed();
    const int dash = rest.indexOf('-');
    const int slash = rest.indexOf('/');
    // Both numbers must be non-empty: for "100-199/1000" the dash is at 3 and the slash at 7.
    if (dash <= 0 || slash <= dash + 1)
        return std::nullopt;
    const auto first = number(rest.left(dash));
    const auto last = number(rest.mid(dash + 1, slash - dash - 1));
    const QByteArray totalText = rest.mid(slash + 1).trimmed();
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange r{*first, *last, -1};
    if (totalText != "*") {
        const auto total = number(totalText);
        // The total must exceed the last byte: "0-999/1000" passes, while "0-1000/1000" is
        // refused.
        if (!total || *total <= *last)
            return std::nullopt;
        r.total = *total;
    }
    return r;
}

Answer judge(long status, const QMap<QByteArray, QByteArray> &headers, const Plan &p, const std::optional<Meta> &meta)
{
    if (p.offset > 0) {
        if (status == 416)
            return Answer::Again;
        if (status == 206) {
            const auto range = parseContentRange(headers.value("content-range"));
            // The range must start at the offset and run to the end of the same total. With an
            // offset of 1000 and a total of 5000, only "bytes 1000-4999/5000" is appended. A "*"
            // total is -1 and never matches.
            if (!meta || !joinable(*meta) || !range || range->first != p.offset || range->total != meta->total
                || range->last != meta->total - 1 || !identityEncoding(headers))
                return Answer::Again;
            const QByteArray etag = headers.value("etag");
            // Validators are compared only when both sides have one.
            if (!etag.isEmpty() && !meta->etag.isEmpty() && etag != meta->etag)
                return Answer::Again;
            const QByteArray modified = headers.value("last-modified");
            if (!modified.isEmpty() && !meta->lastModified.isEmpty() && modified != meta->lastModified)
                return Answer::Again;
            return Answer::Append;
        }
    } else if (status == 206) {
        // Not asked for a range: only a range that is the whole body will do.
        const auto range = parseContentRange(headers.value("content-range"));
        // "bytes 0-4999/5000" is taken as a whole body; a "*" total fails.
        return range && range->first == 0 && range->total == range->last + 1 ? Answer::Fresh : Answer::Fail;
    }
    // A 200 that ignored the Range also lands here and is written from zero.
    if (status >= 200 && status <= 299)
        return Answer::Fresh;
    return Answer::Fail;
}

std::optional<Meta> metaFor(const QString &video, const QMap<QByteArray, QByteArray> &headers)
{
    const auto total = number(headers.value("content-length"));
    // A sidecar needs a positive length as its target, an unencoded body and a video key.
    if (!total || *total <= 0 || !identityEncoding(headers) || video.isEmpty())
        return std::nullopt;
    Meta m;
    m.video = video;
    m.total = *total;
    m.etag = headers.value("etag").trimmed();
    m.lastModified = headers.value("last-modified").trimmed();
    return m;
}

bool notAVideo(const QMap<QByteArray, QByteArray> &headers)
{
    QByteArray type = headers.value("content-type");
    const int semicolon = type.indexOf(';');
    // Parameters such as "; charset=utf-8" are dropped before comparing.
    if (semicolon >= 0)
        type.truncate(semicolon);
    type = type.trimmed().toLower();
    if (type.startsWith("text/") || type == "application/json")
        return true;
    const auto length = number(headers.value("content-length"));
    // A missing Content-Length does not count as empty.
    return length && *length == 0;
}

} // namespace resume
