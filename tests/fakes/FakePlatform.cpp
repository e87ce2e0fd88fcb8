#include "fakes/FakePlatform.h"

#include "fakes/PlatformSigning.h"

#include <QUrl>

#include <chrono>
#include <thread>

const QString FakePlatform::kFull = QStringLiteral("7300000000000000001");
const QString FakePlatform::kNoTitle = QStringLiteral("7300000000000000002");
const QString FakePlatform::kNoAuthor = QStringLiteral("7300000000000000003");
const QString FakePlatform::kNoVideo = QStringLiteral("7300000000000000004");
const QString FakePlatform::kEmpty = QStringLiteral("7300000000000000005");
const QString FakePlatform::kEscaped = QStringLiteral("7300000000000000006");
const QString FakePlatform::kSlash = QStringLiteral("123/");
const QString FakePlatform::kEcho = QStringLiteral("7300000000000000007");
const QString FakePlatform::kHeld = QStringLiteral("7300000000000000008");
const QString FakePlatform::kTrickle = QStringLiteral("7300000000000000010");

const QString FakePlatform::kLoginExpired = QStringLiteral("7300000000000000021");
const QString FakePlatform::kNotSignedIn = QStringLiteral("7300000000000000022");
const QString FakePlatform::kRefused = QStringLiteral("7300000000000000023");

QString FakePlatform::refusedMessage() { return QStringLiteral("参数\x1b[31m错误"); }

const QString FakePlatform::kDeleted = QStringLiteral("7300000000000000031");
const QString FakePlatform::kSelfSee = QStringLiteral("7300000000000000032");
const QString FakePlatform::kFiltered = QStringLiteral("7300000000000000033");
const QString FakePlatform::kWithheld = QStringLiteral("7300000000000000034");
const QString FakePlatform::kCaptcha = QStringLiteral("7300000000000000035");
const QString FakePlatform::kNoUifid = QStringLiteral("7300000000000000036");
const QString FakePlatform::kSignRefused = QStringLiteral("7300000000000000037");
const QString FakePlatform::kEmptyOnce = QStringLiteral("7300000000000000038");

const QString FakePlatform::kTitle = QStringLiteral("夏日 海边 <vlog>: 第1集 #旅行?");
const QString FakePlatform::kAuthor = QStringLiteral("小明同学");

namespace {
std::string utf8(const QString &s) { return s.toUtf8().toStdString(); }

// The raw value of one query key, exactly as sent (nothing decoded).
QString rawParam(const QString &target, const QString &key)
{
    const int q = target.indexOf(QLatin1Char('?'));
    if (q < 0)
        return QString();
    for (const QString &pair : target.mid(q + 1).split(QLatin1Char('&'))) {
        if (pair.startsWith(key + QLatin1Char('=')))
            return pair.mid(key.size() + 1);
    }
    return QString();
}
} // namespace

