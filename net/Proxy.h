#pragma once
// The proxy setting: which values are taken, and the check of one proxy.
#include "base/Outcome.h"
#include "net/HttpClient.h"

#include <QString>
#include <optional>

namespace net {

// Why a proxy address is not taken (nothing when it is). Empty is taken (the
// environment's proxy). Otherwise scheme http, https, socks5 or socks5h,
// a host, a port, optional user:password, nothing after the port.
std::optional<QString> proxyProblem(const QString &proxy);

// What stands for a proxy password in the settings field.
inline const QString kMaskedPassword = QStringLiteral("••••");

// The proxy address as the settings field shows it: the password, when there
// is one, as kMaskedPassword ("http://user:••••@host:port"); the rest as written.
QString maskedProxy(const QString &proxy);

// The address the user meant by what the field holds after an edit: a
// password still shown as kMaskedPassword is the password of the address in
// force (current); anything else is taken as typed.
QString unmaskedProxy(const QString &shown, const QString &current);

struct ProxyCheck {
    bool ok = false;
    qint64 ms = 0;              // the request's time when it worked
    outcome::Outcome failure;   // why not
};

// Requests https://<webHost>/ through the proxy (empty: the environment's)
// and says whether an answer came back, whatever its status.
ProxyCheck checkProxy(const QString &proxy, const QString &webHost, Options options = defaultOptions());

// The user's line for a check: "代理可用（N ms）" or the cause.
QString proxyCheckText(const ProxyCheck &check);

} // namespace net
