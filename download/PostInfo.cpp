/*
 * Builds the JSON record of a post that is saved beside its files. Width, height and bit rate come
 * from the saved video entry when one exists, and from the post otherwise. Times are written
 * through isoWithOffset as local ISO 8601 with an explicit offset.
 */
#include "download/PostInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace media {

QString isoWithOffset(const QDateTime &when)
{
    // Qt::ISODate writes nothing for local time: the offset is written out.
    const int offset = when.offsetFromUtc();
    // The offset is in seconds east of UTC: 28800 gives "+08:00", and -12600 gives a = 12600,
    // written "-03:30".
    const int a = qAbs(offset);
    // Converting to that same offset keeps the clock digits in step with the suffix appended after
    // them.
    return when.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(a / 3600, 2, 10, QLatin1Char('0')).arg((a % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QByteArray postInfoJson(const post::Post &p, const SavedVideo &saved, const QDateTime &downloadedAt)
{
    const bool video = !saved.quality.isEmpty();
    // The saved entry's size is used only when at least one side is positive; otherwise the post's
    // width and height are used.
    const int width = video && (saved.width > 0 || saved.height > 0) ? saved.width : p.width;
    const int height = video && (saved.width > 0 || saved.height > 0) ? saved.height : p.height;
    // Counts are stored as doubles, JSON's number type. A createTime of 0 or less writes an empty
    // string, and a bit rate of 0 writes null.
    const QJsonObject info{
        {"aweme_id", p.awemeId},
        {"desc", p.desc},
        {"create_time", p.createTime > 0 ? isoWithOffset(QDateTime::fromSecsSinceEpoch(p.createTime, Qt::LocalTime))
                                         : QString()},
        {"author", QJsonObject{{"nickname", p.author.nickname}, {"uid", p.author.uid}, {"sec_uid", p.author.secUid}}},
        {"statistics", QJsonObject{{"digg_count", double(p.counts.digg)},
                                   {"comment_count", double(p.counts.comment)},
                                   {"collect_count", double(p.counts.collect)},
                                   {"share_count", double(p.counts.share)}}},
        {"duration", double(p.duration)},
        {"width", width},
        {"height", height},
        {"bit_rate", saved.bitRate > 0 ? QJsonValue(double(saved.bitRate)) : QJsonValue()},
        {"url", p.webAddress},
        {"quality", saved.quality},
        {"downloaded_at", isoWithOffset(downloadedAt.toLocalTime())},
    };
    return QJsonDocument(info).toJson(QJsonDocument::Indented);
}

} // namespace media