FakePlatform::FakePlatform()
{
    auto &s = m_server.server();

    // Short-link host: share addresses.
    s.Get(R"(/s/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const QString code = QString::fromStdString(req.matches[1]);
        const QString web = QStringLiteral("https://") + webHost();
        if (code == QLatin1String("slash")) {
            res.set_redirect(utf8(web + QStringLiteral("/video/123/?x=1")), 302);
        } else if (code == QLatin1String("novideo")) {
            res.set_redirect(utf8(web + QStringLiteral("/discover?previous_page=app_code_link")), 302);
        } else if (code == QLatin1String("stall")) {
            waitForRelease();
            res.set_redirect(utf8(web + QStringLiteral("/video/") + kFull + QStringLiteral("?x=1")), 302);
        } else {
            res.set_redirect(utf8(web + QStringLiteral("/video/") + code + QStringLiteral("?previous_page=app_code_link")),
                             302);
        }
    });

    // Web host: video pages (the end of a share link's redirects).
    s.Get(R"(/(video|note|discover).*)", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<!DOCTYPE html><html><head><title>video</title></head><body></body></html>",
                        "text/html; charset=utf-8");
    });

    // Web host: the detail API.
    s.Get("/aweme/v1/web/aweme/detail/", [this](const httplib::Request &req, httplib::Response &res) {
        if (refusedForSigning(req, res))
            return;
        const QString target = QString::fromStdString(req.target);
        const QString id = QUrl::fromPercentEncoding(rawParam(target, QStringLiteral("aweme_id")).toUtf8());
        if (id == kNoUifid || id == kSignRefused) {
            res.status = 403;
            res.set_content(id == kNoUifid ? "Blocked by ArgusSecurityPlugin Uifid Not Found"
                                           : "Blocked by ArgusSecurityPlugin Sign Invalid",
                            "text/plain");
            return;
        }
        if (id == kEmptyOnce && m_emptyOnceServed++ == 0) {
            res.set_content("", "application/json");
            return;
        }
        if (id == kHeld)
            waitForRelease();
        if (id == kTrickle) {
            // 2 KiB every 100 ms: never a stall, and never an end until released (or 15 s).
            res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink &sink) {
                if (m_release.waitFor(std::chrono::milliseconds(100)) || ++m_trickled > 150)
                    return false;
                const std::string piece(2048, ' ');
                return sink.write(piece.data(), piece.size());
            });
            return;
        }
        const int q = target.indexOf(QLatin1Char('?'));
        const QByteArray body = detailBody(id, QByteArray::fromStdString(req.get_header_value("Cookie")),
                                           q < 0 ? QString() : target.mid(q + 1));
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    });

    // Web host: the account's own profile, by the cookie's sessionid.
    s.Get(utf8(selfPath()), [this](const httplib::Request &req, httplib::Response &res) {
        if (refusedForSigning(req, res))
            return;
        QString session;
        for (const QString &pair : QString::fromStdString(req.get_header_value("Cookie")).split(QLatin1Char(';'))) {
            const QString t = pair.trimmed();
            if (t.startsWith(QLatin1String("sessionid=")))
                session = t.mid(10);
        }
        std::string body = R"({"status_code":8,"status_msg":"用户未登录"})";
        if (session == QLatin1String("good"))
            body = utf8(QStringLiteral(R"({"status_code":0,"user":{"uid":"42","nickname":")") + kAuthor +
                        QStringLiteral(R"("}})"));
        else if (session == QLatin1String("anonymous"))
            body = R"({"status_code":0,"user":{"uid":"42"}})";
        else if (session == QLatin1String("2483"))
            body = R"({"status_code":2483,"status_msg":""})";
        else if (session == QLatin1String("busy"))
            body = R"({"status_code":10,"status_msg":"系统繁忙"})";
        else if (session == QLatin1String("empty"))
            body.clear();
        res.set_content(body, "application/json; charset=utf-8");
    });

    // Web host: play addresses.
    s.Get("/aweme/v1/play/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(playBody().toStdString(), "video/mp4");
    });

    m_server.start();
}

bool FakePlatform::refusedForSigning(const httplib::Request &req, httplib::Response &res)
{
    const std::optional<fakesigning::Refusal> refusal = fakesigning::check(req, m_requireWebSign);
    if (!refusal)
        return false;
    {
        std::lock_guard<std::mutex> locker(m_refusalLock);
        m_refusals << refusal->why;
    }
    fakesigning::answer(*refusal, res);
    return true;
}

QStringList FakePlatform::signingRefusals() const
{
    std::lock_guard<std::mutex> locker(m_refusalLock);
    return m_refusals;
}

FakePlatform::~FakePlatform()
{
    release();
    m_server.stop();
}

void FakePlatform::waitForRelease() const
{
    // A bounded hold: a slow peer, never a hung test.
    m_release.waitFor(std::chrono::seconds(10));
}

QString FakePlatform::shareAddress(const QString &awemeId) const
{
    return QStringLiteral("https://") + shortHost() + QStringLiteral("/s/") + awemeId;
}

QString FakePlatform::slashShareAddress() const
{
    return QStringLiteral("https://") + shortHost() + QStringLiteral("/s/slash");
}

