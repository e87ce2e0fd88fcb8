#include "app/account/SignInCookies.h"

namespace signin {

namespace {
bool sameCookie(const Cookie &a, const Cookie &b)
{
    return a.name == b.name && a.domain.compare(b.domain, Qt::CaseInsensitive) == 0 && a.path == b.path;
}

// The path every request of the platform's API starts with.
const QString kApiPath = QStringLiteral("/aweme/v1/web/");

bool pathCovers(const QString &cookiePath, const QString &requestPath)
{
    // A cookie path matches its own path and what lies below it (a path
    // without a trailing slash only up to the next "/").
    if (cookiePath.isEmpty() || cookiePath == QLatin1String("/"))
        return true;
    if (!requestPath.startsWith(cookiePath))
        return false;
    return cookiePath.endsWith(QLatin1Char('/')) || requestPath.size() == cookiePath.size() ||
           requestPath.at(cookiePath.size()) == QLatin1Char('/');
}
} // namespace

void applyChange(QList<Cookie> &jar, const Cookie &cookie, bool removed)
{
    for (int i = 0; i < jar.size(); ++i) {
        if (!sameCookie(jar.at(i), cookie))
            continue;
        if (removed)
            jar.removeAt(i);
        else
            jar[i] = cookie;
        return;
    }
    if (!removed)
        jar.append(cookie);
}

bool hasSession(const QList<Cookie> &jar, const QString &webHost)
{
    for (const Cookie &c : platformCookies(jar, webHost))
        if (c.name == QLatin1String("sessionid") || c.name == QLatin1String("sessionid_ss"))
            return true;
    return false;
}

QList<Cookie> platformCookies(const QList<Cookie> &jar, const QString &webHost)
{
    QList<Cookie> out;
    for (const Cookie &c : jar)
        if (!c.value.isEmpty() && cookies::sentToWebHost(webHost, c) && pathCovers(c.path, kApiPath))
            out.append(c);
    return out;
}

} // namespace signin
