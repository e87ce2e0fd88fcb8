/*
 * Fakes the post list and the collection list over HTTPS, together with a start page whose script
 * adds a page_token to each /aweme/ request the page makes. A test stores page bodies by key
 * (cursor, author/cursor or mix:id/cursor), and may also set per-author refusals and an X-Bogus
 * check; all of these sit under m_lock, which the shared listing handler takes too. For each
 * request the handler checks, in this order: the page token, then a_bogus/webSign, then X-Bogus,
 * then the author status, then the page lookup, then the page's forced failures. pageJson,
 * realisticPage and collectionJson build the bodies that the test stores.
 */
#include "fakes/FakePostList.h"

#include <QRandomGenerator>

#include "fakes/PlatformSigning.h"

#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A JSON string as the platform writes it: quotes, backslashes and control
// characters escaped, "&", "<" and ">" as \u0026, \u003c and \u003e.
QString jstr(const QString &s)
{
    // The result includes its surrounding quotes, so callers put it straight in as a JSON value.
    QString out = QStringLiteral("\"");
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '&': out += QStringLiteral("\\u0026"); break;
        case '<': out += QStringLiteral("\\u003c"); break;
        case '>': out += QStringLiteral("\\u003e"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else if (c.unicode() == 0xe9)
                out += QStringLiteral("\\u00e9");  // some non-ASCII comes escaped as well
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

using Members = std::vector<std::pair<QString, QString>>;

// Writes JSON text by hand so that escaping and member order can be controlled. With shuffled set,
// members are permuted by an mt19937 with a fixed seed, so a given sequence of obj calls gives the
// same order on every run with the same standard library.
struct Writer {
    bool shuffled = false;
    std::mt19937 rng{20240131};

    // Members is taken by value, so the shuffle never reorders the caller's list.
    QString obj(Members m)
    {
        if (shuffled)
            std::shuffle(m.begin(), m.end(), rng);
        QStringList parts;
        for (const auto &kv : m)
            parts << QLatin1Char('"') + kv.first + QStringLiteral("\":") + kv.second;
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    static QString arr(const QStringList &items) { return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'); }

    // A signed CDN address, about 520 characters, with its "&" escaped.
    static QString cdnUrl(const QString &uri, int gear, int n)
    {
        // Appends base-36 pieces, each below 1000000007, until the signature holds at least 360
        // characters.
        QString sig;
        for (int i = 0; sig.size() < 360; ++i)
            sig += QString::number((gear * 7919 + n * 104729 + i * 15485863) % 1000000007, 36);
        return jstr(QStringLiteral("https://v%1-web.douyinvod.com/%2/video/tos/cn/%3/?a=6383&ch=10010&cr=3&dr=0&lr=all"
                                   "&cd=0%7C0%7C0%7C0&cv=1&br=%4&bt=%4&cs=0&ds=4&ft=LjhJEL998xIouEfmD0P5H4eaciDXtGtM"
                                   "&mime_type=video_mp4&qs=0&rc=%5&l=2024013116000001&btag=e00030000")
                        .arg(n + 3)
                        .arg(sig.left(32), uri)
                        .arg(900 + gear * 37)
                        .arg(sig));
    }

    // Five CDN addresses per play address; data_size and file_hash vary with gear, so every gear
    // differs.
    QString playAddr(const QString &uri, int gear)
    {
        QStringList urls;
        for (int n = 0; n < 5; ++n)
            urls << cdnUrl(uri, gear, n);
        return obj({{"uri", jstr(uri)},
                    {"url_list", arr(urls)},
                    {"width", "1080"},
                    {"height", "1920"},
                    {"data_size", QString::number(4200000 + gear * 1000)},
                    {"file_hash", jstr(QStringLiteral("a1b2c3d4e5f6%1").arg(gear))}});
    }

    // Builds one full post: 20 bit-rate gears, author, music, topic, chapters, mix and series
    // info, statistics, and images only for an image post.
    QString post(const FakeVideo &v, const QString &author, const QString &musicOwner, bool imagePost, int index)
    {
        QStringList gears;
        // The gears run from normal_540_0 to normal_1680_0 in steps of 60. Each has its own uri
        // (v.uri plus "_g<g>"), and is_h265 alternates, starting at 0.
        for (int g = 0; g < 20; ++g)
            gears << obj({{"gear_name", jstr(QStringLiteral("normal_%1_0").arg(540 + g * 60))},
                          {"quality_type", QString::number(g + 1)},
                          {"bit_rate", QString::number(900000 + g * 37000)},
                          {"play_addr", playAddr(v.uri + QStringLiteral("_g%1").arg(g), g)},
                          {"is_h265", g % 2 ? "1" : "0"}});
        // The main play address uses gear 99. An image post plays "music-of-image-post" instead of
        // the video's uri.
        const QString video = obj({{"play_addr", playAddr(imagePost ? QStringLiteral("music-of-image-post") : v.uri, 99)},
                                   {"cover", obj({{"uri", jstr("tos-cn-p-0015/cover" + v.awemeId)},
                                                  {"url_list", arr({cdnUrl("cover", 1, 1)})}})},
                                   {"height", "1920"},
                                   {"width", "1080"},
                                   {"ratio", jstr("1080p")},
                                   {"duration", "15000"},
                                   {"bit_rate", arr(gears)}});
        const QString authorObj = obj({{"uid", jstr("88001")},
                                       {"avatar_schema_list", "null"},
                                       {"nickname", jstr(author)},
                                       {"familiar_visitor_user", "null"},
                                       {"follower_request_status", "0"},
                                       {"follow_status", "0"},
                                       {"sec_uid", jstr("MS4wLjABAAAArealistic")},
                                       {"signature", jstr("简介: 每天更新 & 分享")}});
        const QString music = obj({{"id", "7001"},
                                   {"title", jstr("@" + musicOwner + "创作的原声")},
                                   {"author", jstr(musicOwner)},
                                   {"owner_nickname", jstr(musicOwner)},
                                   {"play_url", obj({{"uri", jstr("https://sf.douyinstatic.com/obj/music.mp3")},
                                                     {"url_list", arr({cdnUrl("music", 2, 2)})}})}});
        // A small desc/timestamp object, shared by the chapter list and the recommended points.
        const auto descObj = [this](const QString &d) { return obj({{"desc", jstr(d)}, {"timestamp", "0"}}); };
        Members m{{"aweme_id", jstr(v.awemeId)},
                  {"desc", jstr(v.desc)},
                  {"create_time", QString::number(v.createTime)},
                  {"author", authorObj},
                  {"music", music},
                  {"cha_list", arr({obj({{"cha_name", jstr("话题")}, {"desc", jstr("挑战说明 " + QString::number(index))}})})},
                  {"chapter_list", arr({descObj("开场"), descObj("正片"), descObj("结尾")})},
                  {"recommend_chapter_info",
                   obj({{"recommend_chapter_list",
                         arr({obj({{"desc", jstr("推荐章节")},
                                   {"points", arr({descObj("要点一"), descObj("要点二")})}})})}})},
                  {"related_video_extra", obj({{"desc", jstr("相关视频")}})},
                  {"mix_info", obj({{"mix_id", jstr("7310000000000000001")}, {"desc", jstr("合集简介")}})},
                  {"series_info", obj({{"series_id", jstr("7320000000000000001")}, {"desc", jstr("短剧简介")}})},
                  {"video", video},
                  {"statistics", obj({{"digg_count", "12"}, {"comment_count", "3"}, {"share_count", "1"}})}};
        // The "images" member is always present: an array for an image post, and null otherwise.
        if (imagePost)
            m.push_back({"images", arr({obj({{"uri", jstr("tos-cn-i-0813/image")},
                                             {"url_list", arr({cdnUrl("image", 3, 3)})},
                                             {"width", "1080"},
                                             {"height", "1440"}})})});
        else
            m.push_back({"images", "null"});
        return obj(m);
    }
};

} // namespace

namespace {
// FNV-1a over the text's UTF-16 code units, as the start page's script computes it.
QByteArray pageTokenOf(const QByteArray &seed, const QString &pathAndQuery)
{
    // Hashes seed + "|" + path and query, the same text the page script hashes. Multiplying as
    // quint32 matches Math.imul(...)>>>0. Both sides emit lowercase hex with no padding, so a
    // token from the script compares equal byte for byte.
    const QString text = QString::fromLatin1(seed) + QLatin1Char('|') + pathAndQuery;
    quint32 h = 2166136261u;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return QByteArray::number(h, 16);
}
} // namespace

bool FakePostList::hasPageToken(const QString &target) const
{
    // Only the last "&page_token=" counts, and at must be above 0, so a target whose only
    // parameter is page_token is not accepted. The 12 skipped characters are the length of
    // "&page_token=".
    const int at = target.lastIndexOf(QStringLiteral("&page_token="));
    return at > 0 && target.mid(at + 12).toLatin1() == pageTokenOf(m_pageSeed, target.left(at));
}

FakePostList::FakePostList(const char *certName)
    : m_server(FakeServer::Scheme::Https, certName)
{
    // Each instance gets a fresh random seed and cookie, so a token computed for one instance does
    // not verify on another.
    m_pageSeed = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_pageCookie = "pageSecret" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_server.server().Get("/", [this](const httplib::Request &, httplib::Response &res) {
        // The start page waits up to 30 s on m_startFree, so a test can hold the page open; the
        // bound keeps a held page from hanging a test.
        m_startFree.waitFor(std::chrono::seconds(30));
        // The script wraps both fetch and XMLHttpRequest.open. Any address whose path starts with
        // /aweme/ gets page_token=token(path+search), joined with "&" if a query exists and "?"
        // otherwise; all other addresses pass through unchanged.
        const std::string page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>抖音</title>
<script>
(function () {
  var seed = ")" + m_pageSeed.toStdString() + R"(";
  function token(text) {
    var s = seed + "|" + text, h = 2166136261;
    for (var i = 0; i < s.length; i++) { h ^= s.charCodeAt(i); h = Math.imul(h, 16777619) >>> 0; }
    return h.toString(16);
  }
  function signed(url) {
    var u = new URL(url, location.href);
    if (u.pathname.indexOf("/aweme/") !== 0) return url;
    var text = u.pathname + u.search;
    return u.origin + text + (u.search ? "&" : "?") + "page_token=" + token(text);
  }
  var fetchOf = window.fetch;
  window.fetch = function (input, init) {
    return fetchOf.call(this, typeof input === "string" ? signed(input) : new Request(signed(input.url), input), init);
  };
  var openOf = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (method, url) {
    var args = Array.prototype.slice.call(arguments);
    args[1] = signed(String(url));
    return openOf.apply(this, args);
  };
})();
</script></head><body>首页</body></html>)";
        // The cookie lasts one day (86400 s) and, with Secure, is sent only over HTTPS.
        res.set_header("Set-Cookie", "page_cookie=" + m_pageCookie.toStdString() + "; Path=/; Secure; Max-Age=86400");
        res.set_content(page, "text/html; charset=utf-8");
    });
    // One handler serves both list paths. It first waits up to 10 s on m_free, so a test can hold
    // list answers.
    const auto listing = [this](const httplib::Request &req, httplib::Response &res) {
        m_free.waitFor(std::chrono::seconds(10));
        const bool pageSigned = hasPageToken(QString::fromStdString(req.target));
        // A request without a valid token is refused unless the mode is Accepted. Each refusal is
        // recorded as "no page token"; Required answers 403, and any other refusing mode answers
        // an empty 200.
        if (!pageSigned && m_pageMode != int(PageTokens::Accepted)) {
            {
                std::lock_guard<std::mutex> locker(m_lock);
                m_refusals << QStringLiteral("no page token");
            }
            if (m_pageMode == int(PageTokens::Required)) {
                res.status = 403;
                res.set_content("Blocked by ArgusSecurityPlugin Sign Invalid", "text/plain");
            } else {
                res.set_content("", "application/json");
            }
            return;
        }
        // A page-signed request skips the a_bogus/webSign check entirely.
        const std::optional<fakesigning::Refusal> signing =
            pageSigned ? std::nullopt : fakesigning::check(req, m_requireWebSign);
        if (signing) {
            {
                std::lock_guard<std::mutex> locker(m_lock);
                m_refusals << signing->why;
            }
            fakesigning::answer(*signing, res);
            return;
        }
        const QString target = QString::fromStdString(req.target);
        // The collection path is keyed by mix_id and cursor; the post list is keyed by sec_user_id
        // and max_cursor.
        const bool mix = req.path == collectionPath().toStdString();
        const QString cursor = QString::fromStdString(req.get_param_value(mix ? "cursor" : "max_cursor"));
        const QString owner = QString::fromStdString(req.get_param_value(mix ? "mix_id" : "sec_user_id"));
        std::function<QString(const QString &)> expected;
        QByteArray body;
        bool known = false;
        bool fail = false;
        int status = 200;
        QPair<int, QByteArray> refusal{0, QByteArray()};
        {
            std::lock_guard<std::mutex> locker(m_lock);
            // The check function is copied out under the lock, so the X-Bogus check below runs
            // without holding it.
            expected = m_expected;
            // An author with no status set gets {0, ""}, which the check below treats as not
            // refused.
            refusal = m_authorStatus.value(owner, refusal);
            // For example, sec_user_id "A" with max_cursor 0 tries "A/0" first and, for the post
            // list only, falls back to the page stored by setPage under "0". Collections have no
            // fallback.
            auto it = m_pages.find((mix ? QStringLiteral("mix:") : QString()) + owner + QLatin1Char('/') + cursor);
            if (it == m_pages.end() && !mix)
                it = m_pages.find(cursor);
            if (it != m_pages.end()) {
                known = true;
                // served is counted on every hit, even ones refused later by X-Bogus or author
                // status. With failFirst 2, the first two hits are marked to fail and the third
                // gets the body.
                fail = it->served < it->failFirst;
                ++it->served;
                body = it->body;
                status = it->status;
            }
        }
        // A page signed here carries a_bogus (checked above); one the maker's
        // service signed carries its X-Bogus.
        if (expected && !pageSigned && !target.contains(QStringLiteral("&a_bogus="))) {
            const int at = target.indexOf(QStringLiteral("&X-Bogus="));
            // The expected value is computed over the base URL plus the target up to "&X-Bogus=".
            // The 9 skipped characters are that marker's length. A missing marker (at < 0) or a
            // mismatch gets an empty 200.
            const QString unsignedAddress = m_server.baseUrl() + target.left(at);
            if (at < 0 || target.mid(at + 9) != expected(unsignedAddress)) {
                res.set_content("", "application/json");
                return;
            }
        }
        // An author status overrides even a stored page. Retry-After is sent only when the test
        // gave one.
        if (refusal.first) {
            res.status = refusal.first;
            if (!refusal.second.isEmpty())
                res.set_header("Retry-After", refusal.second.toStdString());
            res.set_content("", "text/plain");
            return;
        }
        // The page is looked up only after every check above, so a missing page is reported as 404
        // and only then.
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
        // A per-page status set with setAuthorPage is answered with the stored body as plain text.
        if (status != 200) {
            res.status = status;
            res.set_content(body.toStdString(), "text/plain");
            return;
        }
        res.set_content(body.toStdString(), "application/json; charset=utf-8");
    };
    // Both paths share the listing handler; the collection check inside it tells them apart.
    m_server.server().Get(path().toStdString(), listing);
    m_server.server().Get(collectionPath().toStdString(), listing);
    m_server.server().Get("/aweme/v1/play/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(playBody().toStdString(), "video/mp4");
    });
}

QStringList FakePostList::signingRefusals() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_refusals;
}

