#include "parsing/PlatformAnswer.h"

#include "parsing/PlatformProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <vector>

namespace answer {
namespace {

// --- raw text of a member, for the pattern fallback ------------------------
//
// QJsonDocument gives values, not where they stand in the text; a post's own
// text is found by walking the (already validated) JSON text once.

struct Span {
    int from = 0;
    int to = 0;   // one past the end
};

class RawJson {
public:
    explicit RawJson(const QString &text)
        : m_s(text.constData())
        , m_n(text.size())
    {
    }

    int skipBlank(int i) const
    {
        while (i < m_n && (m_s[i] == QLatin1Char(' ') || m_s[i] == QLatin1Char('\t') || m_s[i] == QLatin1Char('\n') ||
                           m_s[i] == QLatin1Char('\r')))
            ++i;
        return i;
    }

    // i at an opening quote; the index after the closing one.
    int skipString(int i) const
    {
        for (++i; i < m_n; ++i) {
            if (m_s[i] == QLatin1Char('\\'))
                ++i;
            else if (m_s[i] == QLatin1Char('"'))
                return i + 1;
        }
        return m_n;
    }

    // i at the first character of a value; the index after it. Iterative, so
    // that deep nesting cannot exhaust the stack.
    int skipValue(int i) const
    {
        int depth = 0;
        while (i < m_n) {
            const QChar c = m_s[i];
            if (c == QLatin1Char('"')) {
                i = skipString(i);
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
                ++i;
            } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
                --depth;
                ++i;
            } else if (depth > 0) {
                ++i;
            } else {
                // a scalar at the top: up to the next delimiter
                while (i < m_n && m_s[i] != QLatin1Char(',') && m_s[i] != QLatin1Char('}') &&
                       m_s[i] != QLatin1Char(']'))
                    ++i;
                return i;
            }
            if (depth == 0)
                return i;
        }
        return m_n;
    }

    // The value of member key of the object at i ('{').
    std::optional<Span> member(int i, const QString &key) const
    {
        i = skipBlank(i);
        if (i >= m_n || m_s[i] != QLatin1Char('{'))
            return std::nullopt;
        const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
        i = skipBlank(i + 1);
        while (i < m_n && m_s[i] == QLatin1Char('"')) {
            const int keyEnd = skipString(i);
            const bool match = QStringView(m_s + i, keyEnd - i) == quoted;
            i = skipBlank(keyEnd);
            if (i >= m_n || m_s[i] != QLatin1Char(':'))
                return std::nullopt;
            const int from = skipBlank(i + 1);
            const int to = skipValue(from);
            if (match)
                return Span{from, to};
            i = skipBlank(to);
            if (i < m_n && m_s[i] == QLatin1Char(','))
                i = skipBlank(i + 1);
        }
        return std::nullopt;
    }

    // The elements of the array at span.
    std::vector<Span> elements(const Span &array) const
    {
        std::vector<Span> out;
        int i = skipBlank(array.from);
        if (i >= m_n || m_s[i] != QLatin1Char('['))
            return out;
        i = skipBlank(i + 1);
        while (i < array.to && m_s[i] != QLatin1Char(']')) {
            const int to = skipValue(i);
            out.push_back(Span{i, to});
            i = skipBlank(to);
            if (i < m_n && m_s[i] == QLatin1Char(','))
                i = skipBlank(i + 1);
            else
                break;
        }
        return out;
    }

private:
    const QChar *m_s;
    int m_n;
};

// --- values ----------------------------------------------------------------

std::optional<QJsonDocument> parse(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

QJsonValue at(const QJsonObject &o, std::initializer_list<const char *> path)
{
    QJsonValue v = o;
    for (const char *key : path) {
        if (!v.isObject())
            return QJsonValue(QJsonValue::Undefined);
        v = v.toObject().value(QLatin1String(key));
    }
    return v;
}

std::optional<QString> nonEmptyText(const QJsonValue &v)
{
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    return std::nullopt;
}

// An integer member as decimal text: a JSON number without a fraction, or a
// string of digits.
std::optional<QString> integerText(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18)
            return QString::number(qint64(d));
        return std::nullopt;
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        s.toLongLong(&ok);
        if (ok)
            return s;
    }
    return std::nullopt;
}

qint64 number(const QJsonValue &v)
{
    if (const std::optional<QString> t = integerText(v))
        return t->toLongLong();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}

// Text of an identifier that the answer writes as a string or a number.
QString idText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return integerText(v).value_or(QString());
}

QStringList urlList(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &u : v.toArray())
        if (u.isString() && !u.toString().trimmed().isEmpty())
            out << u.toString();
    return out;
}

