#include "parsing/PlatformAnswer.h"

#include "parsing/PlatformProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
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

// A post without a video: an image post (its images present), or no play address.
bool isImagePost(const QJsonObject &post)
{
    const QJsonValue images = post.value(QLatin1String("images"));
    if (images.isArray())
        return !images.toArray().isEmpty();
    return images.isObject();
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

Detail readDetail(const QString &text)
{
    const std::optional<QJsonDocument> doc = parse(text);
    if (!doc)
        return detailByPatterns(text);
    Detail d;
    d.json = true;
    const QJsonObject top = doc->object();
    const QJsonObject detail = top.value(QLatin1String("aweme_detail")).toObject();
    d.videoId = nonEmptyText(at(detail, {"video", "play_addr", "uri"}));
    d.title = nonEmptyText(detail.value(QLatin1String("preview_title")));
    if (!d.title)
        d.title = nonEmptyText(detail.value(QLatin1String("desc")));
    d.author = nonEmptyText(at(detail, {"author", "nickname"}));
    if (d.videoId && d.title && d.author)
        return d;

    // Missing from its place: the patterns on the video's own text only.
    const RawJson raw(text);
    const std::optional<Span> span = raw.member(raw.skipBlank(0), QStringLiteral("aweme_detail"));
    if (!span || text.at(span->from) != QLatin1Char('{'))
        return d;
    const QString own = text.mid(span->from, span->to - span->from);
    using namespace platform;
    if (!d.videoId)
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

        std::optional<QString> videoId;
        if (!isImagePost(post)) {
            videoId = nonEmptyText(at(post, {"video", "play_addr", "uri"}));
            if (!videoId)
                videoId = firstValue(pattern::batchVideoIds(), ownText(i));
        }
        if (!videoId) {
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

        p.videoIds << *videoId;
        if (desc)
            p.descriptions << *desc;
        if (time)
            p.times << *time;
        // A post whose description or time cannot be found is left out rather
        // than paired with another post's values.
        if (desc && time) {
            p.entries << BatchEntry{*videoId, *desc, *time};
            p.awemeIds << awemeId;
            p.pinned << (integerText(post.value(QLatin1String("is_top"))).value_or(QString()) == QStringLiteral("1"));
        }
    }
    return p;
}

} // namespace answer
