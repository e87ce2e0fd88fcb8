#pragma once
// The platform's request profile: endpoints, query sets, header sets, address
// forms and text patterns. Identifiers are inserted as found, with only the
// bytes that could change an address percent-encoded (see insertable).
#include "base/Profile.h"
#include "net/HttpClient.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The largest detail or post-list answer taken. The lazy text patterns run on
// PCRE2, whose match limit makes a lazy run over more than about 10 million
// characters report "no match"; every answer up to this size is searched
// completely, a larger one fails as too large.
constexpr qint64 kMaxAnswerBytes = 8LL * 1024 * 1024;

// The address of a post on the web host itself (https://<web host>/video/<digits>, /note/<digits>,
// or any address of the web host carrying modal_id=<digits>): its aweme id.
std::optional<QString> webVideoId(const Profile &p, const QString &text);
// The aweme id of an image post's page address (".../note/<digits>"), where a
// share link of an image post leads.
std::optional<QString> noteId(const QString &finalAddress);

extern const QString kBrowserA;   // User-Agent of the detail request
extern const QString kBrowserB;   // User-Agent of the post-list request and downloads

// An identifier as it goes into an address or a Referer: taken as found, except
// that bytes which could change what the address says ("&", "=", "#", "?",
// blanks, line breaks, non-ASCII) are percent-encoded; letters, digits,
// "-", ".", "_", "~" and "/" stay, so "123/" keeps its slash.
QString insertable(const QString &id);

// The web API's queries in the form they are sent (each value encoded with the
// signer's unreserved set); the webid only where the profile names one.
// msToken and the signatures are added by signedRequest (parsing/ApiRequest.h).
QString detailQuery(const Profile &p, const QString &awemeId);
QString detailAddress(const Profile &p, const QString &awemeId);
QString postListQuery(const Profile &p, const QString &secUserId, qint64 cursor);
QString postListAddress(const Profile &p, const QString &secUserId, qint64 cursor);
// A collection (合集): its list API, page address and the listing's headers.
QString collectionQuery(const Profile &p, const QString &mixId, qint64 cursor);
QString collectionAddress(const Profile &p, const QString &mixId, qint64 cursor);
QString collectionPageAddress(const Profile &p, const QString &mixId);
net::Headers collectionHeaders(const Profile &p, const QString &mixId);
// The account's lists: likes (GET, sec_user_id and max_cursor), favourites
// (POST, the cursor in the form body), collect folders and a folder's posts
// (GET, cursor).
QString likesQuery(const Profile &p, const QString &secUserId, qint64 maxCursor);
QString likesAddress(const Profile &p, const QString &secUserId, qint64 maxCursor);
QString favouritesAddress(const Profile &p);
QByteArray favouritesBody(qint64 cursor);
QString foldersAddress(const Profile &p, qint64 cursor);
QString folderAddress(const Profile &p, const QString &collectsId, qint64 cursor);
// Their headers: the list's page as Referer (and the form type for the POST).
net::Headers accountListHeaders(const Profile &p, const QString &listPage, bool formBody = false);
// The collection id of a collection address (https://<host>/collection/<digits>
// or https://<host>/mix/detail/<digits>) in a text.
std::optional<QString> collectionId(const QString &text);
QString playAddress(const Profile &p, const QString &videoId);
QString videoPageAddress(const Profile &p, const QString &awemeId);
// The web address of an image post: "https://" + web host + "/note/" + aweme id.
QString notePageAddress(const Profile &p, const QString &awemeId);
QString userPageAddress(const Profile &p, const QString &secUserId);

net::Headers singleVideoHeaders(const Profile &p, const QString &awemeId);
net::Headers authorPageHeaders(const Profile &p, const QString &secUserId);
net::Headers downloadHeaders(const Profile &p);
// The account's own profile ("检查登录"): the profile's login_check_path on
// the web host with the detail request's parameters (no aweme id), its
// User-Agent and cookie, the web host's start page as Referer.
QString loginCheckAddress(const Profile &p);
net::Headers loginCheckHeaders(const Profile &p);

// The thirteen text patterns.
namespace pattern {
const QRegularExpression &shareAddress();   // 1
QRegularExpression shortHost(const QString &host);  // 2 (the host name itself, "." matches any)
const QRegularExpression &awemeId();        // 3
const QRegularExpression &videoId();        // 4
const QRegularExpression &title();          // 5
const QRegularExpression &titleRemoved();   // 6
const QRegularExpression &authorName();     // 7
const QRegularExpression &secUserId();      // 8
const QRegularExpression &batchVideoIds();  // 9
const QRegularExpression &descriptions();   // 10
const QRegularExpression &createTimes();    // 11
const QRegularExpression &batchAuthor();    // 12
const QRegularExpression &maxCursor();      // 13
} // namespace pattern

// First value: the first capture group of the first match (the whole match
// when the pattern has no group); nothing when there is no match.
std::optional<QString> firstValue(const QRegularExpression &re, const QString &text);
// All values: the first capture group of every non-overlapping match, in order.
QStringList allValues(const QRegularExpression &re, const QString &text);

// Removes the nine characters a title may not keep (pattern 6).
QString cleanTitle(const QString &title);

} // namespace platform