QList<FakeVideo> FakePostList::videos(int n, const QString &tag, qint64 firstTime)
{
    QList<FakeVideo> list;
    for (int i = 0; i < n; ++i) {
        FakeVideo v;
        // The id is "73", a 4-digit zero-padded index, then qHash(tag) % 100000. For example, i =
        // 3 gives "730003" followed by that suffix, which is the same for every post of one tag.
        v.awemeId = QStringLiteral("73%1%2").arg(i, 4, 10, QLatin1Char('0')).arg(qHash(tag) % 100000);
        v.desc = QStringLiteral("%1 第%2条 #话题").arg(tag).arg(i + 1);
        // Each later post is one day (86400 s) older than the one before.
        v.createTime = firstTime - qint64(i) * 86400;
        // For example, tag "a" and i = 0 give "v0200fg10000a001": the index is 1-based and padded
        // to three digits.
        v.uri = QStringLiteral("v0200fg10000%1%2").arg(tag).arg(i + 1, 3, 10, QLatin1Char('0'));
        list << v;
    }
    return list;
}

QByteArray FakePostList::pageJson(const QList<FakeVideo> &videos, std::optional<qint64> nextCursor,
                                  const QString &author, const QString &extraDesc)
{
    QString s = QStringLiteral("{\"status_code\":0,\"min_cursor\":1700000000000,");
    // Without nextCursor there is no max_cursor member. has_more is 1 only when nextCursor is set
    // and nonzero.
    if (nextCursor)
        s += QStringLiteral("\"max_cursor\":%1,").arg(*nextCursor);
    s += QStringLiteral("\"has_more\":%1,\"aweme_list\":[").arg(nextCursor && *nextCursor != 0 ? 1 : 0);
    for (int i = 0; i < videos.size(); ++i) {
        const FakeVideo &v = videos.at(i);
        if (i)
            s += QLatin1Char(',');
        // desc and the author name are pasted without escaping, so they must already be valid
        // inside a JSON string.
        s += QStringLiteral("{\"aweme_id\":\"%1\",\"desc\":\"%2\",\"create_time\":%3,").arg(v.awemeId, v.desc).arg(v.createTime);
        if (v.pinned)
            s += QStringLiteral("\"is_top\":1,");
        // A post's own author overrides the page author. With neither one, the post has no author
        // member.
        const QString postAuthor = v.author.isEmpty() ? author : v.author;
        if (!postAuthor.isEmpty())
            s += QStringLiteral("\"author\":{\"uid\":\"88001\",\"avatar_thumb\":{\"uri\":\"100x100/aweme-avatar/x\"},"
                                "\"follower_request_status\":0,\"follow_status\":0,\"nickname\":\"%1\","
                                "\"sec_uid\":\"MS4wLjABAAAAtest\"},")
                     .arg(postAuthor);
        // An image post lists v.images images, numbered from 1, and plays "music-of-<aweme id>"
        // instead of its uri.
        if (v.images > 0) {
            QStringList images;
            for (int k = 1; k <= v.images; ++k)
                images << QStringLiteral("{\"url_list\":[\"https://example.invalid/image/%1_%2.jpeg\"],"
                                         "\"width\":1080,\"height\":1440}")
                              .arg(v.awemeId)
                              .arg(k);
            s += QStringLiteral("\"images\":[") + images.join(QLatin1Char(',')) + QStringLiteral("],");
        }
        s += QStringLiteral("\"music\":{\"id\":7001,\"title\":\"原声\"},"
                            "\"video\":{\"play_addr\":{\"uri\":\"%1\",\"url_list\":[\"https://example.invalid/play/?video_id=%1\"],"
                            "\"width\":720,\"height\":1280},\"duration\":15000},"
                            "\"statistics\":{\"digg_count\":12,\"comment_count\":3}}")
                 .arg(v.images > 0 ? QStringLiteral("music-of-") + v.awemeId : v.uri);
    }
    s += QStringLiteral("],\"time_list\":null,\"log_pb\":{\"impr_id\":\"20240131160000\"}");
    // mix_info is added only when extraDesc is given.
    if (!extraDesc.isEmpty())
        s += QStringLiteral(",\"mix_info\":{\"desc\":\"%1\"}").arg(extraDesc);
    s += QStringLiteral(",\"post_serial\":1}");
    return s.toUtf8();
}