QString FakePlatform::noVideoShareAddress() const
{
    return QStringLiteral("https://") + shortHost() + QStringLiteral("/s/novideo");
}

QString FakePlatform::stallingShareAddress() const
{
    return QStringLiteral("https://") + shortHost() + QStringLiteral("/s/stall");
}

QString FakePlatform::videoIdFor(const QString &awemeId)
{
    QString tail = awemeId;
    tail.remove(QLatin1Char('/'));
    return QStringLiteral("v0200fg10000") + tail.right(6) + QStringLiteral("abc");
}

QByteArray FakePlatform::playBody()
{
    QByteArray body;
    for (int i = 0; i < 3000; ++i)
        body.append(char('a' + i % 26));
    return body;
}

QByteArray FakePlatform::detailBody(const QString &awemeId, const QByteArray &cookie, const QString &query) const
{
    if (awemeId == kEmpty)
        return QByteArray();
    if (awemeId == kLoginExpired)
        return R"({"status_code":2483,"status_msg":"","aweme_detail":null})";
    if (awemeId == kNotSignedIn)
        return R"({"status_code":8,"status_msg":"用户未登录","aweme_detail":null})";
    if (awemeId == kRefused)
        return R"({"status_code":5,"status_msg":"参数[31m错误","aweme_detail":null})";
    if (awemeId == kDeleted)
        return R"({"status_code":0,"aweme_detail":null,"filter_detail":{"aweme_id":"1","filter_reason":"core_dep"}})";
    if (awemeId == kSelfSee)
        return R"({"status_code":0,"aweme_detail":null,"filter_detail":{"filter_reason":"status_self_see"}})";
    if (awemeId == kFiltered)
        return R"({"status_code":0,"aweme_detail":null,"filter_detail":{"filter_reason":"region_block"}})";
    if (awemeId == kWithheld)
        return R"({"status_code":0,"aweme_detail":null})";
    if (awemeId == kCaptcha)
        return R"({"code":10000,"from":"shark_admin","type":"verify","verify_center_decision_conf":"{\"region\":\"cn\"}","verify_ticket":"t1"})";
    const QString vid = videoIdFor(awemeId);
    // The texts as the platform writes them: "&" as \u0026, quotes escaped.
    const QString title = awemeId == kEscaped ? QStringLiteral(R"(Sunset <over> the \"bay\"? yes\n\u00e9t\u00e9 \u0026 \"end)") : kTitle;
    QString body = QStringLiteral(R"({"aweme_detail":{"aweme_id":")") + awemeId +
                   QStringLiteral(R"(","desc":"海边 #旅行","create_time":1706716800,)");
    if (awemeId != kNoTitle)
        body += QStringLiteral(R"("preview_title":")") + title + QStringLiteral(R"(",)");
    if (awemeId != kNoAuthor)
        body += QStringLiteral(R"("author":{"uid":"42","follower_count":12000,"max_follower_count":12034,)"
                               R"("nickname":")") +
                kAuthor + QStringLiteral(R"(","signature":"你好: 世界"},)");
    body += QStringLiteral(R"("video":{"play_addr":{)");
    if (awemeId != kNoVideo)
        body += QStringLiteral(R"("uri":")") + vid + QStringLiteral(R"(",)");
    body += QStringLiteral(R"("url_list":[)");
    if (awemeId != kNoVideo)
        body += QStringLiteral(R"("https://)") + webHost() + QStringLiteral(R"(/aweme/v1/play/?video_id=)") + vid +
                QStringLiteral(R"(\u0026line=0\u0026ratio=540p\u0026watermark=0")");
    body += QStringLiteral("]}}");
    if (awemeId == kEcho)
        body += QStringLiteral(R"(,"request":{"cookie":")") + QString::fromUtf8(cookie) +
                QStringLiteral(R"(","query":")") + query + QStringLiteral(R"("})");
    body += QStringLiteral(R"(},"status_code":0})");
    return body.toUtf8();
}
