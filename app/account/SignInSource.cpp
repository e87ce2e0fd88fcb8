#include "app/account/AccountSources.h"

#include "app/account/SignInLibrary.h"
#include "app/account/SignInLoader.h"
#include "app/account/SignInSession.h"
#include "parsing/PlatformProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QWidget>

namespace signin {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

// The window of this process (one at a time) and its session.
QPointer<QWidget> g_window;
QPointer<SignInSession> g_session;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

QString libraryFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("reelwick_signin.dll");
#else
    return QStringLiteral("libreelwick_signin.so");
#endif
}

QStringList libraryFiles()
{
    const QString dir = QCoreApplication::applicationDirPath();
    QStringList files{dir + QLatin1Char('/') + libraryFileName()};
#ifdef REELWICK_SIGNIN_RELATIVE_DIR
    files << QDir::cleanPath(dir + QStringLiteral("/" REELWICK_SIGNIN_RELATIVE_DIR "/") + libraryFileName());
#endif
    return files;
}

bool openFrom(const QString &file, QWidget *parent, const Profile &profile, const QString &configDir,
              std::function<void(const QList<Cookie> &)> done, QString *error,
              std::function<void(const QString &)> failed)
{
    if (g_window && g_window->isVisible()) {
        if (g_session && !g_session->handedOver())
            g_session->setDone(std::move(done));
        g_window->showNormal();
        g_window->raise();
        g_window->activateWindow();
        return true;
    }
    // A window closed a moment ago goes now, with its browser profile, before
    // a new one opens on the same profile folder.
    delete g_window.data();
    if (!QFileInfo(file).isFile())
        return fail(error, u("登录窗口不可用：未安装内嵌浏览器组件（%1）").arg(libraryFileName()));
    // Never unloaded: Qt WebEngine stays up until the program ends.
    QLibrary library(file);
    if (!library.load())
        return fail(error, u("登录窗口不可用：无法加载内嵌浏览器（%1）").arg(library.errorString()));
    const auto interface = reinterpret_cast<InterfaceFunction>(library.resolve(kInterfaceSymbol));
    const auto open = reinterpret_cast<OpenFunction>(library.resolve(kOpenSymbol));
    const auto finish = reinterpret_cast<FinishFunction>(library.resolve(kFinishSymbol));
    if (!interface || !open || !finish || interface() != kInterface)
        return fail(error, u("登录窗口不可用：内嵌浏览器组件与程序版本不符（%1）").arg(file));

    const QString storage = configDir + QStringLiteral("/signin");
    if (!QDir().mkpath(storage))
        return fail(error, u("登录窗口不可用：无法创建文件夹 %1").arg(storage));

    auto *session = new SignInSession(profile.webHost, std::move(done), {});
    QPointer<SignInSession> guard(session);
    Request request;
    request.parent = parent;
    request.windowTitle = u("登录抖音");
    request.startPage = QUrl(QStringLiteral("https://") + profile.webHost + QLatin1Char('/'));
    // The detail request is the one that carries the session (cookie_detail)
    // and the one the platform checks for a login; its User-Agent is also the
    // plain Chrome one, which is what the embedded Chromium is.
    request.userAgent = platform::kBrowserA;
    request.storageFolder = storage;
    request.cookieChanged = [guard](const Cookie &cookie, bool removed) {
        if (guard)
            guard->cookieChanged(cookie, removed);
    };
    // The browser trusts what every other request trusts: the system's CAs
    // and the profile's extra CA file.
    request.extraCaFile = profile.extraCaFile;
    request.loadFailed = std::move(failed);
    QString why;
    QWidget *window = open(request, &why);
    if (!window) {
        delete session;
        return fail(error, u("登录窗口不可用：%1").arg(why));
    }
    session->setParent(window);
    QPointer<QWidget> windowGuard(window);
    session->setFinished([windowGuard, finish] {
        if (windowGuard)
            finish(windowGuard, QString::fromUtf8("登录成功"));
    });
    g_window = window;
    g_session = session;
    return true;
}

} // namespace signin

namespace account {

bool openSignIn(QWidget *parent, const Profile &profile, const QString &configDir,
                std::function<void(const QList<Cookie> &)> done, QString *error,
                std::function<void(const QString &)> failed)
{
    const QStringList files = signin::libraryFiles();
    for (const QString &file : files)
        if (QFileInfo(file).isFile())
            return signin::openFrom(file, parent, profile, configDir, std::move(done), error, std::move(failed));
    return signin::openFrom(files.value(0), parent, profile, configDir, std::move(done), error, std::move(failed));
}

} // namespace account
