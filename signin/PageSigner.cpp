#include "signin/PageSigner.h"

#include "signin/SignInPage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QQuickWindow>
#include <QVariantMap>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
// How often finished answers are collected from the page while requests are under way.
constexpr int kPollMs = 10;

QString jsonText(const QJsonValue &v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool pageMaySet(const QByteArray &name)
{
    const QByteArray n = name.toLower();
    static const QList<QByteArray> forbidden{"cookie", "user-agent", "referer", "host", "connection",
                                             "content-length", "accept-encoding", "origin", "keep-alive"};
    return !forbidden.contains(n) && !n.startsWith("sec-") && !n.startsWith("proxy-");
}

QString cookieKey(const QList<Cookie> &cookies)
{
    QString key;
    for (const Cookie &c : cookies)
        key += c.domain + QLatin1Char('\t') + c.path + QLatin1Char('\t') + c.name + QLatin1Char('=') + c.value + QLatin1Char('\n');
    return key;
}

void closeAtExit() { PageSigner::instance().close(QStringLiteral("程序正在退出"), true); }
} // namespace

PageSigner &PageSigner::instance()
{
    static PageSigner *signer = new PageSigner;   // lives as long as the library (never unloaded)
    return *signer;
}

PageSigner::PageSigner()
{
    m_loadBound.setSingleShot(true);
    m_idle.setSingleShot(true);
    m_poll.setInterval(kPollMs);
    connect(&m_loadBound, &QTimer::timeout, this, [this] {
        close(QStringLiteral("抖音网页 %1 秒内未能打开").arg(m_loadBound.interval() / 1000));
    });
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_waiting.isEmpty() && m_inFlight.isEmpty())
            close(QString());
    });
    connect(&m_poll, &QTimer::timeout, this, &PageSigner::poll);
}

void PageSigner::fetch(const pagesigner::PageRequest &request, int loadBoundMs, pagesigner::Done done)
{
    pagesigner::PageAnswer refused;
    refused.unavailable = true;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        refused.error = QStringLiteral("程序没有图形界面环境");
        done(refused);
        return;
    }
    m_idle.stop();
    // Another host's page cannot send this request as its own.
    if (m_page && request.startPage != m_start)
        close(QStringLiteral("网页已更换"));
    if (!m_page) {
        open(request, loadBoundMs);
    } else {
        if (request.userAgent != m_userAgent) {
            m_userAgent = request.userAgent;
            m_profile->setHttpUserAgent(m_userAgent);
        }
        if (cookieKey(request.cookies) != m_cookieKey)
            putCookies(request.cookies);
    }
    if (m_ready)
        send(request, std::move(done));
    else
        m_waiting.append({request, std::move(done)});
}

void PageSigner::open(const pagesigner::PageRequest &request, int loadBoundMs)
{
    // Drawn on the CPU, as the sign-in window's browser (no OpenGL in this process).
    static const bool software = [] {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software)
    // No storage name: an off-the-record profile, all in memory.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_userAgent = request.userAgent;
    m_profile->setHttpUserAgent(m_userAgent);
    m_start = request.startPage;
    putCookies(request.cookies);
    m_page = new SignInPage(m_profile, request.extraCaFile, this);
    connect(m_page, &QWebEnginePage::loadFinished, this, &PageSigner::loaded);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                close(QStringLiteral("网页进程无法运行（可能被系统的沙箱限制，退出码 %1）").arg(exitCode));
            });
    m_ready = false;
    m_loadBound.start(loadBoundMs);
    m_page->load(m_start);
    // The page goes before Qt WebEngine ends with the application object.
    static const bool routine = [] {
        qAddPostRoutine(closeAtExit);
        return true;
    }();
    Q_UNUSED(routine)
}

void PageSigner::putCookies(const QList<Cookie> &cookies)
{
    m_cookieKey = cookieKey(cookies);
    QWebEngineCookieStore *store = m_profile->cookieStore();
    for (const Cookie &c : cookies) {
        QNetworkCookie cookie(c.name.toUtf8(), c.value.toUtf8());
        cookie.setPath(c.path.isEmpty() ? QStringLiteral("/") : c.path);
        if (!c.domain.isEmpty())
            cookie.setDomain(c.domain);
        cookie.setSecure(m_start.scheme() == QLatin1String("https"));
        store->setCookie(cookie, m_start);
    }
}

void PageSigner::loaded(bool ok)
{
    if (m_ready || !m_page)
        return;
    m_loadBound.stop();
    if (!ok) {
        close(QStringLiteral("抖音网页无法打开"));
        return;
    }
    m_ready = true;
    const QList<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const Waiting &w : waiting)
        send(w.request, w.done);
}

