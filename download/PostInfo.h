#pragma once
// The post's details saved beside its files ("保存作品信息"): one JSON object.
#include "base/Post.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace media {

// {aweme_id, desc, create_time (ISO 8601 with the local offset), author
// {nickname, uid, sec_uid}, statistics {digg_count, comment_count,
// collect_count, share_count}, duration (milliseconds, as the platform gives
// it), width, height, url (the post's web address), quality (what the video
// came from), downloaded_at (ISO 8601 with offset)}, indented.
QByteArray postInfoJson(const post::Post &post, const QString &quality, const QDateTime &downloadedAt);

// A time as ISO 8601 with its offset from UTC: "2024-02-01T00:00:00+08:00".
QString isoWithOffset(const QDateTime &when);

} // namespace media
