#include "signin/SignInWindow.h"

#include "signin/SignInPage.h"

#include <QDateTime>
#include <QLabel>
#include <QNetworkCookie>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {
// How long "登录成功" stays on screen before the window closes.
constexpr int kMessageMs = 1200;
} // namespace

SignInWindow::SignInWindow(const signin::Request &request)
    : QWidget(request.parent, Qt::Window), m_request(request)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(request.windowTitle);
    resize(1000, 720);

    // Its own profile folder, for the cache and the pages' local storage. The
    // cookies stay in memory: the account's cookie lives in the profile file
    // only, so that "退出登录" leaves no session behind on disk, and a session
    // the platform has ended since is never handed back as a new sign-in.
    m_profile = new QWebEngineProfile(QStringLiteral("signin"), this);
    m_profile->setPersistentStoragePath(request.storageFolder);
    m_profile->setCachePath(request.storageFolder + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpUserAgent(request.userAgent);

    QWebEngineCookieStore *store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie &c) {
        if (m_request.cookieChanged)
            m_request.cookieChanged(fromNetworkCookie(c), false);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie &c) {
        if (m_request.cookieChanged)
            m_request.cookieChanged(fromNetworkCookie(c), true);
    });

    auto *page = new SignInPage(m_profile, request.extraCaFile, this);
    m_page = page;
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_message = new QLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    layout->addWidget(m_message);
    // A page that cannot be loaded securely (or at all) before anything was
    // shown ends the window with its cause, rather than the browser's own
    // error page.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        const bool refused = page->takeRefusedCertificate();
        if (ok) {
            m_loaded = true;
            return;
        }
        if (m_loaded && !refused)
            return;  // a later navigation of a page that works (often one the next replaces)
        const QString cause = refused ? QStringLiteral("安全连接失败（证书不受信任）") : QStringLiteral("无法打开登录页面");
        if (m_request.loadFailed)
            m_request.loadFailed(cause);
        finish(cause);
    });
    m_view->load(request.startPage);
}

SignInWindow::~SignInWindow()
{
    // The page goes before its profile (Qt WebEngine requires that order).
    delete m_view;
    delete m_page;
    delete m_profile;
}

void SignInWindow::finish(const QString &message)
{
    m_view->hide();
    m_message->setText(message);
    m_message->show();
    QTimer::singleShot(kMessageMs, this, &QWidget::close);
}

Cookie SignInWindow::fromNetworkCookie(const QNetworkCookie &c)
{
    Cookie out;
    out.name = QString::fromUtf8(c.name());
    out.value = QString::fromUtf8(c.value());
    out.domain = c.domain();
    out.path = c.path().isEmpty() ? QStringLiteral("/") : c.path();
    out.expires = c.isSessionCookie() ? 0 : c.expirationDate().toSecsSinceEpoch();
    out.secure = c.isSecure();
    out.httpOnly = c.isHttpOnly();
    return out;
}
