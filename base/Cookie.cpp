#include "base/Cookie.h"

#include <QRegularExpression>
#include <QUrl>
#include <QSet>

namespace cookies {

QString header(const QList<Cookie> &list)
{
    QStringList names;
    QList<QString> values;
    for (const Cookie &c : list) {
        if (c.name.isEmpty())
            continue;
        // A repeated name keeps its first position but takes the later value: "a=1", "b=2", "a=3"
        // gives "a=3; b=2".
        const int at = names.indexOf(c.name);
        if (at >= 0) {
            values[at] = c.value;
        } else {
            names << c.name;
            values << c.value;
        }
    }
    QStringList pairs;
    for (int i = 0; i < names.size(); ++i)
        pairs << names[i] + QLatin1Char('=') + values[i];
    return pairs.join(QStringLiteral("; "));
}

QList<Cookie> fromHeader(const QString &text)
{
    QList<Cookie> out;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        // The split is at the first '=', so "x=a=b" yields the value "a=b"; a part without '=',
        // such as "flag", is skipped.
        const int eq = part.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? part : part.left(eq)).trimmed();
        if (name.isEmpty() || eq < 0)
            continue;
        Cookie c;
        c.name = name;
        c.value = part.mid(eq + 1).trimmed();
        out << c;
    }
    return out;
}

QString valueIn(const QString &header, const QString &name)
{
    // The last pair of that name wins, as it does in header().
    QString found;
    for (const Cookie &c : fromHeader(header))
        if (c.name == name)
            found = c.value;
    return found;
}

namespace {
QString hostOnly(QString host)
{
    host = host.trimmed().toLower();
    // "[::1]:8443" gives "::1"; without a closing bracket the text is returned unchanged.
    if (host.startsWith(QLatin1Char('['))) {   // [v6]:port
        const int end = host.indexOf(QLatin1Char(']'));
        return end > 0 ? host.mid(1, end - 1) : host;
    }
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // Only a single colon is taken as a port separator, so a bare IPv6 host such as "::1" keeps
    // its colons.
    if (colon >= 0 && host.indexOf(QLatin1Char(':')) == colon)
        host = host.left(colon);
    return host;
}
} // namespace

bool isPlatformDomain(const QString &webHost, const QString &domain)
{
    QString d = domain.trimmed().toLower();
    if (d.startsWith(QLatin1Char('.')))
        d.remove(0, 1);
    const QString host = hostOnly(webHost);
    if (d.isEmpty() || host.isEmpty())
        return false;
    static const QRegularExpression address(QStringLiteral("^(\\d+\\.){3}\\d+$|:"));
    if (address.match(host).hasMatch())
        return d == host;
    const QString site = host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
    return d == site || d.endsWith(QLatin1Char('.') + site);
}

namespace {
// The port of a "host[:port]" text: 443 (https) when none is given, -1 when
// it is no number.
int portOf(const QString &authority)
{
    QString a = authority.trimmed();
    if (a.startsWith(QLatin1Char('['))) {
        const int end = a.indexOf(QLatin1Char(']'));
        // "[::1]" with nothing after the bracket gives 443; "[::1]:x" gives -1.
        a = end > 0 ? a.mid(end + 1) : QString();
        if (!a.startsWith(QLatin1Char(':')))
            return 443;
        a = a.mid(1);
    } else {
        const int colon = a.lastIndexOf(QLatin1Char(':'));
        // "a:b:c" has more than one colon and is treated as having no port, giving 443.
        if (colon < 0 || a.indexOf(QLatin1Char(':')) != colon)
            return 443;
        a = a.mid(colon + 1);
    }
    bool ok = false;
    const int port = a.toInt(&ok);
    return ok ? port : -1;
}

bool isAddress(const QString &host)
{
    static const QRegularExpression address(QStringLiteral("^(\\d+\\.){3}\\d+$|:"));
    return address.match(host).hasMatch();
}
} // namespace

bool sentToWebHost(const QString &webHost, const Cookie &cookie)
{
    // Nothing above the platform's own site (a ".com" cookie no browser keeps).
    if (!isPlatformDomain(webHost, cookie.domain))
        return false;
    const QString host = hostOnly(webHost);
    QString d = cookie.domain.trimmed().toLower();
    if (host.isEmpty() || d.isEmpty())
        return false;
    if (!d.startsWith(QLatin1Char('.')))
        return d == host;
    d.remove(0, 1);
    if (d.isEmpty())
        return false;
    if (isAddress(host))
        return d == host;
    return host == d || host.endsWith(QLatin1Char('.') + d);
}

bool goesWithRequest(const QString &webHost, const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host().toLower();
    const QString web = hostOnly(webHost);
    if (host.isEmpty() || web.isEmpty() || url.port(443) != portOf(webHost))
        return false;
    if (host == web)
        return true;
    if (isAddress(web))
        return false;
    const QString site = web.startsWith(QLatin1String("www.")) ? web.mid(4) : web;
    return host == site || host.endsWith(QLatin1Char('.') + site);
}

QStringList missingNames(const QList<Cookie> &list)
{
    QSet<QString> have;
    for (const Cookie &c : list)
        if (!c.value.isEmpty())
            have.insert(c.name);
    QStringList missing;
    // A cookie with an empty value counts as absent; either session name is enough.
    if (!have.contains(QStringLiteral("sessionid")) && !have.contains(QStringLiteral("sessionid_ss")))
        missing << QStringLiteral("sessionid / sessionid_ss");
    for (const char *n : {"ttwid", "msToken", "odin_tt", "passport_csrf_token"})
        if (!have.contains(QString::fromLatin1(n)))
            missing << QString::fromLatin1(n);
    return missing;
}

} // namespace cookies
