// The entry points the program looks up by name (app/SignInLibrary.h).
#include "app/account/SignInLibrary.h"
#include "signin/SignInWindow.h"

#include <QApplication>
#include <QQuickWindow>

extern "C" Q_DECL_EXPORT int reelwick_signin_interface() { return signin::kInterface; }

extern "C" Q_DECL_EXPORT QWidget *reelwick_signin_open(const signin::Request &request, QString *error)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (error)
            *error = QStringLiteral("no QApplication");
        return nullptr;
    }
    // The program names no OpenGL integration at start (app/StartupEnvironment),
    // so this process has no OpenGL on X11: the browser draws on the CPU,
    // through Qt Quick's software renderer (Qt WebEngine then turns Chromium's
    // GPU use off by itself). Set before the first view exists. For the same
    // reason the program does not set Qt::AA_ShareOpenGLContexts: no GL
    // context is shared, and the attribute would have every start try to make
    // one. Qt WebEngine notes its absence once on stderr when it loads.
    static const bool software = [] {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software)
    auto *window = new SignInWindow(request);
    window->show();
    return window;
}

extern "C" Q_DECL_EXPORT void reelwick_signin_finish(QWidget *window, const QString &message)
{
    if (auto *w = qobject_cast<SignInWindow *>(window))
        w->finish(message);
}
