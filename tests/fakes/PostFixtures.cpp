#include "fakes/PostFixtures.h"

#include <QJsonDocument>

namespace fixture {
namespace {
QJsonArray strings(const QStringList &l)
{
    QJsonArray a;
    for (const QString &s : l)
        a.append(s);
    return a;
}

QJsonObject playAddr(const QString &uri, const QStringList &urls, int width, int height, qint64 dataSize)
{
    QJsonObject o{{"uri", uri}, {"url_list", strings(urls)}, {"width", width}, {"height", height},
                  {"url_key", uri + QStringLiteral("_key")}, {"file_hash", QStringLiteral("f00d")}};
    if (dataSize > 0)
        o.insert(QStringLiteral("data_size"), double(dataSize));
    return o;
}

QJsonArray bitRates(const QString &uri, const QList<GearSpec> &gears)
{
    QJsonArray a;
    int n = 0;
    for (const GearSpec &g : gears)
        a.append(QJsonObject{{"gear_name", g.name},
                             {"quality_type", ++n},
                             {"bit_rate", double(g.bitRate)},
                             {"FPS", g.fps},
                             {"is_h265", g.h265 ? 1 : 0},
                             {"is_bytevc1", g.h265 ? 1 : 0},
                             {"play_addr", playAddr(uri + QStringLiteral("_") + g.name, g.urls, g.width, g.height,
                                                    g.dataSize)}});
    return a;
}
} // namespace

QJsonObject post(const PostSpec &s)
{
    const bool imagePost = !s.images.isEmpty();
    QJsonObject video{{"play_addr", playAddr(imagePost ? QStringLiteral("music-uri") : s.videoId,
                                             imagePost ? s.musicOfImagePost : QStringList{}, 1080, 1920, 0)},
                      {"cover", QJsonObject{{"uri", "cover"}, {"url_list", strings(s.smallCoverUrls)}}},
                      {"height", 1920},
                      {"width", 1080},
                      {"ratio", "1080p"},
                      {"duration", imagePost ? 0 : 15200}};
    if (!s.coverUrls.isEmpty())
        video.insert(QStringLiteral("origin_cover"), QJsonObject{{"uri", "origin"}, {"url_list", strings(s.coverUrls)}});
    if (!imagePost)
        video.insert(QStringLiteral("bit_rate"), bitRates(s.videoId, s.gears));

    QJsonObject music{{"id", 7001}, {"title", QStringLiteral("原声")}, {"owner_nickname", s.nickname}};
    if (!s.musicUrls.isEmpty())
        music.insert(QStringLiteral("play_url"), QJsonObject{{"uri", "music"}, {"url_list", strings(s.musicUrls)}});

    QJsonObject o{{"aweme_id", s.awemeId},
                  {"desc", s.desc},
                  {"preview_title", s.desc},
                  {"create_time", double(s.createTime)},
                  {"aweme_type", imagePost ? 68 : 0},
                  {"author",
                   QJsonObject{{"uid", s.uid},
                               {"sec_uid", s.secUid},
                               {"nickname", s.nickname},
                               {"follower_request_status", 0},
                               {"max_follower_count", 12034}}},
                  {"music", music},
                  {"video", video},
                  {"statistics",
                   QJsonObject{{"digg_count", 1200}, {"comment_count", 34}, {"collect_count", 56}, {"share_count", 7},
                               {"play_count", 0}}}};
    if (imagePost) {
        QJsonArray images;
        for (int i = 0; i < s.images.size(); ++i) {
            QJsonObject image{{"uri", QStringLiteral("tos-cn-i-0813/img%1").arg(i)},
                              {"url_list", strings(s.images.at(i))},
                              {"download_url_list", strings({QStringLiteral("https://invalid.example/watermarked.jpeg")})},
                              {"width", 1080},
                              {"height", 1440}};
            const QStringList live = s.liveUrls.value(i);
            if (!live.isEmpty())
                image.insert(QStringLiteral("video"),
                             QJsonObject{{"play_addr", playAddr(QStringLiteral("live%1").arg(i), live, 1080, 1440, 0)},
                                         {"duration", 3000},
                                         {"bit_rate", QJsonArray()}});
            images.append(image);
        }
        o.insert(QStringLiteral("images"), images);
    } else {
        o.insert(QStringLiteral("images"), QJsonValue::Null);
    }
    return o;
}

QByteArray detailAnswer(const QJsonObject &post)
{
    return QJsonDocument(QJsonObject{{"aweme_detail", post}, {"status_code", 0}}).toJson(QJsonDocument::Compact);
}

QByteArray pageAnswer(const QList<QJsonObject> &posts, qint64 nextCursor)
{
    QJsonArray list;
    for (const QJsonObject &p : posts)
        list.append(p);
    return QJsonDocument(QJsonObject{{"status_code", 0},
                                     {"max_cursor", double(nextCursor)},
                                     {"min_cursor", 1700000000000.0},
                                     {"has_more", nextCursor ? 1 : 0},
                                     {"aweme_list", list}})
        .toJson(QJsonDocument::Compact);
}

} // namespace fixture
