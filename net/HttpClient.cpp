#include "net/HttpClient.h"

#include "base/Profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <curl/curl.h>
#include <mutex>
#ifdef REELWICK_HAVE_OPENSSL
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#endif

namespace net {
namespace {

} // namespace

outcome::Kind kindOfCurlCode(int code, const char *errbuf)
{
    const auto rc = CURLcode(code);
    using outcome::Kind;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Kind::NoNetwork;
    case CURLE_COULDNT_CONNECT: {
        const QByteArray text = QByteArray(errbuf).toLower();
        if (text.contains("no route") || text.contains("network is unreachable"))
            return Kind::NoNetwork;
        return Kind::Refused;
    }
    case CURLE_OPERATION_TIMEDOUT:
        return Kind::TimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return Kind::TooManyRedirects;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return Kind::Tls;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return Kind::Interrupted;
    default:
        return Kind::Other;
    }
}

namespace {

std::atomic<bool> g_shutdown{false};

// What a transfer has to move within each stall time-out.
constexpr curl_off_t kMinBytesPerStallWindow = 1024;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's CA file and folder as libcurl was built to use them.
struct SystemCa {
    QByteArray file;
    QByteArray path;
};

SystemCa systemCa()
{
    static const SystemCa ca = [] {
        SystemCa out;
        CURL *probe = curl_easy_init();
        char *text = nullptr;
        if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text)
            out.file = text;
        text = nullptr;
        if (probe && curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text)
            out.path = text;
        if (probe)
            curl_easy_cleanup(probe);
        return out;
    }();
    return ca;
}

// System CA bundle plus the extra file, built once per extra file (for TLS
// back-ends other than OpenSSL).
QByteArray caBundle(const QString &extraFile)
{
    static std::mutex lock;
    static QString cachedFor;
    static QByteArray cached;
    std::lock_guard<std::mutex> locker(lock);
    if (!cached.isEmpty() && cachedFor == extraFile)
        return cached;
    QByteArray pem;
    QFile sys(QString::fromLocal8Bit(systemCa().file));
    if (!systemCa().file.isEmpty() && sys.open(QIODevice::ReadOnly))
        pem = sys.readAll();
    QFile extra(extraFile);
    if (extra.open(QIODevice::ReadOnly))
        pem += "\n" + extra.readAll();
    cached = pem;
    cachedFor = extraFile;
    return cached;
}

#ifdef REELWICK_HAVE_OPENSSL
// With OpenSSL the trusted certificates are read once per program run (and
// again only when the extra file changes) into one store that every new
// connection shares; libcurl would otherwise parse the whole bundle for each
// handshake.
bool curlUsesOpenSsl()
{
    static const bool yes = [] {
        const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
        return info && info->ssl_version && QByteArray(info->ssl_version).startsWith("OpenSSL/");
    }();
    return yes;
}

X509_STORE *sharedStore(const QString &extraFile)
{
    static std::mutex lock;
    static QString builtFor;
    static X509_STORE *store = nullptr;
    std::lock_guard<std::mutex> locker(lock);
    if (store && builtFor == extraFile) {
        X509_STORE_up_ref(store);
        return store;
    }
    X509_STORE *fresh = X509_STORE_new();
    if (!fresh)
        return nullptr;
    const SystemCa sys = systemCa();
    if (!sys.file.isEmpty())
        X509_STORE_load_locations(fresh, sys.file.constData(), nullptr);
    if (!sys.path.isEmpty())
        X509_STORE_load_locations(fresh, nullptr, sys.path.constData());
    if (!extraFile.isEmpty())
        X509_STORE_load_locations(fresh, QFile::encodeName(extraFile).constData(), nullptr);
    if (store)
        X509_STORE_free(store);
    store = fresh;
    builtFor = extraFile;
    X509_STORE_up_ref(store);
    return store;
}

