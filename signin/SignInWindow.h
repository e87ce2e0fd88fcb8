#pragma once
// The sign-in window: an embedded browser on the platform's start page, where
// the user signs in the platform's own way (QR code or password). Every change
// of the browser's cookie store goes to the program (Request::cookieChanged);
// the program decides when the user has signed in and calls finish.
#include "app/account/SignInLibrary.h"

#include <QWidget>

class QLabel;
class QNetworkCookie;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class SignInWindow : public QWidget {
    Q_OBJECT
public:
    explicit SignInWindow(const signin::Request &request);
    ~SignInWindow() override;

    // Shows message in place of the page and closes the window a moment later.
    // A start page that cannot be loaded ends the window so, with
    // "安全连接失败（证书不受信任）" or "无法打开登录页面" (also handed to
    // Request::loadFailed).
    void finish(const QString &message);

    // A cookie of the browser as the program keeps it.
    static Cookie fromNetworkCookie(const QNetworkCookie &cookie);

private:
    signin::Request m_request;
    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QLabel *m_message = nullptr;
    bool m_loaded = false;   // a page has loaded
};