void PageSigner::send(const pagesigner::PageRequest &request, pagesigner::Done done)
{
    const int id = m_nextId++;
    QJsonObject init;
    init.insert(QStringLiteral("method"), QString::fromLatin1(request.method));
    QJsonObject headers;
    for (const auto &h : request.headers) {
        if (pageMaySet(h.first))
            headers.insert(QString::fromLatin1(h.first), QString::fromUtf8(h.second));
        else if (h.first.compare("Referer", Qt::CaseInsensitive) == 0 &&
                 QUrl(QString::fromUtf8(h.second)).host() == m_start.host())
            init.insert(QStringLiteral("referrer"), QString::fromUtf8(h.second));
    }
    init.insert(QStringLiteral("headers"), headers);
    if (!request.body.isEmpty())
        init.insert(QStringLiteral("body"), QString::fromUtf8(request.body));
    init.insert(QStringLiteral("credentials"), QStringLiteral("include"));
    init.insert(QStringLiteral("cache"), QStringLiteral("no-store"));
    // Sent with the page's own fetch (which its script may have wrapped); the
    // answer waits in the page until the next poll collects it.
    const QString script = QStringLiteral(
        "(function(){var id=%1;window.__reelwickAnswers=window.__reelwickAnswers||{};"
        "var done=function(a){window.__reelwickAnswers[id]=a;};"
        "try{var init=%3;"
        "if(typeof AbortController!=='undefined'){var c=new AbortController();init.signal=c.signal;"
        "setTimeout(function(){c.abort();},%4);}"
        "fetch(%2,init).then(function(r){var h={};r.headers.forEach(function(v,k){h[k]=v;});"
        "return r.text().then(function(t){done({status:r.status,headers:h,body:t});});})"
        ".catch(function(e){done({error:String(e)});});"
        "}catch(e){done({error:String(e)});}return true;})()")
                               // One pass: an address's own "%3D" is no place marker.
                               .arg(QString::number(id), jsonText(request.url),
                                    QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact)),
                                    QString::number(request.timeoutMs));
    InFlight flight;
    flight.done = std::move(done);
    flight.timeout = new QTimer(this);
    flight.timeout->setSingleShot(true);
    connect(flight.timeout, &QTimer::timeout, this, [this, id] {
        pagesigner::PageAnswer a;
        a.error = QStringLiteral("网页中的请求超时");
        answer(id, a);
    });
    // A little beyond the page's own abort, so that its answer is the one told.
    flight.timeout->start(request.timeoutMs + 2000);
    m_inFlight.insert(id, flight);
    m_page->runJavaScript(script);
    if (!m_poll.isActive())
        m_poll.start();
}

void PageSigner::poll()
{
    if (!m_page || m_polling)
        return;
    m_polling = true;
    static const QString collect = QStringLiteral(
        "(function(){var a=window.__reelwickAnswers||{};window.__reelwickAnswers={};return a;})()");
    const QPointer<QWebEnginePage> page(m_page);
    m_page->runJavaScript(collect, [this, page](const QVariant &result) {
        m_polling = false;
        if (page != m_page)
            return;
        const QVariantMap answers = result.toMap();
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            const QVariantMap m = it.value().toMap();
            pagesigner::PageAnswer a;
            if (m.contains(QStringLiteral("error"))) {
                a.error = QStringLiteral("网页中的请求失败：") + m.value(QStringLiteral("error")).toString().left(200);
            } else {
                a.ok = true;
                a.status = m.value(QStringLiteral("status")).toInt();
                const QVariantMap h = m.value(QStringLiteral("headers")).toMap();
                for (auto hi = h.begin(); hi != h.end(); ++hi)
                    a.headers.insert(hi.key().toLatin1().toLower(), hi.value().toString().toUtf8());
                a.body = m.value(QStringLiteral("body")).toString().toUtf8();
            }
            answer(it.key().toInt(), a);
        }
    });
}

void PageSigner::answer(int id, const pagesigner::PageAnswer &a)
{
    const auto it = m_inFlight.find(id);
    if (it == m_inFlight.end())
        return;
    InFlight flight = it.value();
    m_inFlight.erase(it);
    flight.timeout->deleteLater();
    if (m_inFlight.isEmpty())
        m_poll.stop();
    flight.done(a);
    idleOrNot();
}

void PageSigner::failAll(const QString &why)
{
    pagesigner::PageAnswer a;
    a.unavailable = true;
    a.error = why;
    const QList<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    const QHash<int, InFlight> inFlight = std::move(m_inFlight);
    m_inFlight.clear();
    m_poll.stop();
    for (const Waiting &w : waiting)
        w.done(a);
    for (const InFlight &f : inFlight) {
        f.timeout->deleteLater();
        f.done(a);
    }
}

void PageSigner::idleOrNot()
{
    if (m_page && m_waiting.isEmpty() && m_inFlight.isEmpty())
        m_idle.start(m_idleMs);
}

void PageSigner::close(const QString &why, bool now)
{
    m_loadBound.stop();
    m_idle.stop();
    QWebEnginePage *page = m_page;
    QWebEngineProfile *profile = m_profile;
    m_page = nullptr;
    m_profile = nullptr;
    m_ready = false;
    m_cookieKey.clear();
    if (page)
        page->disconnect(this);
    failAll(why.isEmpty() ? QStringLiteral("网页已关闭") : why);
    if (!page)
        return;
    // The page goes before its profile (Qt WebEngine requires that order);
    // not from inside one of the page's own signals.
    if (now) {
        delete page;
        delete profile;
        return;
    }
    QTimer::singleShot(0, this, [page, profile] {
        delete page;
        delete profile;
    });
}
