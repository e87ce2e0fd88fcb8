// Fuzzes the extraction of values from pasted text and platform answers, the
// way the two parse workers and the batch table use them: share-text
// recognition, the detail answer and a post-list page.
#include "FuzzSupport.h"
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

using fuzz::require;

namespace {

// An identifier from outside goes into an address as exactly one query
// value: the host stays, and the value reads back as it was found.
void oneValue(const Profile &p, const QString &address, const QString &name, const QString &value)
{
    // StrictMode makes a stray space or a bad percent escape in the built address fail isValid
    // instead of being quietly repaired. The scheme must still be https and the host the profile's
    // webHost.
    const QUrl url(address, QUrl::StrictMode);
    require(url.isValid() && url.scheme() == QLatin1String("https") && url.host() == p.webHost,
            "the address keeps its host", address);
    // FullyEncoded returns each value still percent-encoded as it sits in the address, so an
    // unencoded "&" in the identifier would split it and raise the count above one.
    const QStringList values = QUrlQuery(url).allQueryItemValues(name, QUrl::FullyEncoded);
    require(values.size() == 1, "the identifier is one query value", address);
    // the bytes the server decodes
    require(QByteArray::fromPercentEncoding(values.first().toLatin1()) == value.toUtf8(),
            "the identifier reads back as found", address);
}

// "." stops at a line feed only (a carriage return is an ordinary character).
bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\n')); }

// Only text containing the profile's short host reaches the share-address pattern. The found
// address must carry an http or https scheme, hold no blank and appear verbatim in the input.
void shareText(const Profile &p, const QString &text)
{
    using namespace platform;
    if (!pattern::shortHost(p.shortHost).match(text).hasMatch())
        return;
    const auto address = firstValue(pattern::shareAddress(), text);
    if (!address)
        return;
    require(address->startsWith(QLatin1String("http://")) || address->startsWith(QLatin1String("https://")),
            "share address starts with http(s)://", *address);
    // With Unicode properties, \s also matches non-ASCII spaces such as U+3000, so those count as
    // blanks here too.
    static const QRegularExpression blank(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    require(!address->contains(blank), "share address holds no blank", *address);
    require(text.contains(*address), "share address is a piece of the text");
}

void finalAddressAndDetail(const Profile &p, const QString &text)
{
    using namespace platform;
    // the final address of the share link
    if (const auto id = firstValue(pattern::awemeId(), text)) {
        // The id must end before the final address's query string: from "123?x=1" only "123" may
        // be taken.
        require(!id->contains(QLatin1Char('?')) && !hasLineBreak(*id), "aweme id stops at the query", *id);
        oneValue(p, detailAddress(p, *id), QStringLiteral("aweme_id"), *id);
        // The header builder's result is discarded; the call only exercises it with each found id.
        singleVideoHeaders(p, *id);
    }
    // the detail answer
    if (const auto v = firstValue(pattern::videoId(), text)) {
        require(!hasLineBreak(*v), "video id stays on one line", *v);
        const QString play = playAddress(p, *v);
        oneValue(p, play, QStringLiteral("video_id"), *v);
        // Whatever the video id, the play address must still end with the fixed ratio and line
        // parameters.
        require(play.endsWith(QLatin1String("&ratio=1080p&line=0")), "the play address ends as it should", play);
    }
    if (const auto t = firstValue(pattern::title(), text)) {
        require(!t->contains(QLatin1Char('"')) && !hasLineBreak(*t), "title stops at its quote", *t);
        const QString clean = cleanTitle(*t);
        // These are the nine characters Windows forbids in file names; none may survive cleaning.
        for (QChar c : QStringLiteral("<>:\"/\\|?*"))
            require(!clean.contains(c), "clean title lost the nine characters", clean);
        // Cleaning may drop characters but never lengthen the title, e.g. a five-character title
        // gives at most five.
        require(clean.size() <= t->size(), "cleaning only removes");
    }
    if (const auto a = firstValue(pattern::authorName(), text))
        require(!a->contains(QLatin1Char('"')) && !hasLineBreak(*a), "author stops at its quote", *a);
}

void postListPage(const Profile &p, const QString &text)
{
    using namespace platform;
    // the author's page address pasted on the batch page
    if (const auto user = firstValue(pattern::secUserId(), text)) {
        // The id must be a non-empty single path segment with no query, so it cannot reshape the
        // post-list address built next.
        require(!user->isEmpty() && !user->contains(QLatin1Char('/')) && !user->contains(QLatin1Char('?')),
                "sec user id is one path segment", *user);
        oneValue(p, postListAddress(p, *user, 0), QStringLiteral("sec_user_id"), *user);
        authorPageHeaders(p, *user);
    }
    // one page of the listing
    if (const auto name = firstValue(pattern::batchAuthor(), text))
        require(!name->contains(QLatin1Char('"')) && !hasLineBreak(*name), "batch author stops at its quote", *name);
    const QStringList descs = allValues(pattern::descriptions(), text);
    for (const QString &d : descs)
        require(!d.contains(QLatin1Char('"')), "description stops at its quote", d);
    const QStringList times = allValues(pattern::createTimes(), text);
    for (const QString &t : times) {
        require(!t.isEmpty(), "create time is not empty");
        // QChar::isDigit accepts any Unicode decimal digit, so this is looser than the ASCII-only
        // check on web video ids.
        for (QChar ch : t)
            require(ch.isDigit(), "create time is digits", t);
    }
    if (const auto c = firstValue(pattern::maxCursor(), text)) {
        bool ok = false;
        // trimmed drops surrounding spaces first. toLongLong fails past the qint64 range, e.g. on
        // twenty nines, and such a cursor builds no address.
        const qint64 next = c->trimmed().toLongLong(&ok);
        if (ok)
            postListAddress(p, QStringLiteral("MS4wLjABAAAA"), next);
    }
    const QStringList ids = allValues(pattern::batchVideoIds(), text);
    for (const QString &id : ids)
        require(!id.isEmpty() && !id.contains(QLatin1Char('"')), "batch video id is a quoted value", id);

    // the rows the batch table gets from the page
    const int n = std::min({ids.size(), descs.size(), times.size()});
    // Rows pair the i-th id, description and time, so the shortest list decides: 3 ids, 2
    // descriptions and 5 times give 2 rows.
    for (int i = 0; i < n; ++i) {
        bool isNumber = false;
        // Digits alone do not make a number: a 20-digit time overflows, isNumber stays false, and
        // the row gets an empty date.
        const qint64 seconds = times.at(i).toLongLong(&isNumber);
        const QString when = isNumber ? Reelwick::timestamp_to_date(seconds) : QString();
        static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        // Any converted time must format as yyyy-MM-dd HH:mm:ss, so a date whose year needs five
        // digits fails here.
        require(when.isEmpty() || shape.match(when).hasMatch(), "publish time has the table's form", when);
        oneValue(p, playAddress(p, ids.at(i)), QStringLiteral("video_id"), ids.at(i));
    }
}

// The answers read by their structure (the workers' way): every row is one
// post's three values, and a web video address gives digits only.
void structuredAnswers(const Profile &p, const QString &text)
{
    // Here the text is read by its structure instead of by pattern; in each entry, index 0 is the
    // video id and index 2 the time.
    const answer::Page page = answer::readPage(text);
    for (const BatchEntry &e : page.entries) {
        require(e.size() == 3, "an entry has three values");
        require(!e.at(0).isEmpty(), "an entry has a video id");
        // One leading minus is allowed on a time: "-5" is checked as "5", while "--5" and "-"
        // fail.
        const QString digits = e.at(2).startsWith(QLatin1Char('-')) ? e.at(2).mid(1) : e.at(2);
        require(!digits.isEmpty(), "an entry's time is not empty");
        for (QChar ch : digits)
            require(ch.isDigit(), "an entry's time is digits", e.at(2));
        oneValue(p, platform::playAddress(p, e.at(0)), QStringLiteral("video_id"), e.at(0));
    }
    require(page.entries.size() <= page.videoIds.size(), "no more rows than videos");
    const answer::Detail detail = answer::readDetail(text);
    if (detail.title)
        platform::cleanTitle(*detail.title);
    if (const auto id = platform::webVideoId(p, text)) {
        require(!id->isEmpty(), "a web video id is not empty");
        // The explicit '0' to '9' range rejects other Unicode digits, such as Arabic-Indic ones,
        // that QChar::isDigit would accept.
        for (QChar ch : *id)
            require(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'), "a web video id is digits", *id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once for all inputs. The webids, token and cookies are set non-empty, while webHost
    // and shortHost keep Profile's defaults, which the address and share checks compare against.
    static const Profile profile = [] {
        Profile p;
        p.detailWebid = QStringLiteral("7300000000000000000");
        p.postWebid = QStringLiteral("7300000000000000001");
        p.msToken = QStringLiteral("token");
        p.cookieDetail = QStringLiteral("a=b");
        p.cookieAuthor = QStringLiteral("c=d");
        return p;
    }();
    // fromUtf8 turns invalid bytes into replacement characters, so every input becomes text, and
    // all four paths read the same text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    shareText(profile, text);
    finalAddressAndDetail(profile, text);
    postListPage(profile, text);
    structuredAnswers(profile, text);
    return 0;
}
