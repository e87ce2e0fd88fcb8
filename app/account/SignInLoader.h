#pragma once
// Finding and loading the sign-in library (see app/SignInLibrary.h).
#include "base/Cookie.h"
#include "base/Profile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace signin {

// The library's file name on this system ("libreelwick_signin.so" on Linux).
QString libraryFileName();

// Where the library is looked for, in order: beside the program (a build
// folder), then the installed library folder relative to the program's.
QStringList libraryFiles();

// Opens the sign-in window from the library at file: the browser on the web
// host's start page with the User-Agent of the program's detail request, its
// profile folder configDir + "/signin"; done gets the platform's cookies once
// the user has signed in, then the window says "登录成功" and closes. While
// the window is open, a second call brings it to the front (the newest done
// is the one told). False with the reason in *error when the library is
// missing, cannot be loaded (Qt WebEngine missing) or is of another build.
// failed gets the cause when the start page cannot be loaded (the window
// says it and closes).
bool openFrom(const QString &file, QWidget *parent, const Profile &profile, const QString &configDir,
              std::function<void(const QList<Cookie> &)> done, QString *error,
              std::function<void(const QString &)> failed = {});

} // namespace signin
