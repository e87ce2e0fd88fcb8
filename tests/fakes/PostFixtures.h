#pragma once
// Posts built in code in the shape of the platform's real answers (detail
// answer's aweme_detail, post-list answer's aweme_list elements):
// video.play_addr {uri, url_list, width, height, data_size}, video.bit_rate[]
// {gear_name, bit_rate, FPS, is_h265, play_addr}, images[] {url_list,
// download_url_list, width, height, video (live photo)}, video.origin_cover /
// video.cover, music.play_url, statistics, author.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace fixture {

struct GearSpec {
    QString name;          // gear_name
    int width = 1080;
    int height = 1920;
    int fps = 30;
    qint64 bitRate = 2000000;
    bool h265 = false;
    QStringList urls;      // play_addr.url_list
    qint64 dataSize = 0;   // play_addr.data_size (0: left out)
};

struct PostSpec {
    QString awemeId;
    QString desc;
    qint64 createTime = 1706716800;
    QString nickname = QStringLiteral("测试作者");
    QString uid = QStringLiteral("88001");
    QString secUid = QStringLiteral("MS4wLjABAAAAfixture");
    QString videoId;           // video.play_addr.uri
    QList<GearSpec> gears;
    QStringList coverUrls;     // video.origin_cover.url_list (empty: no origin_cover)
    QStringList smallCoverUrls; // video.cover.url_list
    QStringList musicUrls;     // music.play_url.url_list (empty: music without a play_url)
    // Image post: one entry per image, its url_list; liveUrls[i] non-empty makes image i a live photo.
    QList<QStringList> images;
    QList<QStringList> liveUrls;
    QStringList musicOfImagePost;  // an image post's video.play_addr (its music), as the platform sends it
};

QJsonObject post(const PostSpec &spec);
// {"aweme_detail": post, "status_code": 0}
QByteArray detailAnswer(const QJsonObject &post);
// {"max_cursor": next, "has_more": .., "aweme_list": posts, "status_code": 0}
QByteArray pageAnswer(const QList<QJsonObject> &posts, qint64 nextCursor);

} // namespace fixture
