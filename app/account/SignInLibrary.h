#pragma once
// What the program and its sign-in library hand each other. The sign-in
// window's embedded browser (Qt WebEngine) lives in libreelwick_signin.so,
// loaded with QLibrary only when "登录抖音…" is pressed: the program itself
// never links the browser engine, starts as fast without it and runs where it
// is not installed. Both sides are built from this header in one build; the
// interface number tells a library left over from another build.
#include "base/Cookie.h"

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace signin {

constexpr int kInterface = 2;

struct Request {
    QWidget *parent = nullptr;   // the window opens above it and is deleted with it
    QString windowTitle;
    QUrl startPage;
    QString userAgent;           // sent by the browser and shown to the page's scripts
    QString storageFolder;       // the browser's own persistent profile folder
    // Every change of the browser's cookie store, on the GUI thread: a cookie
    // set (removed false) or dropped (removed true, also when it expired).
    std::function<void(const Cookie &cookie, bool removed)> cookieChanged;
    // Extra trusted CA certificates (PEM), besides the system's: the
    // profile's network/extra_ca_file, empty for none.
    QString extraCaFile;
    // The start page could not be loaded (its certificate is not trusted, or
    // the load failed): the cause in the user's words; the window closes.
    std::function<void(const QString &cause)> loadFailed;
};

// extern "C" entry points of the library, looked up by name.
constexpr char kInterfaceSymbol[] = "reelwick_signin_interface";
constexpr char kOpenSymbol[] = "reelwick_signin_open";
constexpr char kFinishSymbol[] = "reelwick_signin_finish";

using InterfaceFunction = int (*)();
// Opens the window (deleted when it closes); nullptr with the reason in *error.
using OpenFunction = QWidget *(*)(const Request &request, QString *error);
// Shows message in place of the page, then closes the window.
using FinishFunction = void (*)(QWidget *window, const QString &message);

} // namespace signin