CURLcode useSharedStore(CURL *, void *sslctx, void *parm)
{
    // The context takes its own reference.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslctx), static_cast<X509_STORE *>(parm));
    return CURLE_OK;
}
#endif

// What every handle of the process shares: resolved names and TLS sessions,
// so that a new connection to a known host skips the lookup and resumes its
// session. (libcurl does not support sharing live connections between
// threads; each thread keeps its own, see ThreadHandle.)
CURLSH *sharedState()
{
    static CURLSH *share = [] {
        // Never freed: handles of threads that end after main() still use it.
        static auto *locks = new std::mutex[CURL_LOCK_DATA_LAST];
        CURLSH *sh = curl_share_init();
        if (!sh)
            return sh;
        curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, +[](CURL *, curl_lock_data data, curl_lock_access, void *) {
            locks[data].lock();
        });
        curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, +[](CURL *, curl_lock_data data, void *) {
            locks[data].unlock();
        });
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        return sh;
    }();
    return share;
}

// One libcurl handle per thread, kept between requests: its live connections
// are reused by the thread's next request to the same host (a download
// pool's threads fetch one file after another over the same connection).
class ThreadHandle {
public:
    ThreadHandle() = default;
    ThreadHandle(const ThreadHandle &) = delete;
    ThreadHandle &operator=(const ThreadHandle &) = delete;
    ~ThreadHandle()
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
    }
    // A handle with every option at its default; nullptr when none can be made.
    // A request made from inside a callback of another one gets a handle of
    // its own.
    CURL *take(bool &own)
    {
        own = false;
        if (m_busy) {
            own = true;
            return fresh();
        }
        if (!m_curl)
            m_curl = fresh();
        else
            curl_easy_reset(m_curl);
        m_busy = m_curl != nullptr;
        return m_curl;
    }
    void give(CURL *curl, bool own)
    {
        if (own)
            curl_easy_cleanup(curl);
        else
            m_busy = false;
    }

private:
    static CURL *fresh()
    {
        CURL *curl = curl_easy_init();
        if (curl && sharedState())
            curl_easy_setopt(curl, CURLOPT_SHARE, sharedState());  // kept across curl_easy_reset
        return curl;
    }
    CURL *m_curl = nullptr;
    bool m_busy = false;
};

ThreadHandle &threadHandle()
{
    thread_local ThreadHandle handle;
    return handle;
}

struct Transfer {
    Response resp;
    const Options *opt = nullptr;
    bool streaming = false;
    bool headDelivered = false;
    bool stoppedByCaller = false;
    bool tooLarge = false;
    const std::function<bool(const Response &)> *onHead = nullptr;
    const std::function<bool(const char *, qint64)> *onChunk = nullptr;
    CURL *curl = nullptr;
    QElapsedTimer sinceProgress;
    curl_off_t lastBytes = -1;
    QElapsedTimer window;          // the current stall window
    curl_off_t windowBytes = 0;    // bytes moved when it began
    bool stalled = false;
    bool trickling = false;

    bool deliverHead()
    {
        if (headDelivered)
            return true;
        headDelivered = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resp.status);
        char *eff = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff)
            resp.finalUrl = QString::fromUtf8(eff);
        if (onHead && *onHead && !(*onHead)(resp)) {
            stoppedByCaller = true;
            return false;
        }
        return true;
    }
};

