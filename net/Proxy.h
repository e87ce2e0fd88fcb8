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