post::PlayAddr playAddr(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    post::PlayAddr a;
    a.uri = o.value(QLatin1String("uri")).toString();
    a.urls = urlList(o.value(QLatin1String("url_list")));
    a.width = int(number(o.value(QLatin1String("width"))));
    a.height = int(number(o.value(QLatin1String("height"))));
    a.dataSize = std::max<qint64>(0, number(o.value(QLatin1String("data_size"))));
    return a;
}

QList<post::Gear> gears(const QJsonValue &v)
{
    QList<post::Gear> out;
    for (const QJsonValue &g : v.toArray()) {
        const QJsonObject o = g.toObject();
        if (o.isEmpty())
            continue;
        post::Gear gear;
        gear.gearName = o.value(QLatin1String("gear_name")).toString();
        gear.bitRate = number(o.value(QLatin1String("bit_rate")));
        gear.fps = int(number(o.value(QLatin1String("FPS"))));
        gear.h265 = number(o.value(QLatin1String("is_h265"))) != 0;
        gear.play = playAddr(o.value(QLatin1String("play_addr")));
        out << gear;
    }
    return out;
}

// The images of an image post that can be saved (those with an address).
QList<post::Image> images(const QJsonValue &v)
{
    QList<post::Image> out;
    for (const QJsonValue &i : v.toArray()) {
        const QJsonObject o = i.toObject();
        post::Image image;
        image.urls = urlList(o.value(QLatin1String("url_list")));
        if (image.urls.isEmpty())
            continue;
        image.width = int(number(o.value(QLatin1String("width"))));
        image.height = int(number(o.value(QLatin1String("height"))));
        const QJsonObject video = o.value(QLatin1String("video")).toObject();
        image.liveUrls = playAddr(video.value(QLatin1String("play_addr"))).urls;
        image.liveGears = gears(video.value(QLatin1String("bit_rate")));
        out << image;
    }
    return out;
}

Detail detailByPatterns(const QString &text)
{
    using namespace platform;
    Detail d;
    d.videoId = firstValue(pattern::videoId(), text);
    d.title = firstValue(pattern::title(), text);
    d.author = firstValue(pattern::authorName(), text);
    return d;
}

Page pageByPatterns(const QString &text)
{
    using namespace platform;
    Page p;
    p.author = firstValue(pattern::batchAuthor(), text);
    p.descriptions = allValues(pattern::descriptions(), text);
    p.times = allValues(pattern::createTimes(), text);
    p.cursorText = firstValue(pattern::maxCursor(), text);
    p.videoIds = allValues(pattern::batchVideoIds(), text);
    // Paired by position, as many entries as the shortest list has values.
    const int n = std::min({p.videoIds.size(), p.descriptions.size(), p.times.size()});
    for (int i = 0; i < n; ++i)
        p.entries << BatchEntry{p.videoIds.at(i), p.descriptions.at(i), p.times.at(i)};
    return p;
}

} // namespace

outcome::Outcome verdict(const QJsonObject &top)
{
    using outcome::Kind;
    const QJsonValue codeValue = top.value(QLatin1String("status_code"));
    const qint64 code = number(codeValue);
    const QJsonValue msgValue = top.value(QLatin1String("status_msg"));
    const QString msg = msgValue.isString() ? msgValue.toString() : QString();
    const QString detail = QStringLiteral("status_code %1 status_msg %2").arg(code).arg(msg);
    if (code == 2483 || msg.contains(QStringLiteral("请先登录")) || msg.contains(QStringLiteral("用户未登录")))
        return outcome::Outcome::fail(Kind::LoginExpired, detail, long(code));
    if (code != 0) {
        outcome::Outcome o = outcome::Outcome::fail(Kind::PlatformStatus, detail, long(code));
        o.said = msg;
        return o;
    }
    return outcome::Outcome();
}

outcome::Outcome withheldPost(const QJsonObject &top)
{
    using outcome::Kind;
    const QJsonValue filter = top.value(QLatin1String("filter_detail"));
    if (!filter.isObject())
        return outcome::Outcome::fail(Kind::PostWithheld, QStringLiteral("aweme_detail null, no filter_detail"));
    const QString reason = filter.toObject().value(QLatin1String("filter_reason")).toString();
    const QString detail = QStringLiteral("aweme_detail null, filter_reason ") + reason;
    if (reason == QLatin1String("core_dep"))
        return outcome::Outcome::fail(Kind::PostDeleted, detail);
    if (reason == QLatin1String("status_self_see"))
        return outcome::Outcome::fail(Kind::PostPrivate, detail);
    outcome::Outcome o = outcome::Outcome::fail(Kind::PostFiltered, detail);
    o.said = reason.isEmpty() ? QStringLiteral("未知原因") : reason;
    return o;
}

