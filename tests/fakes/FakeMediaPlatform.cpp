/*
 * Fakes the platform's detail API, post list, play addresses and /media/<name> on one FakeServer
 * for tests. The constructor registers every handler and only then starts the server, so no
 * request can reach a route that is not yet in place. The handlers read m_posts and m_media under
 * m_lock, and addPost, clearPosts and setMedia fill them from the test thread under the same lock.
 */
#include "fakes/FakeMediaPlatform.h"

#include "fakes/PostFixtures.h"

#include <QUrlQuery>

FakeMediaPlatform::FakeMediaPlatform()
{
    auto &s = m_server.server();
    s.Get("/aweme/v1/web/aweme/detail/", [this](const httplib::Request &req, httplib::Response &res) {
        const QString id = QString::fromStdString(req.get_param_value("aweme_id"));
        std::lock_guard<std::mutex> locker(m_lock);
        // A linear search by aweme_id, so when two added posts share an id the first one added is
        // answered.
        for (const QJsonObject &p : qAsConst(m_posts)) {
            if (p.value(QLatin1String("aweme_id")).toString() == id) {
                res.set_content(fixture::detailAnswer(p).toStdString(), "application/json; charset=utf-8");
                return;
            }
        }
        // An unknown id still gets status 0, only with a null aweme_detail.
        res.set_content(R"({"status_code":0,"aweme_detail":null})", "application/json");
    });
    s.Get("/aweme/v1/web/aweme/post/", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard<std::mutex> locker(m_lock);
        // Every added post goes on one page, in the order added, with next cursor 0.
        res.set_content(fixture::pageAnswer(m_posts, 0).toStdString(), "application/json; charset=utf-8");
    });
    s.Get("/aweme/v1/play/", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(playBody(QString::fromStdString(req.get_param_value("video_id"))).toStdString(), "video/mp4");
    });
    s.Get(R"(/media/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const QString name = QString::fromStdString(req.matches[1]);
        Media m;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            const auto it = m_media.constFind(name);
            if (it == m_media.constEnd()) {
                res.status = 404;
                res.set_content("not here", "text/plain");
                return;
            }
            // The entry is copied out so that set_content runs after the lock is released.
            m = *it;
        }
        res.status = m.status;
        res.set_content(m.body.toStdString(), m.type.toStdString());
    });
    m_server.start();
}

FakeMediaPlatform::~FakeMediaPlatform() { m_server.stop(); }

void FakeMediaPlatform::addPost(const QJsonObject &post)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_posts << post;
}

void FakeMediaPlatform::clearPosts()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_posts.clear();
}

void FakeMediaPlatform::setMedia(const QString &name, const QByteArray &body, const QByteArray &contentType, int status)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_media.insert(name, Media{body, contentType, status});
}

QByteArray FakeMediaPlatform::playBody(const QString &videoId)
{
    // For the video id "v1" the seed "PLAY1080:v1:" is 12 bytes; it doubles to 24, 48 and 96, then
    // grows by 64 per pass until it reaches 3040, the first size of at least 3000.
    QByteArray body = "PLAY1080:" + videoId.toUtf8() + ':';
    while (body.size() < 3000)
        body += body.left(64);
    return body;
}

QStringList FakeMediaPlatform::mediaRequests() const
{
    QStringList names;
    for (const RecordedRequest &r : m_server.requests())
        if (r.path.startsWith(QLatin1String("/media/")))
            names << r.path.mid(7);
    return names;
}
