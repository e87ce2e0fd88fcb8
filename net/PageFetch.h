#pragma once
// Requests sent from inside the platform's own web page instead of by the
// HTTP client: the page's script signs them as the platform wants today.
// The page lives in the sign-in library (a browser engine the core never
// links); the program installs a fetcher at start when that library is there.
// Below the program, this is only an interface: a function that takes the
// request and gives back the answer as the HTTP client would.
#include "net/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

namespace net {
namespace page {

struct Request {
    QByteArray method = "GET";
    QString url;               // the unsigned address: the page adds its own signature
    Headers headers;           // User-Agent and Cookie set up the page; the rest go with the request
    QByteArray body;           // empty for GET
    int timeoutMs = 30000;     // the request alone, once the page is ready
    const std::atomic<bool> *abort = nullptr;
};

// Called on any thread but the GUI thread; blocks the caller, never the GUI
// thread, and always returns within the page's load bound plus timeoutMs.
// A page that cannot be used answers !ok with kind PageUnavailable and the
// cause in error.
using Fetcher = std::function<Response(const Request &)>;

// Installs (or with an empty function removes) the fetcher of this process.
void install(Fetcher fetcher);
bool installed();

// Sends request through the page; without a fetcher: PageUnavailable.
Response fetch(const Request &request);

// The answer of a page that cannot be used, with its cause in the user's words.
Response unavailable(const QString &cause);

} // namespace page
} // namespace net
