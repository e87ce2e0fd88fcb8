#pragma once
// One cookie as a browser keeps it, whichever way it reached the program
// (pasted text, a cookies.txt file, a browser's cookie store, the sign-in
// window), and the Cookie header made of a set of them.
#include <QList>
#include <QString>
#include <QStringList>

struct Cookie {
    QString name;
    QString value;
    QString domain;          // as stored: ".example.com" for a domain cookie, "example.com" host-only
    QString path = QStringLiteral("/");
    qint64 expires = 0;      // seconds since 1970-01-01 UTC; 0: ends with the session
    bool secure = false;
    bool httpOnly = false;
};

namespace cookies {

// "name=value; name=value" in the given order; a later cookie of the same name
// replaces an earlier one in its place (a browser sends one value per name).
QString header(const QList<Cookie> &list);

// The pairs of a Cookie header (or of bare "name=value; ..." text), in order;
// blanks around names and values removed, pairs without a name left out.
QList<Cookie> fromHeader(const QString &text);

// The value of a cookie of that name in a Cookie header, or an empty string.
QString valueIn(const QString &header, const QString &name);

// Whether a cookie of this domain belongs to the platform whose web host is
// webHost ("www.douyin.com" or "host:port"): the domain, without its leading
// dot, is the web host's site (the host without a leading "www.") or one of
// its subdomains; an address host (the local fake platform) only matches
// itself.
bool isPlatformDomain(const QString &webHost, const QString &domain);

// Whether a browser signed in on the web host would send this cookie there:
// a host-only cookie ("www.douyin.com") only when it is the web host's
// own, a domain cookie (".douyin.com") only when its domain is the web host
// or a parent of it within the platform's site (isPlatformDomain). A cookie
// another subdomain set for itself (a sign-in host's "passport.douyin.com")
// is not sent to the web host.
bool sentToWebHost(const QString &webHost, const Cookie &cookie);

// Whether the account's cookie goes with a request to this address: only over
// HTTPS, and only to the web host itself (host and port) or to another host
// of its site on the same port, the hosts a ".douyin.com" cookie covers. A
// web host given as an address (the local fake platform) covers itself only.
// Media hosts (CDN addresses an answer names) and plain http never get it.
bool goesWithRequest(const QString &webHost, const QString &address);

// The names the platform's requests rely on: at least one of sessionid /
// sessionid_ss, and ttwid, msToken, odin_tt, passport_csrf_token. Returns
// those missing from the list, in that order ("sessionid / sessionid_ss"
// standing for both when neither is there).
QStringList missingNames(const QList<Cookie> &list);

} // namespace cookies