QByteArray FakePostList::realisticPage(const QList<FakeVideo> &videos, qint64 nextCursor, const QString &author,
                                       const QString &musicOwner, bool shuffled, int imagePost)
{
    Writer w;
    w.shuffled = shuffled;
    QStringList posts;
    // Only the post at index imagePost is an image post; an index outside the list makes none of
    // them one.
    for (int i = 0; i < videos.size(); ++i)
        posts << w.post(videos.at(i), author, musicOwner, i == imagePost, i);
    return w.obj({{"status_code", "0"},
                  {"min_cursor", "1700000000000"},
                  {"max_cursor", QString::number(nextCursor)},
                  {"has_more", nextCursor ? "1" : "0"},
                  {"aweme_list", Writer::arr(posts)},
                  {"time_list", "null"},
                  {"log_pb", w.obj({{"impr_id", jstr("20240131160000")}})},
                  {"request_item_cursor", "0"},
                  {"post_serial", "1"},
                  {"replace_series_cover", "1"}})
        .toUtf8();
}

void FakePostList::setPage(qint64 cursor, const QByteArray &body, int failFirst)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Stored under the bare cursor, which the post list falls back to. Storing again replaces the
    // page and resets served to 0.
    m_pages.insert(QString::number(cursor), Page{body, failFirst, 0});
}

