#include "fakes/RangeServer.h"

#include <QUrl>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool sendAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// "bytes=N-" -> N; -1 when absent or of another form.
qint64 rangeStart(const QByteArray &range)
{
    const QByteArray r = range.trimmed();
    if (!r.startsWith("bytes=") || !r.endsWith('-'))
        return -1;
    bool ok = false;
    const qint64 n = r.mid(6, r.size() - 7).toLongLong(&ok);
    return ok ? n : -1;
}

} // namespace

QByteArray RangeServer::body(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * (7 + seed) + i / 251 + seed * 13) % 253);
    return b;
}

RangeServer::RangeServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), len);
    ::listen(m_listen, 16);
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { loop(); });
}

RangeServer::~RangeServer()
{
    m_stop.store(true);
    m_gate.open();
    m_thread.join();
    ::close(m_listen);
}

void RangeServer::serve(const QString &path, Mode mode, const QByteArray &b)
{
    std::lock_guard<std::mutex> locker(m_lock);
    Video v;
    v.mode = mode;
    v.body = b;
    m_videos.insert(path, v);
}

void RangeServer::serveAnswer(const QString &path, int status, const QByteArray &contentType, const QByteArray &b,
                              bool withLength)
{
    std::lock_guard<std::mutex> locker(m_lock);
    Video v;
    v.mode = Mode::Fixed;
    v.body = b;
    v.status = status;
    v.contentType = contentType;
    v.withLength = withLength;
    m_videos.insert(path, v);
}

void RangeServer::setEtag(const QString &path, const QByteArray &etag)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_videos[path].etag = etag;
}

QByteArray RangeServer::currentBody(const QString &path) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    const Video v = m_videos.value(path);
    return v.mode == Mode::OtherTotal ? v.body + body(777, 9) : v.body;
}

QString RangeServer::url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path; }

QList<RangeServer::Request> RangeServer::requests(const QString &path) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    QList<Request> out;
    for (const Request &r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

void RangeServer::clearRequests()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_requests.clear();
}

void RangeServer::loop()
{
    while (!m_stop.load()) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        m_handlers.emplace_back([this, fd] {
            handle(fd);
            ::close(fd);
        });
    }
    for (std::thread &t : m_handlers)
        t.join();
}

void RangeServer::handle(int fd)
{
    // The request head.
    QByteArray head;
    char buf[4096];
    while (!head.contains("\r\n\r\n")) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, int(n));
    }
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request req;
    req.path = QUrl(QString::fromLatin1(first.value(1))).path();
    for (const QByteArray &l : lines.mid(1)) {
        const int colon = l.indexOf(':');
        const QByteArray name = l.left(colon).trimmed().toLower();
        const QByteArray value = l.mid(colon + 1).trimmed();
        if (name == "range")
            req.range = value;
        else if (name == "if-range")
            req.ifRange = value;
    }

    Video video;
    int served = 0;
    bool known = false;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_requests << req;
        auto it = m_videos.find(req.path);
        if (it != m_videos.end()) {
            known = true;
            served = it->served++;
            video = *it;
        }
    }

    int status = 200;
    QByteArray extra;
    QByteArray etag = known ? video.etag : QByteArray("\"v1\"");
    QByteArray content;
    qint64 announced = -1;
    bool drop = false;
    QByteArray whole = video.body;
    const qint64 start = rangeStart(req.range);
    const bool rangeOk = start >= 0 && (req.ifRange.isEmpty() || req.ifRange == etag);

    auto honour = [&] {
        if (rangeOk && start < whole.size()) {
            status = 206;
            extra += "Content-Range: bytes " + QByteArray::number(start) + "-" + QByteArray::number(whole.size() - 1) +
                     "/" + QByteArray::number(whole.size()) + "\r\n";
            content = whole.mid(int(start));
        } else if (rangeOk) {
            status = 416;
            extra += "Content-Range: bytes */" + QByteArray::number(whole.size()) + "\r\n";
        } else {
            content = whole;
        }
    };

    if (!known) {
        status = 404;
        content = "no such video";
    } else {
        switch (video.mode) {
        case Mode::Honour:
            honour();
            break;
        case Mode::Ignore:
            content = whole;
            break;
        case Mode::OtherTotal: {
            whole = currentBody(req.path);
            etag = "\"v2\"";
            if (start >= 0 && start < whole.size()) {
                status = 206;
                extra += "Content-Range: bytes " + QByteArray::number(start) + "-" +
                         QByteArray::number(whole.size() - 1) + "/" + QByteArray::number(whole.size()) + "\r\n";
                content = whole.mid(int(start));
            } else {
                content = whole;
            }
            break;
        }
        case Mode::Unsatisfiable:
            if (start >= 0) {
                status = 416;
                extra += "Content-Range: bytes */" + QByteArray::number(whole.size()) + "\r\n";
            } else {
                content = whole;
            }
            break;
        case Mode::DropOnce:
            honour();
            drop = served == 0;
            break;
        case Mode::DropAlways:
            honour();
            drop = true;
            break;
        case Mode::Fail503Twice:
            if (served < 2) {
                status = 503;
                content = "busy";
            } else {
                honour();
            }
            break;
        case Mode::TooMany429:
            if (served < 1) {
                status = 429;
                extra += "Retry-After: 1\r\n";
                content = "slow down";
            } else {
                honour();
            }
            break;
        case Mode::NotFound:
            status = 404;
            content = "gone";
            break;
        case Mode::Fixed:
            status = video.status;
            content = whole;
            break;
        }
    }
    announced = content.size();
    const QByteArray reason = status == 200   ? "OK"
                              : status == 206 ? "Partial Content"
                              : status == 404 ? "Not Found"
                              : status == 416 ? "Range Not Satisfiable"
                              : status == 429 ? "Too Many Requests"
                                              : "Service Unavailable";
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    answer += "Content-Type: " + (known ? video.contentType : QByteArray("text/plain")) + "\r\n";
    answer += "Connection: close\r\nAccept-Ranges: bytes\r\n";
    answer += "ETag: " + etag + "\r\n";
    if (!known || video.withLength)
        answer += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    answer += extra + "\r\n";
    if (!sendAll(fd, answer.constData(), size_t(answer.size())))
        return;
    const int send = drop ? content.size() / 2 : content.size();
    if (!m_gate.isOpen()) {
        const int half = send / 2;
        if (!sendAll(fd, content.constData(), size_t(half)))
            return;
        m_gate.waitFor(std::chrono::seconds(30));
        sendAll(fd, content.constData() + half, size_t(send - half));
    } else {
        sendAll(fd, content.constData(), size_t(send));
    }
    ::shutdown(fd, SHUT_RDWR);
}
