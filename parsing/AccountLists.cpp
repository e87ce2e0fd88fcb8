#include "parsing/AccountLists.h"

#include "base/diag.h"
#include "net/HttpClient.h"
#include "net/RequestPace.h"
#include "parsing/ApiRequest.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>

namespace accountlist {

namespace {
// The pages of folders read at most: an account has a few dozen at most.
constexpr int kMaxFolderPages = 50;

qint64 integer(const QJsonValue &v)
{
    if (v.isDouble())
        return qint64(v.toDouble());
    if (v.isString())
        return v.toString().trimmed().toLongLong();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}
} // namespace

std::optional<Target> fromText(const QString &text)
{
    static const QRegularExpression userPath(QStringLiteral("^/user/([^/?]+)/?$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    QRegularExpressionMatchIterator it = platform::pattern::shareAddress().globalMatch(text);
    while (it.hasNext()) {
        const QUrl url(it.next().captured(0));
        if (!url.isValid())
            continue;
        const QRegularExpressionMatch m = userPath.match(url.path());
        if (!m.hasMatch())
            continue;
        const QUrlQuery query(url);
        const QString tab = query.queryItemValue(QStringLiteral("showTab"));
        Target t;
        t.user = m.captured(1);
        if (tab == QLatin1String("like")) {
            t.kind = Kind::Likes;
            return t;
        }
        // Only the account's own favourites can be listed.
        if (tab == QLatin1String("favorite_collection") && t.self()) {
            const QString folder = query.queryItemValue(QStringLiteral("collects_id"));
            if (digits.match(folder).hasMatch()) {
                t.kind = Kind::Folder;
                t.folderId = folder;
            } else {
                t.kind = Kind::Favourites;
            }
            return t;
        }
    }
    return std::nullopt;
}

QString pageAddress(const Profile &p, const Target &t)
{
    QString address = QStringLiteral("https://") + p.webHost + QStringLiteral("/user/") + platform::insertable(t.user);
    switch (t.kind) {
    case Kind::Likes:
        return address + QStringLiteral("?showTab=like");
    case Kind::Favourites:
        return address + QStringLiteral("?showTab=favorite_collection");
    case Kind::Folder:
        return address + QStringLiteral("?showTab=favorite_collection&collects_id=") + platform::insertable(t.folderId);
    }
    return address;
}

QString listName(const Target &t)
{
    switch (t.kind) {
    case Kind::Likes:
        return t.self() ? QStringLiteral("我的喜欢") : QStringLiteral("TA的喜欢");
    case Kind::Favourites:
        return QStringLiteral("我的收藏");
    case Kind::Folder:
        return QStringLiteral("我的收藏夹 ") + t.folderId;
    }
    return QString();
}

FolderPage readFolders(long httpStatus, const QString &text)
{
    using outcome::Kind;
    FolderPage page;
    page.failure = answer::requestVerdict(httpStatus, text);
    if (!page.failure.ok())
        return page;
    const QString details = QStringLiteral("HTTP status %1, %2 characters").arg(httpStatus).arg(text.size());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (text.trimmed().isEmpty() && httpStatus >= 200 && httpStatus <= 299)
            page.failure = outcome::Outcome::fail(Kind::EmptyAnswer, details);
        else if (httpStatus < 200 || httpStatus > 299)
            page.failure = outcome::Outcome::fail(Kind::HttpStatus, details, httpStatus);
        else
            page.failure = outcome::Outcome::fail(Kind::Unrecognised, details);
        return page;
    }
    const QJsonObject top = doc.object();
    page.failure = answer::verdict(top);
    if (!page.failure.ok())
        return page;
    const QJsonValue list = top.value(QLatin1String("collects_list"));
    if (!list.isArray() && !list.isNull()) {
        page.failure = outcome::Outcome::fail(Kind::Unrecognised, QStringLiteral("no collects_list, ") + details);
        return page;
    }
    for (const QJsonValue &v : list.toArray()) {
        const QJsonObject o = v.toObject();
        Folder f;
        f.id = o.value(QLatin1String("collects_id_str")).toString();
        if (f.id.isEmpty())
            f.id = QString::number(integer(o.value(QLatin1String("collects_id"))));
        f.name = o.value(QLatin1String("collects_name")).toString();
        f.count = integer(o.value(QLatin1String("total_number")));
        if (!f.id.isEmpty() && f.id != QLatin1String("0"))
            page.folders << f;
    }
    page.hasMore = integer(top.value(QLatin1String("has_more"))) != 0;
    page.cursor = integer(top.value(QLatin1String("cursor")));
    return page;
}

Folders fetchFolders(const Profile &p, const std::atomic<bool> *abort)
{
    Folders out;
    net::Options options = net::defaultOptions();
    options.connectTimeoutMs = p.connectTimeoutMs;
    options.stallTimeoutMs = p.stallTimeoutMs;
    options.bufferedTimeoutMs = p.requestTimeoutMs;
    options.maxBody = platform::kMaxAnswerBytes;
    options.abort = abort;
    const net::Headers headers =
        platform::accountListHeaders(p, pageAddress(p, Target{Kind::Favourites, Target::selfName(), QString()}));
    qint64 cursor = 0;
    for (int pages = 0; pages < kMaxFolderPages; ++pages) {
        const QString address = platform::foldersAddress(p, cursor);
        net::Response r;
        // An empty answer to a signed request is asked once more, with a fresh signature.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!net::pace::waitTurn(abort)) {
                out.failure = outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("stopped"));
                return out;
            }
            r = platform::sendSigned(p, address, headers, options);
            if (!(r.ok && r.body.trimmed().isEmpty() && r.status >= 200 && r.status <= 299))
                break;
        }
        if (!r.ok) {
            out.failure = r.failure();
            return out;
        }
        const FolderPage page = readFolders(r.status, r.text());
        if (!page.failure.ok()) {
            out.failure = page.failure;
            return out;
        }
        out.folders << page.folders;
        diag::out(QStringLiteral("收藏夹"), page.folders.size());
        // A cursor that does not move on would never reach an end.
        if (!page.hasMore || page.cursor <= cursor)
            break;
        cursor = page.cursor;
    }
    return out;
}

QString folderText(const Folder &f)
{
    return f.name + QStringLiteral("（%1 个作品）").arg(f.count);
}

namespace {
std::mutex g_selfLock;
SelfLookup g_self;
} // namespace

void setSelfLookup(SelfLookup lookup)
{
    std::lock_guard<std::mutex> locker(g_selfLock);
    g_self = std::move(lookup);
}

Self lookUpSelf(const Profile &p, const std::atomic<bool> *abort)
{
    SelfLookup lookup;
    {
        std::lock_guard<std::mutex> locker(g_selfLock);
        lookup = g_self;
    }
    if (lookup)
        return lookup(p, abort);
    Self none;
    none.failure = outcome::Outcome::fail(outcome::Kind::Other, QStringLiteral("no account lookup installed"));
    return none;
}

} // namespace accountlist