size_t onHeaderLine(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t len = size * n;
    QByteArray line(data, int(len));
    line = line.trimmed();
    if (line.startsWith("HTTP/")) {
        t->resp.headers.clear();  // a new answer (after a redirect or a 100)
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            t->resp.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    return len;
}

size_t onBody(char *data, size_t size, size_t n, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t len = size * n;
    if (!t->streaming) {
        if (qint64(t->resp.body.size()) + qint64(len) > t->opt->maxBody) {
            t->tooLarge = true;
            return 0;
        }
        t->resp.body.append(data, int(len));
        return len;
    }
    if (!t->deliverHead())
        return 0;
    for (size_t off = 0; off < len; off += 1024) {
        const size_t piece = std::min<size_t>(1024, len - off);
        if (!(*t->onChunk)(data + off, qint64(piece))) {
            t->stoppedByCaller = true;
            return 0;
        }
    }
    if (t->opt->onDelivered)
        t->opt->onDelivered();
    return len;
}

int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    Q_UNUSED(dltotal);
    Q_UNUSED(ultotal);
    auto *t = static_cast<Transfer *>(user);
    if (g_shutdown.load() || (t->opt->abort && t->opt->abort->load())) {
        t->stoppedByCaller = true;
        return 1;
    }
    const curl_off_t moved = dlnow + ulnow;
    if (moved != t->lastBytes) {
        t->lastBytes = moved;
        t->sinceProgress.restart();
    } else if (t->opt->stallTimeoutMs > 0 && t->sinceProgress.elapsed() > t->opt->stallTimeoutMs) {
        t->stalled = true;
        return 1;
    }
    // A peer that sends a byte now and then is no better than a silent one:
    // every stall window has to move a minimum, or the request would last as
    // long as the peer likes.
    if (t->opt->stallTimeoutMs > 0 && t->window.elapsed() >= t->opt->stallTimeoutMs) {
        if (moved - t->windowBytes < kMinBytesPerStallWindow) {
            t->stalled = true;
            t->trickling = true;
            return 1;
        }
        t->window.restart();
        t->windowBytes = moved;
    }
    return 0;
}

Response perform(const QString &url, const Headers &headers, const QByteArray *postBody,
                 const Options &opt, const std::function<bool(const Response &)> *onHead,
                 const std::function<bool(const char *, qint64)> *onChunk)
{
    globalInit();
    Transfer t;
    t.opt = &opt;
    t.streaming = onChunk != nullptr;
    t.onHead = onHead;
    t.onChunk = onChunk;
    if (g_shutdown.load()) {
        t.resp.error = QStringLiteral("the program is closing");
        t.resp.kind = outcome::Kind::Stopped;
        return t.resp;
    }
    bool ownHandle = false;
    CURL *curl = threadHandle().take(ownHandle);
    if (!curl) {
        t.resp.error = QStringLiteral("could not start an HTTP request");
        t.resp.kind = outcome::Kind::Other;
        return t.resp;
    }
    t.curl = curl;
    char errbuf[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A Cookie (or Authorization) header given here goes to the first
    // request's host only: a redirect to another host, port or scheme gets
    // none (libcurl 7.83 and later; CURLOPT_PROTOCOLS_STR below needs 7.85).
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(opt.connectTimeoutMs));
    const QByteArray proxy = opt.proxy.trimmed().toUtf8();
    if (!proxy.isEmpty()) {
        // A proxy the user named is used for every host: no_proxy of the
        // environment does not apply to it.
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    }
    const int totalMs = opt.totalTimeoutMs > 0 ? opt.totalTimeoutMs : (t.streaming ? 0 : opt.bufferedTimeoutMs);
    if (totalMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(totalMs));
    QByteArray bundle;
#ifdef REELWICK_HAVE_OPENSSL
    X509_STORE *store = nullptr;
    if (curlUsesOpenSsl() && (store = sharedStore(opt.extraCaFile))) {
        // Each new connection takes the store. libcurl itself is given only
        // the (small) extra file: it keeps connections and TLS sessions apart
        // by it, so that none made under other trust is reused.
        const QByteArray extra = QFileInfo(opt.extraCaFile).isReadable() ? QFile::encodeName(opt.extraCaFile)
                                                                         : QByteArray();
        curl_easy_setopt(curl, CURLOPT_CAINFO, extra.isEmpty() ? nullptr : extra.constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useSharedStore);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, store);
    } else
