#pragma once
// Writes the account's cookie (and the settings page's proxy) into the
// profile file: the one place a cookie lives, whichever way it came. Every other line of the file (comments,
// unknown keys, other sections) stays as the user wrote it. The file is
// replaced whole (a complete new file under a temporary name, then renamed),
// readable by its owner only (mode 0600), and the profile in force for this
// process follows at once: the next request carries the new cookie.
#include <QList>
#include <QPair>
#include <QString>

namespace profilefile {

// Sets [platform] cookie_detail and cookie_author to the Cookie header;
// ms_token follows the header's msToken (removed when it holds none).
// Creates the file and the section when missing. False with *error when the
// file cannot be written or the header holds a line break or another control
// character (nothing changed then).
bool storeCookie(const QString &path, const QString &cookieHeader, QString *error = nullptr);

// Sets [network] proxy (the settings page's "代理", which may hold a
// password); empty removes the key (the environment's proxy). The same file
// rules as the cookie: owner only, replaced whole, in force at once.
bool storeProxy(const QString &path, const QString &proxy, QString *error = nullptr);

// Removes cookie_detail, cookie_author and ms_token from [platform] ("退出登录").
bool clearCookie(const QString &path, QString *error = nullptr);

// Pure: the file's text with the keys of one section set (an empty value
// removes the key), everything else kept in place; the section is added at
// the end when missing.
QString withKeys(const QString &text, const QString &section, const QList<QPair<QString, QString>> &keys);
// withKeys for [platform].
QString withPlatformKeys(const QString &text, const QList<QPair<QString, QString>> &keys);

} // namespace profilefile
