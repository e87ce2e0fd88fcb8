#pragma once
// The page signer's side of the sign-in library (libreelwick_signin.so): a
// hidden page of the platform's start page that sends web API requests from
// inside itself, so that the platform's own script signs them. Entry points
// of their own, beside the sign-in window's (app/SignInLibrary.h), with their
// own interface number. Every call is made on the GUI thread; answers come
// back on it.
#include "base/Cookie.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

namespace pagesigner {

constexpr int kInterface = 1;

struct PageRequest {
    QUrl startPage;               // the page is (re)opened on it; same host as url
    QString userAgent;            // the browser's User-Agent while the page is open
    QList<Cookie> cookies;        // put into the page's memory-only cookie store
    QByteArray method = "GET";
    QString url;
    QList<QPair<QByteArray, QByteArray>> headers;   // sent by the page's fetch (what a page may set)
    QByteArray body;
    int timeoutMs = 30000;        // the request, once the page is ready
    QString extraCaFile;          // trusted besides the system's CAs (the profile's network/extra_ca_file)
};

struct PageAnswer {
    bool ok = false;              // the page sent the request and an answer came
    bool unavailable = false;     // !ok because the page cannot be used at all (error says why)
    QString error;                // the user's words
    long status = 0;
    QMap<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
};

using Done = std::function<void(const PageAnswer &)>;

constexpr char kInterfaceSymbol[] = "reelwick_page_signer_interface";
constexpr char kFetchSymbol[] = "reelwick_page_signer_fetch";
constexpr char kSetIdleSymbol[] = "reelwick_page_signer_set_idle";
constexpr char kIsOpenSymbol[] = "reelwick_page_signer_is_open";
constexpr char kCloseSymbol[] = "reelwick_page_signer_close";

using InterfaceFunction = int (*)();
// Starts a request; done is called once, later, on the GUI thread. The page
// is made on first need (at most loadBoundMs to load) and closed after the
// idle time without a request.
using FetchFunction = void (*)(const PageRequest &request, int loadBoundMs, Done done);
using SetIdleFunction = void (*)(int idleMs);
using IsOpenFunction = bool (*)();
// Closes the page now; requests under way are answered unavailable.
using CloseFunction = void (*)();

} // namespace pagesigner