#endif
    if (!opt.extraCaFile.isEmpty()) {
        bundle = caBundle(opt.extraCaFile);
        curl_blob blob{bundle.data(), size_t(bundle.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (t.streaming)
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 64L * 1024);  // read big, deliver in pieces of 1024
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    t.sinceProgress.start();
    t.window.start();

    curl_slist *list = nullptr;
    QList<QByteArray> lines;
    for (const auto &h : headers)
        lines << h.first + ": " + h.second;
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
        lines << QByteArray("Expect:");  // no 100-continue round trip
    }
    for (const QByteArray &l : lines)
        list = curl_slist_append(list, l.constData());
    if (list)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK && t.streaming && !t.headDelivered)
        t.deliverHead();  // an empty body
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.resp.status);
    char *eff = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff)
        t.resp.finalUrl = QString::fromUtf8(eff);
    if (rc == CURLE_OK && !t.stoppedByCaller) {
        t.resp.ok = true;
    } else if (t.stalled && t.trickling) {
        t.resp.kind = outcome::Kind::TimedOut;
        t.resp.error = QStringLiteral("less than %1 bytes received in %2 ms")
                           .arg(kMinBytesPerStallWindow)
                           .arg(opt.stallTimeoutMs);
    } else if (t.stalled) {
        t.resp.kind = outcome::Kind::TimedOut;
        t.resp.error = QStringLiteral("no data received for %1 ms").arg(opt.stallTimeoutMs);
    } else if (t.tooLarge) {
        t.resp.kind = outcome::Kind::TooLarge;
        t.resp.error = QStringLiteral("response larger than %1 bytes").arg(opt.maxBody);
    } else if (t.stoppedByCaller) {
        t.resp.kind = outcome::Kind::Stopped;
        t.resp.error = QStringLiteral("aborted");
    } else {
        t.resp.kind = kindOfCurlCode(rc, errbuf);
        t.resp.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    // The handle forgets this request's headers and callbacks before they go.
    curl_easy_reset(curl);
    if (list)
        curl_slist_free_all(list);
#ifdef REELWICK_HAVE_OPENSSL
    if (store)
        X509_STORE_free(store);
#endif
    threadHandle().give(curl, ownHandle);
    return t.resp;
}

} // namespace

Options defaultOptions()
{
    const Profile p = Profile::current();
    Options o;
    o.connectTimeoutMs = p.connectTimeoutMs;
    o.stallTimeoutMs = p.stallTimeoutMs;
    o.bufferedTimeoutMs = p.requestTimeoutMs;
    o.extraCaFile = p.extraCaFile;
    o.proxy = p.proxy;
    return o;
}

QString decodeText(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            charset = part.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(body);
}

QString Response::text() const { return decodeText(body, header("content-type")); }

Response get(const QString &url, const Headers &headers, const Options &options)
{
    return perform(url, headers, nullptr, options, nullptr, nullptr);
}

Response postJson(const QString &url, const QByteArray &json, const Headers &headers, const Options &options)
{
    return perform(url, headers, &json, options, nullptr, nullptr);
}

Response post(const QString &url, const QByteArray &body, const Headers &headers, const Options &options)
{
    return perform(url, headers, &body, options, nullptr, nullptr);
}

Response getStream(const QString &url, const Headers &headers,
                   const std::function<bool(const Response &)> &onHead,
                   const std::function<bool(const char *, qint64)> &onChunk, const Options &options)
{
    return perform(url, headers, nullptr, options, &onHead, &onChunk);
}

void prepareTrust(const QString &extraCaFile)
{
#ifdef REELWICK_HAVE_OPENSSL
    if (curlUsesOpenSsl()) {
        if (X509_STORE *store = sharedStore(extraCaFile))
            X509_STORE_free(store);  // the reference it handed out; the store stays
    }
#else
    Q_UNUSED(extraCaFile);
#endif
}

void setShuttingDown(bool on) { g_shutdown.store(on); }
bool shuttingDown() { return g_shutdown.load(); }

} // namespace net
