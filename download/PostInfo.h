#pragma once
// The post's details saved beside its files ("保存作品信息"): one JSON object.
#include "base/Post.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace media {

// The video file that was saved: the entry of video.bit_rate[] it came from
// (its gear_name, width, height and bit rate), or "1080p" for the play
// address (the play address's width and height; its bit rate is not given).
// Nothing for an image post.
struct SavedVideo {
    QString quality;
    int width = 0;
    int height = 0;
    qint64 bitRate = 0;   // 0: not known
};

// {aweme_id, desc, create_time (ISO 8601 with the local offset), author
// {nickname, uid, sec_uid}, statistics {digg_count, comment_count,
// collect_count, share_count}, duration (milliseconds, as the platform gives
// it), width, height, bit_rate (of the file saved; null when not known), url
// (the post's web address), quality (what the video came from),
// downloaded_at (ISO 8601 with offset)}, indented. An image post (no video
// saved) gives the post's width and height and an empty quality.
QByteArray postInfoJson(const post::Post &post, const SavedVideo &saved, const QDateTime &downloadedAt);

// A time as ISO 8601 with its offset from UTC: "2024-02-01T00:00:00+08:00".
QString isoWithOffset(const QDateTime &when);

} // namespace media