outcome::Outcome requestVerdict(long httpStatus, const QString &body)
{
    using outcome::Kind;
    const QString head = body.left(512).trimmed();
    if (httpStatus == 403 && head.contains(QLatin1String("Uifid Not Found")))
        return outcome::Outcome::fail(Kind::UifidMissing, QStringLiteral("HTTP 403 ") + head.left(120), 403);
    if (httpStatus == 403 && head.startsWith(QLatin1String("Blocked by ArgusSecurityPlugin")))
        return outcome::Outcome::fail(Kind::SignatureRefused, QStringLiteral("HTTP 403 ") + head.left(120), 403);
    // A verification page holds no posts; a post's own text may well say "captcha".
    static const QRegularExpression content(QStringLiteral("\"(?:aweme_detail|aweme_list|user|collects_list)\"\\s*:\\s*[\\[{]"));
    const bool verification = body.contains(QLatin1String("verify_center")) || body.contains(QLatin1String("captcha")) ||
                              body.contains(QLatin1String("verify_ticket"));
    if (verification && !content.match(body).hasMatch())
        return outcome::Outcome::fail(Kind::VerifyNeeded, QStringLiteral("HTTP status %1, a verification page").arg(httpStatus),
                                      httpStatus);
    return outcome::Outcome();
}

outcome::Outcome verdict(const QString &text)
{
    const std::optional<QJsonDocument> doc = parse(text);
    if (!doc || !doc->isObject())
        return outcome::Outcome();
    return verdict(doc->object());
}

post::Post readPost(const QJsonObject &o)
{
    post::Post p;
    p.awemeId = idText(o.value(QLatin1String("aweme_id")));
    p.awemeType = int(number(o.value(QLatin1String("aweme_type"))));
    p.desc = o.value(QLatin1String("desc")).toString();
    p.createTime = number(o.value(QLatin1String("create_time")));
    const QJsonObject author = o.value(QLatin1String("author")).toObject();
    p.author.nickname = author.value(QLatin1String("nickname")).toString();
    p.author.uid = idText(author.value(QLatin1String("uid")));
    p.author.secUid = author.value(QLatin1String("sec_uid")).toString();
    const QJsonObject stats = o.value(QLatin1String("statistics")).toObject();
    p.counts.digg = number(stats.value(QLatin1String("digg_count")));
    p.counts.comment = number(stats.value(QLatin1String("comment_count")));
    p.counts.collect = number(stats.value(QLatin1String("collect_count")));
    p.counts.share = number(stats.value(QLatin1String("share_count")));

    const QJsonObject video = o.value(QLatin1String("video")).toObject();
    p.play = playAddr(video.value(QLatin1String("play_addr")));
    p.gears = gears(video.value(QLatin1String("bit_rate")));
    p.duration = number(video.value(QLatin1String("duration")));
    if (p.duration == 0)
        p.duration = number(o.value(QLatin1String("duration")));
    p.width = int(number(video.value(QLatin1String("width"))));
    p.height = int(number(video.value(QLatin1String("height"))));
    if (p.width == 0 && p.height == 0) {
        p.width = p.play.width;
        p.height = p.play.height;
    }
    p.coverUrls = urlList(at(video, {"origin_cover", "url_list"}));
    if (p.coverUrls.isEmpty())
        p.coverUrls = urlList(at(video, {"cover", "url_list"}));
    p.musicUrls = urlList(at(o, {"music", "play_url", "url_list"}));

    // An image post lists its images; the play address it may carry is its music's.
    p.images = images(o.value(QLatin1String("images")));
    if (!p.images.isEmpty()) {
        p.kind = post::Kind::Images;
        p.gears.clear();
    } else {
        p.videoId = p.play.uri;
    }
    return p;
}

