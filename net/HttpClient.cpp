#include "net/HttpClient.h"

#include "base/Profile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextCodec>
#include <curl/curl.h>
#include <mutex>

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

// System CA bundle plus the extra file, built once per extra file.
QByteArray caBundle(const QString &extraFile)
{
    static std::mutex lock;
    static QString cachedFor;
    static QByteArray cached;
    std::lock_guard<std::mutex> locker(lock);
    if (!cached.isEmpty() && cachedFor == extraFile)
        return cached;
    QByteArray pem;
    CURL *probe = curl_easy_init();
    char *path = nullptr;
    if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path) {
        QFile sys(QString::fromLocal8Bit(path));
        if (sys.open(QIODevice::ReadOnly))
            pem = sys.readAll();
    }
    if (probe)
        curl_easy_cleanup(probe);
    QFile extra(extraFile);
    if (extra.open(QIODevice::ReadOnly))
        pem += "\n" + extra.readAll();
    cached = pem;
    cachedFor = extraFile;
    return cached;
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
    CURL *curl = curl_easy_init();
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
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(opt.connectTimeoutMs));
    const int totalMs = opt.totalTimeoutMs > 0 ? opt.totalTimeoutMs : (t.streaming ? 0 : opt.bufferedTimeoutMs);
    if (totalMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(totalMs));
    QByteArray bundle;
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
    if (list)
        curl_slist_free_all(list);
    curl_easy_cleanup(curl);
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

Response getStream(const QString &url, const Headers &headers,
                   const std::function<bool(const Response &)> &onHead,
                   const std::function<bool(const char *, qint64)> &onChunk, const Options &options)
{
    return perform(url, headers, nullptr, options, &onHead, &onChunk);
}

void setShuttingDown(bool on) { g_shutdown.store(on); }
bool shuttingDown() { return g_shutdown.load(); }

} // namespace net
