#include "parsing/ApiRequest.h"

#include "base/Cookie.h"
#include "base/diag.h"
#include "net/PageFetch.h"
#include "signing/ABogus.h"
#include "signing/ABogusFields.h"
#include "signing/BrowserInfo.h"
#include "signing/Noise.h"
#include "signing/QueryForm.h"
#include "signing/SignedPaths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>
#include <array>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// The screen the request profile's queries name (screen_width, screen_height, browser_platform).
constexpr int kScreenWidth = 1512;
constexpr int kScreenHeight = 982;
const QByteArray kBrowserPlatform = QByteArrayLiteral("MacIntel");

std::mutex g_hookLock;
std::function<void(QByteArray &)> g_signatureHook;

QString encoded(const QString &value)
{
    return QString::fromLatin1(signing::encodeQueryValue(value.toUtf8()));
}

QByteArray headerValue(const net::Headers &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

} // namespace

bool isProtectedPath(const QString &path) { return signing::needsWebSign(path.toUtf8()); }

QString encodedQuery(const QList<QPair<QString, QString>> &pairs)
{
    QString query;
    for (const auto &pair : pairs) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += encoded(pair.first) + QLatin1Char('=') + encoded(pair.second);
    }
    return query;
}

QString msTokenFor(const Profile &p, const QString &cookieHeader)
{
    const QString fromCookie = cookies::valueIn(cookieHeader, QStringLiteral("msToken"));
    return fromCookie.isEmpty() ? p.msToken.trimmed() : fromCookie;
}

