#pragma once
// The sign-in window's view of the browser's cookie store: every cookie the
// browser holds, kept up to date from the store's changes, and what of it
// belongs to the account.
#include "base/Cookie.h"

#include <QList>
#include <QString>

namespace signin {

// The jar after a change: a cookie replaces the one of the same name, domain
// and path (a browser keeps one of each); a removed cookie leaves the jar.
void applyChange(QList<Cookie> &jar, const Cookie &cookie, bool removed);

// Whether the jar holds a signed-in session of the platform whose web host is
// webHost: a non-empty sessionid or sessionid_ss among platformCookies.
bool hasSession(const QList<Cookie> &jar, const QString &webHost);

// The cookies the program's requests to the platform's API would carry in a
// browser: those a browser sends to the web host (a host-only cookie of the
// web host itself, a domain cookie whose domain covers it; never one another
// subdomain set for itself, such as a sign-in host's) whose path covers the
// API's paths (a cookie kept for "/passport/" only is not sent to "/aweme/"),
// with a value.
QList<Cookie> platformCookies(const QList<Cookie> &jar, const QString &webHost);

} // namespace signin
