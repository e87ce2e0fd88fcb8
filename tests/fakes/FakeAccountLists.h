#pragma once
// The platform's account lists for tests, on HTTPS: the account's own
// profile, likes (GET /aweme/v1/web/aweme/favorite/, by sec_user_id and
// max_cursor), favourites (POST /aweme/v1/web/aweme/listcollection/, the
// cursor in the form body), the collect folders (GET
// /aweme/v1/web/collects/list/) and a folder's posts (GET
// /aweme/v1/web/collects/video/list/, by collects_id and cursor), and play
// addresses. Every request is checked as the platform checks it (a_bogus;
// webSign when required).
#include "fakes/FakeServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class FakeAccountLists {
public:
    static QString selfPath() { return QStringLiteral("/aweme/v1/web/user/profile/self/"); }
    static QString likesPath() { return QStringLiteral("/aweme/v1/web/aweme/favorite/"); }
    static QString favouritesPath() { return QStringLiteral("/aweme/v1/web/aweme/listcollection/"); }
    static QString foldersPath() { return QStringLiteral("/aweme/v1/web/collects/list/"); }
    static QString folderPath() { return QStringLiteral("/aweme/v1/web/collects/video/list/"); }

    // The signed-in account: answered to a cookie with a sessionid.
    static QString selfSecUid() { return QStringLiteral("MS4wLjABAAAAself-account"); }
    static QString selfName() { return QStringLiteral("列表测试账号"); }

    FakeAccountLists();
    ~FakeAccountLists() { m_server.stop(); }
    void start() { m_server.start(); }
    QString host() const { return m_server.host(); }
    FakeServer &server() { return m_server; }
    void requireWebSign(bool on) { m_requireWebSign = on; }
    QStringList signingRefusals() const;

    // The pages, by their key and cursor: likes by sec_user_id, favourites
    // by nothing, the folder list by nothing, a folder by its collects id.
    void setLikes(const QString &secUserId, qint64 cursor, const QByteArray &body);
    void setFavourites(qint64 cursor, const QByteArray &body);
    void setFolders(qint64 cursor, const QByteArray &body);
    void setFolder(const QString &collectsId, qint64 cursor, const QByteArray &body);
    void clearPages();

    // A folder list page: (id, name, count) per folder.
    struct Folder {
        QString id;
        QString name;
        int count = 0;
    };
    static QByteArray foldersJson(const QList<Folder> &folders, qint64 nextCursor, bool hasMore);

    // The cursor each request to path asked for (max_cursor for likes, the
    // form body's cursor for favourites, cursor otherwise), in order.
    QStringList cursors(const QString &path) const;
    // Forgets the requests (and the favourites' form cursors).
    void clearRequests();

    static QByteArray playBody() { return QByteArray(2048, 'l'); }

private:
    FakeServer m_server{FakeServer::Scheme::Https};
    std::atomic<bool> m_requireWebSign{false};
    mutable std::mutex m_lock;
    QHash<QString, QByteArray> m_pages;   // "path|key|cursor"
    QStringList m_refusals;
    QStringList m_formCursors;   // the favourites' form body cursors, in order (a body is read after recording)
};
