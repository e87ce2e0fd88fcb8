#include "parsing/PlatformProfile.h"

#include "parsing/ApiRequest.h"

#include <QUrl>
#include <QUrlQuery>

namespace platform {

// Chrome on macOS, the same browser kDetailBrowser describes. kBrowserB adds the Edg suffix to
// match kListBrowser's browser_name "Edge", so each User-Agent agrees with the query it goes with.
const QString kBrowserA = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/121.0.0.0 Safari/537.36");
const QString kBrowserB = kBrowserA + QStringLiteral(" Edg/121.0.0.0");

namespace {
// webHost may carry a port; webVideoId compares host and port against it.
QString web(const Profile &p) { return QStringLiteral("https://") + p.webHost; }
} // namespace

std::optional<QString> noteId(const QString &finalAddress)
{
    static const QRegularExpression note(QStringLiteral("/note/(\\d+)"));
    const QRegularExpressionMatch m = note.match(finalAddress);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> webVideoId(const Profile &p, const QString &text)
{
    static const QRegularExpression videoPath(QStringLiteral("^/(?:video|note)/(\\d+)/?$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QRegularExpressionMatchIterator it = pattern::shareAddress().globalMatch(text);
    while (it.hasNext()) {
        // StrictMode makes an address with characters a URL may not hold invalid, so it is skipped
        // rather than repaired.
        const QUrl url(it.next().captured(0), QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            continue;
        const QString authority = url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
        if (authority.compare(p.webHost, Qt::CaseInsensitive) != 0)
            continue;
        // The path pattern is anchored at both ends, so "/video/123/comments" fails here and falls
        // through to modal_id.
        const QRegularExpressionMatch m = videoPath.match(url.path());
        if (m.hasMatch())
            return m.captured(1);
        // An absent modal_id reads as empty, and the digits pattern needs at least one digit, so
        // an absent or non-numeric value moves on to the next address.
        const QString modal = QUrlQuery(url).queryItemValue(QStringLiteral("modal_id"));
        if (digits.match(modal).hasMatch())
            return modal;
    }
    return std::nullopt;
}

QString insertable(const QString &id)
{
    // Unreserved characters and "/" stay as they are; everything else is UTF-8 percent-encoded, so
    // "a&b" becomes "a%26b". The result is pure ASCII, so fromLatin1 is exact.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral("/")));
}

namespace {
using Pairs = QList<QPair<QString, QString>>;

// The browser the detail query describes, after its own leading parameters.
const Pairs kDetailBrowser = {
    {"pc_client_type", "1"}, {"version_code", "190500"}, {"version_name", "19.5.0"}, {"cookie_enabled", "true"},
    {"screen_width", "1512"}, {"screen_height", "982"}, {"browser_language", "zh-CN"},
    {"browser_platform", "MacIntel"}, {"browser_name", "Chrome"}, {"browser_version", "121.0.0.0"},
    {"browser_online", "true"}, {"engine_name", "Blink"}, {"engine_version", "121.0.0.0"}, {"os_name", "Mac OS"},
    {"os_version", "10.15.7"}, {"cpu_core_num", "8"}, {"device_memory", "8"}, {"platform", "PC"},
    {"downlink", "10"}, {"effective_type", "4g"}, {"round_trip_time", "100"}};

// The browser the post-list and collection queries describe.
const Pairs kListBrowser = {
    {"pc_client_type", "1"}, {"version_code", "170400"}, {"version_name", "17.4.0"}, {"cookie_enabled", "true"},
    {"screen_width", "1512"}, {"screen_height", "982"}, {"browser_language", "zh-CN"},
    {"browser_platform", "MacIntel"}, {"browser_name", "Edge"}, {"browser_version", "121.0.0.0"},
    {"browser_online", "true"}, {"engine_name", "Blink"}, {"engine_version", "121.0.0.0"}, {"os_name", "Mac OS"},
    {"os_version", "10.15.7"}, {"cpu_core_num", "8"}, {"device_memory", "8"}, {"platform", "PC"},
    {"downlink", "10"}, {"effective_type", "4g"}, {"round_trip_time", "150"}};

// Leads every query built here, so device_platform, aid and channel always come first. The
// favourites form body is the one exception.
const Pairs kWebApp = {{"device_platform", "webapp"}, {"aid", "6383"}, {"channel", "channel_pc_web"}};

// The web device id goes only where the profile names one.
Pairs withWebid(Pairs pairs, const QString &webid)
{
    // A blank or whitespace-only webid adds nothing. Otherwise the trimmed value goes last, after
    // the browser parameters.
    if (!webid.trimmed().isEmpty())
        pairs << qMakePair(QStringLiteral("webid"), webid.trimmed());
    return pairs;
}
} // namespace

// Order: device_platform, aid, channel, aweme_id, the kDetailBrowser pairs, then webid from
// detailWebid.
QString detailQuery(const Profile &p, const QString &awemeId)
{
    return encodedQuery(withWebid(kWebApp + Pairs{{"aweme_id", awemeId}} + kDetailBrowser, p.detailWebid));
}

QString detailAddress(const Profile &p, const QString &awemeId)
{
    return web(p) + QStringLiteral("/aweme/v1/web/aweme/detail/?") + detailQuery(p, awemeId);
}

// The cursor goes in as decimal max_cursor and count asks for 18 posts. The other listing values
// are fixed and sent as written.
QString postListQuery(const Profile &p, const QString &secUserId, qint64 cursor)
{
    const Pairs listing = {{"sec_user_id", secUserId},
                           {"max_cursor", QString::number(cursor)},
                           {"locate_item_id", "3810893491709508791"},
                           {"locate_query", "false"},
                           {"show_live_replay_strategy", "1"},
                           {"need_time_list", "1"},
                           {"time_list_query", "0"},
                           {"whale_cut_token", ""},
                           {"cut_version", "1"},
                           {"count", "18"},
                           {"publish_video_strategy_type", "2"}};
    // Every list query uses postWebid; only the detail and login-check queries use detailWebid.
    return encodedQuery(withWebid(kWebApp + listing + kListBrowser, p.postWebid));
}

QString postListAddress(const Profile &p, const QString &secUserId, qint64 cursor)
{
    return web(p) + QStringLiteral("/aweme/v1/web/aweme/post/?") + postListQuery(p, secUserId, cursor);
}

// A collection pages with "cursor", not max_cursor, and asks for 20 posts.
QString collectionQuery(const Profile &p, const QString &mixId, qint64 cursor)
{
    const Pairs listing = {{"mix_id", mixId}, {"cursor", QString::number(cursor)}, {"count", "20"}};
    return encodedQuery(withWebid(kWebApp + listing + kListBrowser, p.postWebid));
}

QString collectionAddress(const Profile &p, const QString &mixId, qint64 cursor)
{
    return web(p) + QStringLiteral("/aweme/v1/web/mix/aweme/?") + collectionQuery(p, mixId, cursor);
}

// Likes page with max_cursor, with min_cursor fixed at 0, 18 posts at a time.
QString likesQuery(const Profile &p, const QString &secUserId, qint64 maxCursor)
{
    const Pairs listing = {{"sec_user_id", secUserId},
                           {"max_cursor", QString::number(maxCursor)},
                           {"min_cursor", "0"},
                           {"whale_cut_token", ""},
                           {"cut_version", "1"},
                           {"count", "18"},
                           {"publish_video_strategy_type", "2"}};
    return encodedQuery(withWebid(kWebApp + listing + kListBrowser, p.postWebid));
}

QString likesAddress(const Profile &p, const QString &secUserId, qint64 maxCursor)
{
    return web(p) + QStringLiteral("/aweme/v1/web/aweme/favorite/?") + likesQuery(p, secUserId, maxCursor);
}

// The address carries no cursor or count; those go in the POST body from favouritesBody.
QString favouritesAddress(const Profile &p)
{
    return web(p) + QStringLiteral("/aweme/v1/web/aweme/listcollection/?") +
           encodedQuery(withWebid(kWebApp + kListBrowser, p.postWebid));
}

// Only count (10) and cursor, encoded the same way and sent as UTF-8 bytes, with no web-app or
// browser parameters.
QByteArray favouritesBody(qint64 cursor)
{
    return encodedQuery({{"count", "10"}, {"cursor", QString::number(cursor)}}).toUtf8();
}

QString foldersAddress(const Profile &p, qint64 cursor)
{
    const Pairs listing = {{"cursor", QString::number(cursor)}, {"count", "10"}};
    return web(p) + QStringLiteral("/aweme/v1/web/collects/list/?") +
           encodedQuery(withWebid(kWebApp + listing + kListBrowser, p.postWebid));
}

QString folderAddress(const Profile &p, const QString &collectsId, qint64 cursor)
{
    const Pairs listing = {{"collects_id", collectsId}, {"cursor", QString::number(cursor)}, {"count", "10"}};
    return web(p) + QStringLiteral("/aweme/v1/web/collects/video/list/?") +
           encodedQuery(withWebid(kWebApp + listing + kListBrowser, p.postWebid));
}

// The Referer is the caller's listPage as given. Content-Type is added only for a form body, as
// the favourites POST needs.
net::Headers accountListHeaders(const Profile &p, const QString &listPage, bool formBody)
{
    net::Headers headers{{"User-Agent", kBrowserB.toUtf8()},
                         {"Referer", listPage.toUtf8()},
                         {"Cookie", p.cookieAuthor.toUtf8()}};
    if (formBody)
        headers << qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    return headers;
}

QString collectionPageAddress(const Profile &p, const QString &mixId)
{
    return web(p) + QStringLiteral("/collection/") + insertable(mixId);
}

net::Headers collectionHeaders(const Profile &p, const QString &mixId)
{
    return {{"User-Agent", kBrowserB.toUtf8()},
            {"Referer", collectionPageAddress(p, mixId).toUtf8()},
            {"Cookie", p.cookieAuthor.toUtf8()}};
}

std::optional<QString> collectionId(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("https?://[^/\\s]+/(?:collection|mix/detail)/(\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// The ratio and line values are fixed; only the video id varies.
QString playAddress(const Profile &p, const QString &videoId)
{
    return web(p) + QStringLiteral("/aweme/v1/play/?video_id=") + insertable(videoId) + QStringLiteral("&ratio=1080p&line=0");
}

QString videoPageAddress(const Profile &p, const QString &awemeId)
{
    return web(p) + QStringLiteral("/video/") + insertable(awemeId);
}

QString notePageAddress(const Profile &p, const QString &awemeId)
{
    return web(p) + QStringLiteral("/note/") + insertable(awemeId);
}

QString userPageAddress(const Profile &p, const QString &secUserId)
{
    return web(p) + QStringLiteral("/user/") + insertable(secUserId);
}

// Pairs the detail cookie with kBrowserA, the browser that detailQuery describes.
net::Headers singleVideoHeaders(const Profile &p, const QString &awemeId)
{
    return {{"Referer", videoPageAddress(p, awemeId).toUtf8()},
            {"User-Agent", kBrowserA.toUtf8()},
            {"Cookie", p.cookieDetail.toUtf8()}};
}

net::Headers authorPageHeaders(const Profile &p, const QString &secUserId)
{
    return {{"User-Agent", kBrowserB.toUtf8()},
            {"Referer", userPageAddress(p, secUserId).toUtf8()},
            {"Cookie", p.cookieAuthor.toUtf8()}};
}

// The Referer comes from the profile's refererSecUserId and refererVideoId, not from the video
// being fetched, so every download under one profile shares it: "abc" and "9" give
// ".../user/abc?vid=9".
net::Headers downloadHeaders(const Profile &p)
{
    const QString referer = userPageAddress(p, p.refererSecUserId) + QStringLiteral("?vid=") + insertable(p.refererVideoId);
    return {{"User-Agent", kBrowserB.toUtf8()}, {"Referer", referer.toUtf8()}, {"Cookie", p.cookieAuthor.toUtf8()}};
}

// Uses the detail browser and detailWebid, with no aweme_id. A login_check_path that already holds
// "?" gets "&" before the query, so "/x?a=1" becomes "/x?a=1&device_platform=…".
QString loginCheckAddress(const Profile &p)
{
    const QString query = encodedQuery(withWebid(kWebApp + kDetailBrowser, p.detailWebid));
    const QChar joint = p.loginCheckPath.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return web(p) + p.loginCheckPath + joint + query;
}

net::Headers loginCheckHeaders(const Profile &p)
{
    return {{"Referer", (web(p) + QLatin1Char('/')).toUtf8()},
            {"User-Agent", kBrowserA.toUtf8()},
            {"Cookie", p.cookieDetail.toUtf8()}};
}

namespace pattern {
namespace {
// optimize() compiles the pattern now, so the first match does not pay for compiling it.
QRegularExpression make(const char *pattern)
{
    // "." stops at line breaks, \s \S \d are Unicode-aware.
    QRegularExpression re(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}
} // namespace

const QRegularExpression &shareAddress()
{
    // \S+ runs to the next blank, so punctuation stuck to an address is part of the match.
    // webVideoId relies on StrictMode and its anchored path pattern to cope with that.
    static const QRegularExpression re = make(R"(https?://\S+)");
    return re;
}
// The host is used as pattern text without escaping, and a new, unoptimized expression is built on
// each call.
QRegularExpression shortHost(const QString &host)
{
    return QRegularExpression(host, QRegularExpression::UseUnicodePropertiesOption);
}
const QRegularExpression &awemeId()
{
    // The leading .*? stays empty, so group 1 is everything from "video/" up to the first "?":
    // "video/123?x" gives "123".
    static const QRegularExpression re = make(R"(video/.*?(.*?)\?)");
    return re;
}
const QRegularExpression &videoId()
{
    static const QRegularExpression re = make(R"(video_id=.*?(.*?)\\u0026line=0)");
    return re;
}
const QRegularExpression &title()
{
    // The capture stops at the first quote, escaped or not, so a title holding \" comes back cut
    // short.
    static const QRegularExpression re = make(R"(preview_title.*?:.*?\"(.*?)\")");
    return re;
}
const QRegularExpression &titleRemoved()
{
    static const QRegularExpression re = make(R"([<>:\"/\\|?*])");
    return re;
}
const QRegularExpression &authorName()
{
    // The first nickname after the first max_follower_count is taken, so member order in the
    // answer matters.
    static const QRegularExpression re = make(R"(max_follower_count.*?nickname.*?:.*?\"(.*?)\")");
    return re;
}
const QRegularExpression &secUserId()
{
    // "/user/abc?x=1" gives "abc"; the capture stops at "/" or "?".
    static const QRegularExpression re = make(R"(/user/([^/?]+))");
    return re;
}
const QRegularExpression &batchVideoIds()
{
    // Matches only when play_addr is the first member of video and uri the first member of
    // play_addr; blanks between the tokens are allowed.
    static const QRegularExpression re = make(R"(\"video\":\s*{\s*\"play_addr\":\s*{\s*\"uri\":\s*\"([^\"]+)\")");
    return re;
}
const QRegularExpression &descriptions()
{
    // [^"]* allows an empty description and stops at the first quote, including an escaped one.
    static const QRegularExpression re = make(R"(\"desc\":\s*\"([^\"]*)\")");
    return re;
}
const QRegularExpression &createTimes()
{
    // Each match runs from a "desc key to the nearest create_time after it, and matches do not
    // overlap, so a time is paired with the desc that precedes it.
    static const QRegularExpression re = make(R"(\"desc.*?create_time\":\s*(\d+))");
    return re;
}
const QRegularExpression &batchAuthor()
{
    static const QRegularExpression re = make(R"(follower_request_status.*?nickname.*?.*?:.*?\"(.*?)\")");
    return re;
}
const QRegularExpression &maxCursor()
{
    // Captures everything between the colon and the next comma, blanks included: `"max_cursor":
    // 170,` gives " 170".
    static const QRegularExpression re = make(R"(max_cursor.*?:(.*?),)");
    return re;
}
} // namespace pattern

std::optional<QString> firstValue(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A pattern with no group, such as titleRemoved, yields the whole match.
    return re.captureCount() >= 1 ? m.captured(1) : m.captured(0);
}

QStringList allValues(const QRegularExpression &re, const QString &text)
{
    QStringList values;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // No match gives an empty list; each match adds exactly one value.
        values << (re.captureCount() >= 1 ? m.captured(1) : m.captured(0));
    }
    return values;
}

QString cleanTitle(const QString &title)
{
    QString t = title;
    // Every occurrence is removed, so "a/b: c?" becomes "ab c", and a title made only of such
    // characters becomes empty.
    t.remove(pattern::titleRemoved());
    return t;
}

} // namespace platform