Detail readDetail(const QString &text)
{
    const std::optional<QJsonDocument> doc = parse(text);
    if (!doc)
        return detailByPatterns(text);
    Detail d;
    d.json = true;
    const QJsonObject top = doc->object();
    d.refusal = verdict(top);
    // status_code 0 with no post: the platform says why in filter_detail, or
    // withholds it without a word.
    if (d.refusal.ok() && top.contains(QLatin1String("status_code")) &&
        (top.contains(QLatin1String("aweme_detail")) || top.contains(QLatin1String("filter_detail"))) &&
        !top.value(QLatin1String("aweme_detail")).isObject())
        d.refusal = withheldPost(top);
    const QJsonObject detail = top.value(QLatin1String("aweme_detail")).toObject();
    d.post = readPost(detail);
    if (d.post.isImagePost())
        d.videoId.reset();  // an image post's play address is its music
    else
        d.videoId = nonEmptyText(at(detail, {"video", "play_addr", "uri"}));
    d.title = nonEmptyText(detail.value(QLatin1String("preview_title")));
    if (!d.title)
        d.title = nonEmptyText(detail.value(QLatin1String("desc")));
    d.author = nonEmptyText(at(detail, {"author", "nickname"}));
    if ((d.videoId || d.post.isImagePost()) && d.title && d.author)
        return d;

    // Missing from its place: the patterns on the video's own text only.
    const RawJson raw(text);
    const std::optional<Span> span = raw.member(raw.skipBlank(0), QStringLiteral("aweme_detail"));
    if (!span || text.at(span->from) != QLatin1Char('{'))
        return d;
    const QString own = text.mid(span->from, span->to - span->from);
    using namespace platform;
    if (!d.videoId && !d.post.isImagePost())
        d.videoId = firstValue(pattern::videoId(), own);
    if (!d.title)
        d.title = firstValue(pattern::title(), own);
    if (!d.author)
        d.author = firstValue(pattern::authorName(), own);
    return d;
}

Page readPage(const QString &text)
{
    const std::optional<QJsonDocument> doc = parse(text);
    if (!doc)
        return pageByPatterns(text);
    Page p;
    p.json = true;
    const QJsonObject top = doc->object();
    p.refusal = verdict(top);
    p.cursorText = integerText(top.value(QLatin1String("max_cursor")));
    p.collectionCursorText = integerText(top.value(QLatin1String("cursor")));
    if (const std::optional<QString> more = integerText(top.value(QLatin1String("has_more"))))
        p.hasMore = *more != QStringLiteral("0");
    else if (top.value(QLatin1String("has_more")).isBool())
        p.hasMore = top.value(QLatin1String("has_more")).toBool();
    const QJsonArray list = top.value(QLatin1String("aweme_list")).toArray();

    // The posts' own texts, found only when a value has to be searched for.
    std::optional<std::vector<Span>> spans;
    const auto ownText = [&](int index) -> QString {
        if (!spans) {
            const RawJson raw(text);
            const std::optional<Span> array = raw.member(raw.skipBlank(0), QStringLiteral("aweme_list"));
            spans = array ? raw.elements(*array) : std::vector<Span>();
        }
        if (index < 0 || size_t(index) >= spans->size())
            return QString();
        const Span &s = spans->at(size_t(index));
        return text.mid(s.from, s.to - s.from);
    };
    using namespace platform;

    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject post = list.at(i).toObject();
        if (i == 0) {
            p.author = nonEmptyText(at(post, {"author", "nickname"}));
            if (!p.author)
                p.author = firstValue(pattern::batchAuthor(), ownText(i));
        }
        const QJsonValue idValue = post.value(QLatin1String("aweme_id"));
        const QString awemeId = idValue.isString() ? idValue.toString() : integerText(idValue).value_or(QString());

        post::Post whole = readPost(post);
        std::optional<QString> videoId;
        const bool imagePost = whole.isImagePost();
        if (!imagePost) {
            // A post that names images but none with an address is no video either.
            const QJsonValue images = post.value(QLatin1String("images"));
            const bool namesImages = (images.isArray() && !images.toArray().isEmpty()) || images.isObject();
            if (!namesImages) {
                videoId = nonEmptyText(at(post, {"video", "play_addr", "uri"}));
                if (!videoId)
                    videoId = firstValue(pattern::batchVideoIds(), ownText(i));
            }
        }
        if (!videoId && !imagePost) {
            p.skipped << awemeId;
            continue;
        }

        std::optional<QString> desc;
        const QJsonValue descValue = post.value(QLatin1String("desc"));
        if (descValue.isString())
            desc = descValue.toString();  // an empty description is still this post's
        else
            desc = firstValue(pattern::descriptions(), ownText(i));
        std::optional<QString> time = integerText(post.value(QLatin1String("create_time")));
        if (!time)
            time = firstValue(pattern::createTimes(), ownText(i));

        if (videoId)
            p.videoIds << *videoId;
        if (desc)
            p.descriptions << *desc;
        if (time)
            p.times << *time;
        // A post whose description or time cannot be found is left out rather
        // than paired with another post's values.
        if (desc && time) {
            whole.videoId = videoId.value_or(QString());
            if (whole.awemeId.isEmpty())
                whole.awemeId = awemeId;
            p.entries << BatchEntry{whole.videoId, *desc, *time};
            p.awemeIds << awemeId;
            p.pinned << (integerText(post.value(QLatin1String("is_top"))).value_or(QString()) == QStringLiteral("1"));
            p.posts << whole;
        }
    }
    return p;
}

} // namespace answer
