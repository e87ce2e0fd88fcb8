#pragma once
// The platform for posts with everything they hold, over HTTPS on one
// FakeServer (web host 127.0.0.1:PORT): the detail API and the post-list API
// answer the posts the test added (built with fixture::post), play addresses
// answer a body made from their video id, and /media/<name> answers what the
// test set for that name (status, body, Content-Type). Every request is
// recorded (server().requests()).
#include "fakes/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <mutex>

class FakeMediaPlatform {
public:
    FakeMediaPlatform();   // starts the server
    ~FakeMediaPlatform();
    FakeMediaPlatform(const FakeMediaPlatform &) = delete;
    FakeMediaPlatform &operator=(const FakeMediaPlatform &) = delete;

    FakeServer &server() { return m_server; }
    QString webHost() const { return m_server.host(); }
    QString base() const { return QStringLiteral("https://") + webHost(); }
    // https://127.0.0.1:PORT/media/<name>
    QString media(const QString &name) const { return base() + QStringLiteral("/media/") + name; }

    // A post for the detail API (by its aweme_id) and for the post list (every
    // post added, in order, on one page whose next cursor is 0).
    void addPost(const QJsonObject &post);
    void clearPosts();

    // What /media/<name> answers.
    void setMedia(const QString &name, const QByteArray &body, const QByteArray &contentType = "video/mp4",
                  int status = 200);

    // The body of the play address of a video id.
    static QByteArray playBody(const QString &videoId);
    // Requests to /media/<name>, in order (names only).
    QStringList mediaRequests() const;

private:
    struct Media {
        QByteArray body;
        QByteArray type;
        int status = 200;
    };
    FakeServer m_server;
    mutable std::mutex m_lock;
    QList<QJsonObject> m_posts;
    QHash<QString, Media> m_media;
};
