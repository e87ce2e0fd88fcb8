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
