#include "app/account/PageSignerClient.h"

#include "app/account/PageSignerLibrary.h"
#include "app/account/SignInLoader.h"
#include "base/Cookie.h"
#include "base/Profile.h"
#include "net/PageFetch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLibrary>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pagesigner {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

// The library's entry points, resolved on the GUI thread on first need.
struct Entry {
    bool tried = false;
    QString cause;   // why it cannot be used
    FetchFunction fetch = nullptr;
    SetIdleFunction setIdle = nullptr;
    IsOpenFunction isOpen = nullptr;
    CloseFunction close = nullptr;
};

// GUI thread only.
QPointer<QObject> g_host;
QString g_file;
Entry g_entry;
int g_idleMs = -1;
std::atomic<int> g_loadBoundMs{kLoadBoundMs};

const Entry &entry()
{
    if (g_entry.tried)
        return g_entry;
    g_entry.tried = true;
    if (!QFileInfo(g_file).isFile()) {
        g_entry.cause = u("未安装内嵌浏览器组件（%1）").arg(signin::libraryFileName());
        return g_entry;
    }
    // Never unloaded: Qt WebEngine stays up until the program ends.
    QLibrary library(g_file);
    if (!library.load()) {
        g_entry.cause = u("无法加载内嵌浏览器（%1）").arg(library.errorString());
        return g_entry;
    }
    const auto interface = reinterpret_cast<InterfaceFunction>(library.resolve(kInterfaceSymbol));
    g_entry.fetch = reinterpret_cast<FetchFunction>(library.resolve(kFetchSymbol));
    g_entry.setIdle = reinterpret_cast<SetIdleFunction>(library.resolve(kSetIdleSymbol));
    g_entry.isOpen = reinterpret_cast<IsOpenFunction>(library.resolve(kIsOpenSymbol));
    g_entry.close = reinterpret_cast<CloseFunction>(library.resolve(kCloseSymbol));
    if (!interface || !g_entry.fetch || !g_entry.setIdle || !g_entry.isOpen || !g_entry.close ||
        interface() != kInterface) {
        g_entry.fetch = nullptr;
        g_entry.cause = u("内嵌浏览器组件与程序版本不符（%1）").arg(g_file);
        return g_entry;
    }
    if (g_idleMs >= 0)
        g_entry.setIdle(g_idleMs);
    return g_entry;
}

// One request's answer, handed from the GUI thread to the waiting worker.
struct Handover {
    std::mutex lock;
    std::condition_variable arrived;
    bool done = false;
    PageAnswer answer;

    void finish(const PageAnswer &a)
    {
        std::lock_guard<std::mutex> locker(lock);
        if (done)
            return;
        answer = a;
        done = true;
        arrived.notify_all();
    }
};

QByteArray headerValue(const net::Headers &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// The domain the account's cookies are put under: the web host's site and
// its subdomains (the page's scripts also call other hosts of the site); an
// address host or a single name only itself.
QString cookieDomain(const QString &host)
{
    static const QRegularExpression address(QStringLiteral("^[0-9.]+$|:"));
    if (address.match(host).hasMatch() || !host.contains(QLatin1Char('.')))
        return QString();
    const QStringList labels = host.split(QLatin1Char('.'));
    return QLatin1Char('.') + (labels.size() > 2 ? labels.mid(1).join(QLatin1Char('.')) : host);
}

PageRequest pageRequest(const net::page::Request &r)
{
    PageRequest p;
    const QUrl url(r.url);
    QUrl start;
    start.setScheme(url.scheme());
    start.setHost(url.host());
    start.setPort(url.port());
    start.setPath(QStringLiteral("/"));
    p.startPage = start;
    p.userAgent = QString::fromUtf8(headerValue(r.headers, "User-Agent"));
    const QString domain = cookieDomain(url.host());
    for (Cookie c : cookies::fromHeader(QString::fromUtf8(headerValue(r.headers, "Cookie")))) {
        c.domain = domain;
        c.path = QStringLiteral("/");
        p.cookies << c;
    }
    p.method = r.method;
    p.url = r.url;
    p.headers = r.headers;
    p.body = r.body;
    p.timeoutMs = r.timeoutMs;
    p.extraCaFile = Profile::current().extraCaFile;
    return p;
}

net::Response responseOf(const PageAnswer &a, const QString &url)
{
    if (a.unavailable)
        return net::page::unavailable(a.error);
    net::Response r;
    if (!a.ok) {
        r.kind = outcome::Kind::Other;
        r.error = a.error;
        return r;
    }
    r.ok = true;
    r.status = a.status;
    r.headers = a.headers;
    r.body = a.body;
    r.finalUrl = url;
    return r;
}

net::Response fetchThroughHost(const net::page::Request &request)
{
    QObject *host = g_host.data();
    if (!host)
        return net::page::unavailable(u("程序没有图形界面环境"));
    // The GUI thread runs the page: it must never wait for it.
    if (QThread::currentThread() == host->thread())
        return net::page::unavailable(u("不能在界面线程中等待网页"));
    auto handover = std::make_shared<Handover>();
    const PageRequest pr = pageRequest(request);
    const int loadBoundMs = g_loadBoundMs.load();
    QMetaObject::invokeMethod(
        host,
        [handover, pr, loadBoundMs] {
            const Entry &e = entry();
            if (!e.fetch) {
                PageAnswer a;
                a.unavailable = true;
                a.error = e.cause;
                handover->finish(a);
                return;
            }
            e.fetch(pr, loadBoundMs, [handover](const PageAnswer &a) { handover->finish(a); });
        },
        Qt::QueuedConnection);
    // The page's load, the request, and a margin for the GUI thread to get to it.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(loadBoundMs + std::max(0, request.timeoutMs) + 5000);
    std::unique_lock<std::mutex> locker(handover->lock);
    while (!handover->done) {
        if ((request.abort && request.abort->load()) || net::shuttingDown()) {
            net::Response stopped;
            stopped.kind = outcome::Kind::Stopped;
            stopped.error = QStringLiteral("stopped");
            return stopped;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return net::page::unavailable(u("网页没有及时回答"));
        handover->arrived.wait_for(locker, std::chrono::milliseconds(50));
    }
    return responseOf(handover->answer, request.url);
}
} // namespace

void installFrom(const QString &file)
{
    if (!g_host) {
        g_host = new QObject;   // on the GUI thread, for the life of the program
        if (QCoreApplication::instance())
            g_host->moveToThread(QCoreApplication::instance()->thread());
    }
    // A page of the library installed before goes first.
    if (g_entry.close)
        g_entry.close();
    g_file = file;
    g_entry = Entry();
    net::page::install(fetchThroughHost);
}

void installAtStart()
{
    const QStringList files = signin::libraryFiles();
    for (const QString &file : files)
        if (QFileInfo(file).isFile()) {
            installFrom(file);
            return;
        }
    installFrom(files.value(0));
}

void setIdleMs(int ms)
{
    g_idleMs = ms;
    if (g_entry.setIdle)
        g_entry.setIdle(ms);
}

void setLoadBoundMs(int ms) { g_loadBoundMs = ms; }

bool pageOpen() { return g_entry.isOpen && g_entry.isOpen(); }

void closePage()
{
    if (g_entry.close)
        g_entry.close();
}

} // namespace pagesigner