QString uifidIn(const QString &cookieHeader)
{
    // A signed-in browser's identity first, a guest's after it.
    for (const char *name : {"UIFID", "uifid", "UIFID_TEMP", "uifid_temp", "UIFIDTEMP"}) {
        const QString value = cookies::valueIn(cookieHeader, QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool browserInfoFits(const QString &info)
{
    return !info.isEmpty() &&
           signing::browserInfoConsistent(info.toUtf8(), kScreenWidth, kScreenHeight, kBrowserPlatform);
}

QByteArray browserInfoOf(const Profile &p)
{
    if (browserInfoFits(p.browserInfo))
        return p.browserInfo.toUtf8();
    return QByteArrayLiteral("1512|778|1512|860|1512|860|1512|982|MacIntel");
}

QString installationBrowserInfo(const QByteArray &seed)
{
    const QByteArray digest = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
    std::array<quint32, 8> words{};
    std::memcpy(words.data(), digest.constData(), sizeof(words));
    QRandomGenerator random(words.data(), words.data() + words.size());
    return QString::fromLatin1(signing::browserInfoFor(kScreenWidth, kScreenHeight, kBrowserPlatform, random));
}

ApiRequest signedRequest(const Profile &p, const QString &address, const net::Headers &headers,
                         const QByteArray &body, qint64 nowMs)
{
    ApiRequest r;
    r.headers = headers;
    r.body = body;
    const int mark = address.indexOf(QLatin1Char('?'));
    const QString base = mark < 0 ? address : address.left(mark);
    QString query = mark < 0 ? QString() : address.mid(mark + 1);
    const QString path = QUrl(base).path();
    const QString cookie = QString::fromUtf8(headerValue(headers, "Cookie"));

    const QString msToken = msTokenFor(p, cookie);
    if (!msToken.isEmpty())
        query += (query.isEmpty() ? QString() : QStringLiteral("&")) + QStringLiteral("msToken=") + encoded(msToken);

    if (nowMs < 0)
        nowMs = QDateTime::currentMSecsSinceEpoch();
    const QByteArray userAgent = headerValue(headers, "User-Agent");
    const QByteArray info = browserInfoOf(p);
    const signing::ABogusNoise noise = signing::drawNoise(userAgent, signing::noiseGroupCount(info, nowMs));
    QByteArray aBogus = signing::aBogus(query.toUtf8(), body, userAgent, info, nowMs, noise);
    {
        std::lock_guard<std::mutex> locker(g_hookLock);
        if (g_signatureHook)
            g_signatureHook(aBogus);
    }
    // Every signature is read back before its request goes: one that does not
    // decode is the program's fault, and the platform would only answer empty.
    QString why;
    if (!signing::decodeABogus(aBogus, &why)) {
        r.failure = outcome::Outcome::fail(outcome::Kind::SignSelfCheck, why);
        diag::out(outcome::diagnostic(r.failure));
        return r;
    }
    query += QStringLiteral("&a_bogus=") + QString::fromLatin1(signing::encodeQueryValue(aBogus));

    const QString uifid = uifidIn(cookie);
    if (isProtectedPath(path) && !uifid.isEmpty()) {
        const QString fp = cookies::valueIn(cookie, QStringLiteral("s_v_web_id"));
        const qint64 seconds = nowMs / 1000;
        if (!fp.isEmpty())
            query += QStringLiteral("&verifyFp=") + encoded(fp) + QStringLiteral("&fp=") + encoded(fp);
        query += QStringLiteral("&uifid=") + encoded(uifid) + QStringLiteral("&timestamp=") + QString::number(seconds);
        // The query is in its covered form from the start: what is signed is what is sent.
        const QByteArray signature = signing::webSignature(uifid.toUtf8(), seconds, query.toUtf8());
        query += QStringLiteral("&x-secsdk-web-signature=") + QString::fromLatin1(signature);
        r.headers << qMakePair(QByteArrayLiteral("uifid"), uifid.toUtf8())
                  << qMakePair(QByteArrayLiteral("x-secsdk-web-signature"), signature)
                  << qMakePair(QByteArrayLiteral("x-secsdk-web-expire"), QByteArray::number(seconds))
                  << qMakePair(QByteArrayLiteral("x-tt-argus"), QByteArrayLiteral("1"));
    }
    r.url = base + QLatin1Char('?') + query;
    return r;
}

void setSignatureHookForTests(std::function<void(QByteArray &aBogus)> hook)
{
    std::lock_guard<std::mutex> locker(g_hookLock);
    g_signatureHook = std::move(hook);
}

net::Response sendSigned(const Profile &p, const QString &address, const net::Headers &headers,
                         const net::Options &options, const QByteArray &body)
{
    if (p.usesPageSigner())
        return sendThroughPage(p, address, headers, options, body);
    const ApiRequest request = signedRequest(p, address, headers, body);
    if (!request.ok()) {
        net::Response failed;
        failed.kind = request.failure.kind;
        failed.error = request.failure.detail;
        return failed;
    }
    diag::out(request.url);
    if (request.body.isEmpty())
        return net::get(request.url, request.headers, options);
    return net::post(request.url, request.body, request.headers, options);
}

net::Response sendThroughPage(const Profile &p, const QString &address, const net::Headers &headers,
                              const net::Options &options, const QByteArray &body)
{
    Q_UNUSED(p)
    net::page::Request request;
    request.method = body.isEmpty() ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    // The page's own script adds msToken and its signatures, as it does for
    // the page's requests.
    request.url = address;
    request.headers = headers;
    request.body = body;
    const int bound = options.totalTimeoutMs > 0 ? options.totalTimeoutMs : options.bufferedTimeoutMs;
    request.timeoutMs = bound > 0 ? bound : options.connectTimeoutMs + options.stallTimeoutMs;
    request.abort = options.abort;
    diag::out(QStringLiteral("浏览器签名"), address);
    net::Response r = net::page::fetch(request);
    if (r.ok && options.maxBody > 0 && r.body.size() > options.maxBody) {
        net::Response large;
        large.kind = outcome::Kind::TooLarge;
        large.error = QStringLiteral("the answer is larger than %1 bytes").arg(options.maxBody);
        return large;
    }
    return r;
}

bool refusedAsUnsigned(const net::Response &r)
{
    // A missing browser identity (Uifid Not Found) is the cookie's, not the
    // signature's: the page would send the same cookie.
    const QByteArray head = r.body.left(512).trimmed();
    return r.ok && r.status == 403 && head.startsWith("Blocked by ArgusSecurityPlugin") && !head.contains("Uifid Not Found");
}

bool isEmptyAnswer(const net::Response &r)
{
    return r.ok && r.status >= 200 && r.status <= 299 && r.body.trimmed().isEmpty();
}

} // namespace platform
