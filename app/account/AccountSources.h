#pragma once
// The three ways a cookie reaches the account besides the profile file: text
// the user pastes, a browser's cookie store, and the sign-in window. Each
// hands back the platform's cookies only; the account stores them.
#include "base/Cookie.h"
#include "base/Profile.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace account {

// "粘贴 Cookie…": a modal dialog; the cookies the user saved, nothing when cancelled.
std::optional<QList<Cookie>> pasteCookies(QWidget *parent, const Profile &profile);

// "从浏览器导入…": a modal dialog; the chosen profile's cookies, nothing when cancelled.
std::optional<QList<Cookie>> importFromBrowser(QWidget *parent, const Profile &profile);

// "登录抖音…": opens the sign-in window (not modal). done runs on the GUI
// thread with the platform's cookies once the user has signed in. False, with
// the reason in *error, when the window cannot be opened.
// failed gets the cause when the window cannot load the platform's page
// securely (or at all); the window then says it and closes.
bool openSignIn(QWidget *parent, const Profile &profile, const QString &configDir,
                std::function<void(const QList<Cookie> &)> done, QString *error,
                std::function<void(const QString &)> failed = {});

} // namespace account
