#include "fakes/FakePostList.h"

#include <QUrlQuery>
#include <chrono>
#include <thread>

FakePostList::FakePostList()
{
    m_server.server().Get(path().toStdString(), [this](const httplib::Request &req, httplib::Response &res) {
        m_free.waitFor(std::chrono::seconds(10));
        const QString target = QString::fromStdString(req.target);
        const QString cursor = QString::fromStdString(req.get_param_value("max_cursor"));
        std::function<QString(const QString &)> expected;
        QByteArray body;
        bool known = false;
        bool fail = false;
        {
            std::lock_guard<std::mutex> locker(m_lock);
            expected = m_expected;
            auto it = m_pages.find(cursor);
            if (it != m_pages.end()) {
                known = true;
                fail = it->served < it->failFirst;
                ++it->served;
                body = it->body;
            }
        }
        if (expected) {
            const int at = target.indexOf(QStringLiteral("&X-Bogus="));
            const QString unsignedAddress = m_server.baseUrl() + target.left(at);
            if (at < 0 || target.mid(at + 9) != expected(unsignedAddress)) {
                res.set_content("", "application/json");
                return;
            }
        }
        if (!known) {
            res.status = 404;
            res.set_content("", "text/plain");
            return;
        }
        if (fail) {
            res.status = 503;
            res.set_content("busy", "text/plain");
            return;
        }
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    });
}

QList<FakeVideo> FakePostList::videos(int n, const QString &tag, qint64 firstTime)
{
    QList<FakeVideo> list;
    for (int i = 0; i < n; ++i) {
        FakeVideo v;
        v.awemeId = QStringLiteral("73%1%2").arg(i, 4, 10, QLatin1Char('0')).arg(qHash(tag) % 100000);
        v.desc = QStringLiteral("%1 第%2条 #话题").arg(tag).arg(i + 1);
        v.createTime = firstTime - qint64(i) * 86400;
        v.uri = QStringLiteral("v0200fg10000%1%2").arg(tag).arg(i + 1, 3, 10, QLatin1Char('0'));
        list << v;
    }
    return list;
}

QByteArray FakePostList::pageJson(const QList<FakeVideo> &videos, std::optional<qint64> nextCursor,
                                  const QString &author, const QString &extraDesc)
{
    QString s = QStringLiteral("{\"status_code\":0,\"min_cursor\":1700000000000,");
    if (nextCursor)
        s += QStringLiteral("\"max_cursor\":%1,").arg(*nextCursor);
    s += QStringLiteral("\"has_more\":%1,\"aweme_list\":[").arg(nextCursor && *nextCursor != 0 ? 1 : 0);
    for (int i = 0; i < videos.size(); ++i) {
        const FakeVideo &v = videos.at(i);
        if (i)
            s += QLatin1Char(',');
        s += QStringLiteral("{\"aweme_id\":\"%1\",\"desc\":\"%2\",\"create_time\":%3,").arg(v.awemeId, v.desc).arg(v.createTime);
        if (!author.isEmpty())
            s += QStringLiteral("\"author\":{\"uid\":\"88001\",\"avatar_thumb\":{\"uri\":\"100x100/aweme-avatar/x\"},"
                                "\"follower_request_status\":0,\"follow_status\":0,\"nickname\":\"%1\","
                                "\"sec_uid\":\"MS4wLjABAAAAtest\"},")
                     .arg(author);
        s += QStringLiteral("\"music\":{\"id\":7001,\"title\":\"原声\"},"
                            "\"video\":{\"play_addr\":{\"uri\":\"%1\",\"url_list\":[\"https://example.invalid/play/?video_id=%1\"],"
                            "\"width\":720,\"height\":1280},\"duration\":15000},"
                            "\"statistics\":{\"digg_count\":12,\"comment_count\":3}}")
                 .arg(v.uri);
    }
    s += QStringLiteral("],\"time_list\":null,\"log_pb\":{\"impr_id\":\"20240131160000\"}");
    if (!extraDesc.isEmpty())
        s += QStringLiteral(",\"mix_info\":{\"desc\":\"%1\"}").arg(extraDesc);
    s += QStringLiteral(",\"post_serial\":1}");
    return s.toUtf8();
}

void FakePostList::setPage(qint64 cursor, const QByteArray &body, int failFirst)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.insert(QString::number(cursor), Page{body, failFirst, 0});
}

void FakePostList::clearPages()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_pages.clear();
}

void FakePostList::setSignatureCheck(std::function<QString(const QString &)> expected)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_expected = std::move(expected);
}

QStringList FakePostList::requestedCursors() const
{
    QStringList cursors;
    for (const RecordedRequest &r : pageRequests())
        cursors << QUrlQuery(r.query()).queryItemValue(QStringLiteral("max_cursor"));
    return cursors;
}