void FakePostList::setAuthorPage(const QString &secUserId, qint64 cursor, const QByteArray &body, int status)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Keyed "<secUserId>/<cursor>". The status is answered with the body as plain text whenever it
    // is not 200.
    m_pages.insert(secUserId + QLatin1Char('/') + QString::number(cursor), Page{body, 0, 0, status});
}

void FakePostList::setAuthorStatus(const QString &secUserId, int status, const QByteArray &retryAfter)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // A status of 0 leaves the author's requests unrefused, because the handler tests
    // refusal.first.
    m_authorStatus.insert(secUserId, qMakePair(status, retryAfter));
}

void FakePostList::setCollectionPage(const QString &mixId, qint64 cursor, const QByteArray &body)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Keyed "mix:<mixId>/<cursor>", matching what the handler builds from mix_id and cursor.
    m_pages.insert(QStringLiteral("mix:") + mixId + QLatin1Char('/') + QString::number(cursor), Page{body, 0, 0});
}

QByteArray FakePostList::collectionJson(const QList<FakeVideo> &videos, qint64 nextCursor, bool hasMore)
{
    // The post list's page with the collection's own cursor and has_more.
    QByteArray page = pageJson(videos, std::nullopt, QStringLiteral("合集作者"));
    // pageJson without a cursor always writes "has_more":0, so that text is removed and the
    // collection's own members are put at the front. For example, cursor 5 with more pages gives
    // {"cursor":5,"has_more":1,"status_code":0,...
    page.replace("\"has_more\":0,", QByteArray());
    page.insert(1, QStringLiteral("\"cursor\":%1,\"has_more\":%2,").arg(nextCursor).arg(hasMore ? 1 : 0).toUtf8());
    return page;
}

void FakePostList::clearPages()
{
    std::lock_guard<std::mutex> locker(m_lock);
    // Pages and author statuses are cleared; the signature check and the recorded refusals are
    // kept.
    m_pages.clear();
    m_authorStatus.clear();
}

void FakePostList::setSignatureCheck(std::function<QString(const QString &)> expected)
{
    std::lock_guard<std::mutex> locker(m_lock);
    // An empty function turns the X-Bogus check off, because the handler tests it before use.
    m_expected = std::move(expected);
}

QStringList FakePostList::requestedCursors() const
{
    QStringList cursors;
    // Reads the max_cursor of each recorded page request; a request without one contributes an
    // empty string.
    for (const RecordedRequest &r : pageRequests())
        cursors << QUrlQuery(r.query()).queryItemValue(QStringLiteral("max_cursor"));
    return cursors;
}
