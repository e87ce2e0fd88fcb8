#include "net/Proxy.h"

#include <QElapsedTimer>
#include <curl/curl.h>

namespace net {

std::optional<QString> proxyProblem(const QString &proxy)
{
    const QString value = proxy.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (!value.contains(QStringLiteral("://")))
        return QStringLiteral("no scheme (http://, https://, socks5://, socks5h://)");
    CURLU *u = curl_url();
    if (!u)
        return QStringLiteral("could not check the address");
    std::optional<QString> problem;
    const QByteArray bytes = value.toUtf8();
    const auto part = [u](CURLUPart which) -> std::optional<QByteArray> {
        char *text = nullptr;
        if (curl_url_get(u, which, &text, 0) != CURLUE_OK || !text)
            return std::nullopt;
        const QByteArray out(text);
        curl_free(text);
        return out;
    };
    if (const CURLUcode rc = curl_url_set(u, CURLUPART_URL, bytes.constData(), CURLU_NON_SUPPORT_SCHEME);
        rc != CURLUE_OK) {
        problem = QString::fromUtf8(curl_url_strerror(rc));
    } else {
        const QByteArray scheme = part(CURLUPART_SCHEME).value_or(QByteArray()).toLower();
        const QByteArray path = part(CURLUPART_PATH).value_or(QByteArray());
        if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h")
            problem = QStringLiteral("scheme not supported: ") + QString::fromUtf8(scheme);
        else if (part(CURLUPART_HOST).value_or(QByteArray()).isEmpty())
            problem = QStringLiteral("no host");
        else if (!part(CURLUPART_PORT))
            problem = QStringLiteral("no port");
        else if (!path.isEmpty() && path != "/")
            problem = QStringLiteral("a path after the port");
        else if (part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT))
            problem = QStringLiteral("a query after the port");
    }
    curl_url_cleanup(u);
    return problem;
}

namespace {
// Where the password of scheme://user:password@host:port lies: its start and
// length; false when there is none.
bool passwordSpan(const QString &proxy, int *start, int *length)
{
    const int scheme = proxy.indexOf(QStringLiteral("://"));
    const int from = scheme < 0 ? 0 : scheme + 3;
    const int at = proxy.lastIndexOf(QLatin1Char('@'));
    if (at < from)
        return false;
    const int colon = proxy.indexOf(QLatin1Char(':'), from);
    if (colon < 0 || colon > at || colon + 1 == at)
        return false;
    *start = colon + 1;
    *length = at - colon - 1;
    return true;
}
} // namespace

QString maskedProxy(const QString &proxy)
{
    int start = 0;
    int length = 0;
    if (!passwordSpan(proxy, &start, &length))
        return proxy;
    return proxy.left(start) + kMaskedPassword + proxy.mid(start + length);
}

QString unmaskedProxy(const QString &shown, const QString &current)
{
    int start = 0;
    int length = 0;
    int oldStart = 0;
    int oldLength = 0;
    if (!passwordSpan(shown, &start, &length) || shown.mid(start, length) != kMaskedPassword ||
        !passwordSpan(current, &oldStart, &oldLength))
        return shown;
    return shown.left(start) + current.mid(oldStart, oldLength) + shown.mid(start + length);
}

ProxyCheck checkProxy(const QString &proxy, const QString &webHost, Options options)
{
    ProxyCheck check;
    if (const std::optional<QString> why = proxyProblem(proxy)) {
        check.failure = outcome::Outcome::fail(outcome::Kind::Other, *why);
        return check;
    }
    options.proxy = proxy.trimmed();
    options.maxBody = 8LL * 1024 * 1024;
    QElapsedTimer t;
    t.start();
    const Response r = get(QStringLiteral("https://") + webHost + QStringLiteral("/"), {}, options);
    check.ms = t.elapsed();
    check.ok = r.ok;
    if (!r.ok)
        check.failure = r.failure();
    return check;
}

QString proxyCheckText(const ProxyCheck &check)
{
    if (check.ok)
        return QStringLiteral("代理可用（%1 ms）").arg(check.ms);
    return outcome::withCause(QStringLiteral("代理不可用"), check.failure);
}

} // namespace net
