#include "fakes/FakeAccountLists.h"

#include "base/Cookie.h"
#include "fakes/PlatformSigning.h"

#include <QUrlQuery>

namespace {
QString pageKey(const QString &path, const QString &key, const QString &cursor)
{
    return path + QLatin1Char('|') + key + QLatin1Char('|') + cursor;
}
} // namespace

FakeAccountLists::FakeAccountLists()
{
    auto &server = m_server.server();
    const auto refused = [this](const httplib::Request &req, httplib::Response &res) {
        if (const std::optional<fakesigning::Refusal> refusal = fakesigning::check(req, m_requireWebSign)) {
            {
                std::lock_guard<std::mutex> locker(m_lock);
                m_refusals << refusal->why;
            }
            fakesigning::answer(*refusal, res);
            return true;
        }
        return false;
    };
    server.Get(selfPath().toStdString(), [refused](const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        const QString cookie = QString::fromStdString(req.get_header_value("Cookie"));
        if (cookies::valueIn(cookie, QStringLiteral("sessionid")).isEmpty()) {
            res.set_content(u8"{\"status_code\":8,\"status_msg\":\"用户未登录\"}", "application/json");
            return;
        }
        const QString body = QStringLiteral("{\"status_code\":0,\"user\":{\"nickname\":\"%1\",\"sec_uid\":\"%2\",\"uid\":\"1\"}}")
                                 .arg(selfName(), selfSecUid());
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    });
    const auto serve = [this, refused](const QString &path, const QString &key, const QString &cursor,
                                       const httplib::Request &req, httplib::Response &res) {
        if (refused(req, res))
            return;
        QByteArray body;
        bool known = false;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            const auto it = m_pages.constFind(pageKey(path, key, cursor));
            if (it != m_pages.constEnd()) {
                known = true;
                body = *it;
            }
        }
        if (!known) {
            res.status = 404;
            res.set_content("", "text/plain");
            return;
        }
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    };
    server.Get(likesPath().toStdString(), [serve](const httplib::Request &req, httplib::Response &res) {
        serve(likesPath(), QString::fromStdString(req.get_param_value("sec_user_id")),
              QString::fromStdString(req.get_param_value("max_cursor")), req, res);
    });
    server.Post(favouritesPath().toStdString(), [this, serve](const httplib::Request &req, httplib::Response &res) {
        // The cursor is in the form body, and only there.
        const QUrlQuery form(QString::fromStdString(req.body));
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_formCursors << form.queryItemValue(QStringLiteral("cursor"));
        }
        const QString target = QString::fromStdString(req.target);
        const QUrlQuery query(target.mid(target.indexOf(QLatin1Char('?')) + 1));
        if (req.get_header_value("Content-Type") != "application/x-www-form-urlencoded" ||
            query.hasQueryItem(QStringLiteral("cursor"))) {
            res.status = 400;
            res.set_content("", "text/plain");
            return;
        }
        serve(favouritesPath(), QString(), form.queryItemValue(QStringLiteral("cursor")), req, res);
    });
    server.Get(foldersPath().toStdString(), [serve](const httplib::Request &req, httplib::Response &res) {
        serve(foldersPath(), QString(), QString::fromStdString(req.get_param_value("cursor")), req, res);
    });
    server.Get(folderPath().toStdString(), [serve](const httplib::Request &req, httplib::Response &res) {
        serve(folderPath(), QString::fromStdString(req.get_param_value("collects_id")),
              QString::fromStdString(req.get_param_value("cursor")), req, res);
    });
    server.Get("/aweme/v1/play/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(playBody().toStdString(), "video/mp4");
    });
}

QStringList FakeAccountLists::signingRefusals() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_refusals;
}

void FakeAccountLists::setLikes(const QString &secUserId, qint64 cursor, const QByteArray &body)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.insert(pageKey(likesPath(), secUserId, QString::number(cursor)), body);
}

void FakeAccountLists::setFavourites(qint64 cursor, const QByteArray &body)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.insert(pageKey(favouritesPath(), QString(), QString::number(cursor)), body);
}

void FakeAccountLists::setFolders(qint64 cursor, const QByteArray &body)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.insert(pageKey(foldersPath(), QString(), QString::number(cursor)), body);
}

void FakeAccountLists::setFolder(const QString &collectsId, qint64 cursor, const QByteArray &body)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.insert(pageKey(folderPath(), collectsId, QString::number(cursor)), body);
}

void FakeAccountLists::clearPages()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.clear();
    m_refusals.clear();
}

QByteArray FakeAccountLists::foldersJson(const QList<Folder> &folders, qint64 nextCursor, bool hasMore)
{
    QStringList items;
    for (const Folder &f : folders)
        items << QStringLiteral("{\"collects_id\":%1,\"collects_id_str\":\"%1\",\"collects_name\":\"%2\","
                                "\"total_number\":%3,\"is_normal_status\":true}")
                     .arg(f.id, f.name)
                     .arg(f.count);
    return QStringLiteral("{\"status_code\":0,\"cursor\":%1,\"has_more\":%2,\"collects_list\":[%3]}")
        .arg(nextCursor)
        .arg(hasMore ? 1 : 0)
        .arg(items.join(QLatin1Char(',')))
        .toUtf8();
}

QStringList FakeAccountLists::cursors(const QString &path) const
{
    if (path == favouritesPath()) {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_formCursors;
    }
    QStringList out;
    for (const RecordedRequest &r : m_server.requestsTo(path))
        out << QUrlQuery(r.query())
                   .queryItemValue(path == likesPath() ? QStringLiteral("max_cursor") : QStringLiteral("cursor"));
    return out;
}

void FakeAccountLists::clearRequests()
{
    m_server.clearRequests();
    std::lock_guard<std::mutex> locker(m_lock);
    m_formCursors.clear();
}
