#pragma once
// The one place that builds a request to the platform's web API as the
// platform's own page sends it: the business parameters in order (already in
// their encoded form), msToken, a_bogus over the query exactly as sent, and on
// the protected paths the webSign layer (verifyFp, fp, uifid, timestamp,
// x-secsdk-web-signature and its headers). A new clock and new noise for every
// request: build again for every try.
#include "base/Outcome.h"
#include "base/Profile.h"
#include "net/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace platform {

struct ApiRequest {
    QString url;
    net::Headers headers;
    QByteArray body;            // empty for GET
    outcome::Outcome failure;   // set when the request must not be sent (its signature failed the self-check)
    bool ok() const { return failure.ok(); }
};

// The paths that want the webSign layer besides a_bogus (signing's table).
bool isProtectedPath(const QString &path);

// A query in its sent form from raw (name, value) pairs, each value encoded
// with the signer's unreserved set (a blank as %20).
QString encodedQuery(const QList<QPair<QString, QString>> &pairs);

// The msToken of a request: the cookie's msToken, the profile's ms_token
// only when the cookie has none.
QString msTokenFor(const Profile &p, const QString &cookieHeader);
// The browser identity of a cookie: UIFID, or a guest's UIFID_TEMP (in any of
// its spellings); empty when the cookie has none.
QString uifidIn(const QString &cookieHeader);

// The geometry string of this installation, or the request profile's default
// (consistent with the queries' screen_width, screen_height and browser_platform).
QByteArray browserInfoOf(const Profile &p);
// Whether a geometry string fits the request profile's screen and platform.
bool browserInfoFits(const QString &info);
// The geometry string of an installation: drawn within what a screen of the
// request profile's size shows, the same for the same seed.
QString installationBrowserInfo(const QByteArray &seed);

// Signs an address of the web API: address = https://<web host><path>?<query>
// with the query in its encoded form and without msToken; headers carry the
// request's User-Agent and Cookie. body: a POST's form body (empty for GET).
// nowMs < 0: the current time.
ApiRequest signedRequest(const Profile &p, const QString &address, const net::Headers &headers,
                         const QByteArray &body = QByteArray(), qint64 nowMs = -1);

// Sends a signed request (GET, or POST with a form body); the caller has
// waited for its turn. The request is built just before it is sent, so its
// clock is that of the sending. A request whose signature fails the
// self-check is not sent: the answer is not ok and its kind SignSelfCheck.
// With "浏览器签名" chosen, every request goes through the platform's own
// page instead (sendThroughPage).
net::Response sendSigned(const Profile &p, const QString &address, const net::Headers &headers,
                         const net::Options &options, const QByteArray &body = QByteArray());

// Tests: called with every a_bogus before its self-check (nullptr: none).
void setSignatureHookForTests(std::function<void(QByteArray &aBogus)> hook);

// Sends a request from inside the platform's own page (net/PageFetch.h),
// which signs it; the caller has waited for its turn. An answer that could
// not be had that way is not ok and its kind PageUnavailable, the cause in
// its error.
net::Response sendThroughPage(const Profile &p, const QString &address, const net::Headers &headers,
                              const net::Options &options, const QByteArray &body = QByteArray());

// Whether an answer to a request this program signed tells that the
// platform refused the signature: 403 "Blocked by ArgusSecurityPlugin …"
// (but "Uifid Not Found", which tells of the cookie).
bool refusedAsUnsigned(const net::Response &r);
// Whether an answer is an empty 2xx (a missing or wrong a_bogus looks so).
bool isEmptyAnswer(const net::Response &r);

} // namespace platform
