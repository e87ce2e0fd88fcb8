#include "account/LoginCheck.h"

#include "base/InertText.h"
#include "base/diag.h"
#include "net/HttpClient.h"
#include "net/RequestPace.h"
#include "parsing/AccountLists.h"
#include "parsing/ApiRequest.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/PlatformProfile.h"
#include "parsing/SignatureClient.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace logincheck {

namespace {
net::Options optionsFor(const Profile &p, const std::atomic<bool> *abort)
{
    net::Options options = net::defaultOptions();
    options.connectTimeoutMs = p.connectTimeoutMs;
    options.stallTimeoutMs = p.stallTimeoutMs;
    options.bufferedTimeoutMs = p.requestTimeoutMs;
    options.extraCaFile = p.extraCaFile;
    options.proxy = p.proxy;
    options.abort = abort;
    return options;
}
} // namespace

QString stateText(const Result &r)
{
    switch (r.state) {
    case State::NoCookie:
        return QStringLiteral("登录状态：未登录");
    case State::SignedIn:
        if (r.nickname.isEmpty())
            return QStringLiteral("登录状态：已登录");
        // The platform's text, shown as it is but never a control character of it.
        return QStringLiteral("登录状态：已登录（") + inert::escaped(r.nickname) + QStringLiteral("）");
    case State::Expired:
        return QStringLiteral("登录状态：登录已失效，请重新登录");
    case State::Checking:
        return QStringLiteral("登录状态：检查中…");
    case State::Unknown:
        break;
    }
    QString cause = outcome::cause(r.failure);
    if (cause.isEmpty())
        cause = r.failure.detail;
    return QStringLiteral("登录状态：无法检查（") + cause + QStringLiteral("）");
}

Result judge(long httpStatus, const QString &body)
{
    using outcome::Kind;
    Result r;
    const QString details = QStringLiteral("HTTP status %1, %2 characters").arg(httpStatus).arg(body.size());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    const QJsonObject top = doc.isObject() ? doc.object() : QJsonObject();
    const outcome::Outcome refused = answer::requestVerdict(httpStatus, body);
    if (!refused.ok()) {
        r.failure = refused;
        return r;
    }
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        const outcome::Outcome refusal = answer::verdict(top);
        const QJsonValue user = top.value(QLatin1String("user"));
        const QJsonValue name = user.toObject().value(QLatin1String("nickname"));
        r.secUid = user.toObject().value(QLatin1String("sec_uid")).toString();
        if (name.isString() && !name.toString().isEmpty()) {
            r.state = State::SignedIn;
            r.nickname = name.toString();
            return r;
        }
        // The account without a name: signed in all the same.
        if (refusal.ok() && user.isObject() && !user.toObject().isEmpty()) {
            r.state = State::SignedIn;
            return r;
        }
        r.secUid.clear();
        if (refusal.kind == Kind::LoginExpired) {
            r.state = State::Expired;
            r.failure = refusal;
            return r;
        }
        if (!refusal.ok()) {
            r.failure = refusal;
            return r;
        }
    }
    if (body.trimmed().isEmpty())
        r.failure = outcome::Outcome::fail(Kind::EmptyAnswer, details);
    else if (httpStatus < 200 || httpStatus > 299)
        r.failure = outcome::Outcome::fail(Kind::HttpStatus, details, httpStatus);
    else
        r.failure = outcome::Outcome::fail(Kind::Unrecognised, details);
    return r;
}

Result check(const Profile &p, const std::atomic<bool> *abort)
{
    Result r;
    if (p.cookieDetail.trimmed().isEmpty()) {
        r.state = State::NoCookie;
        return r;
    }
    if (!net::pace::waitTurn(abort)) {
        r.failure = outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("stopped"));
        return r;
    }
    net::Options options = optionsFor(p, abort);
    options.maxBody = platform::kMaxAnswerBytes;
    const QString address = platform::loginCheckAddress(p);
    diag::out(QStringLiteral("检查登录"));
    net::Response answer = platform::sendSigned(p, address, platform::loginCheckHeaders(p), options);
    // An empty answer to a signed request is asked once more, with a fresh signature.
    if (answer.ok && answer.body.trimmed().isEmpty() && answer.status >= 200 && answer.status <= 299) {
        if (!net::pace::waitTurn(abort)) {
            r.failure = outcome::Outcome::fail(outcome::Kind::Stopped, QStringLiteral("stopped"));
            return r;
        }
        answer = platform::sendSigned(p, address, platform::loginCheckHeaders(p), options);
    }
    if (!answer.ok) {
        r.failure = answer.failure();
        return r;
    }
    const QString text = answer.text();
    diag::out(text);
    return judge(answer.status, text);
}

outcome::Outcome checkSigner(const Profile &p, const std::atomic<bool> *abort)
{
    using outcome::Kind;
    const signing::Claims claims =
        signing::exchangeClaims(p.claimKey, p.claimUsername, QDateTime::currentSecsSinceEpoch());
    const QString token = signing::generateToken(claims, p.signingKey);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("token"), token}}).toJson(QJsonDocument::Compact);
    // Any address of the platform will do: the one of the login check, but
    // without its msToken (the account's token never goes to the service).
    const QString address =
        signing::serviceAddress(p.makerHost, signing::withoutMsToken(platform::loginCheckAddress(p)));
    const net::Response r =
        net::postJson(address, body, {{"Content-Type", "application/json"}}, optionsFor(p, abort));
    if (!r.ok)
        return r.failure();
    const QString text = r.text();
    diag::out(QStringLiteral("签名服务"), text);
    if (r.status >= 400 && r.status <= 499)
        return outcome::Outcome::fail(Kind::SigningRejected, QStringLiteral("HTTP status %1").arg(r.status), r.status);
    if (r.status < 200 || r.status > 299)
        return outcome::Outcome::fail(Kind::HttpStatus, QStringLiteral("HTTP status %1").arg(r.status), r.status);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonValue signature = doc.object().value(QLatin1String("resp_xbogus"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !signature.isString() ||
        signature.toString().isEmpty())
        return outcome::Outcome::fail(Kind::SigningUnreadable, QStringLiteral("no 'resp_xbogus' text in the answer"));
    return outcome::Outcome();
}

QString signerText(const outcome::Outcome &o)
{
    if (o.ok())
        return QStringLiteral("签名服务可用");
    const QString cause = outcome::cause(o);
    return cause.isEmpty() ? o.detail : cause;
}

QString signingLine(const Profile &p, const outcome::Outcome &serviceCheck)
{
    if (p.usesPageSigner())
        return QStringLiteral("签名方式：浏览器签名");
    if (!p.usesSigningService())
        return QStringLiteral("签名方式：内置签名");
    return QStringLiteral("签名方式：签名服务（") + signerText(serviceCheck) + QStringLiteral("）");
}

void installSelfLookup()
{
    accountlist::setSelfLookup([](const Profile &p, const std::atomic<bool> *abort) {
        const Result r = check(p, abort);
        accountlist::Self self;
        self.secUid = r.secUid;
        self.failure = r.failure;
        if (r.state == State::SignedIn)
            self.state = accountlist::Self::State::SignedIn;
        else if (r.state == State::Expired)
            self.state = accountlist::Self::State::Expired;
        return self;
    });
}

} // namespace logincheck
