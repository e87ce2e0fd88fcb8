#include "fakes/FakeProxy.h"

#include <QByteArray>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>

namespace {

// send may write only part of the buffer, so it loops; MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE.
bool sendAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        n -= size_t(sent);
    }
    return true;
}

// Returns false on end of stream or error, so a truncated handshake makes the caller give up.
bool readExact(int fd, char *into, size_t n)
{
    while (n > 0) {
        const ssize_t got = ::recv(fd, into, n, 0);
        if (got <= 0)
            return false;
        into += got;
        n -= size_t(got);
    }
    return true;
}

// Resolves IPv4 only and tries just the first result; returns -1 when resolution or connect fails.
int connectTo(const QByteArray &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &res) != 0 || !res)
        return -1;
    const int fd = ::socket(res->ai_family, res->ai_socktype, 0);
    if (fd >= 0 && ::connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
        ::close(fd);
        freeaddrinfo(res);
        return -1;
    }
    freeaddrinfo(res);
    return fd;
}

// Copies both ways until one side closes.
void relay(int a, int b)
{
    char buf[16384];
    // Poll waits 15 s; a timeout or poll error ends the relay, so idle tunnels close themselves.
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, 15000) <= 0)
            return;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
            // A zero read (orderly close) on either side ends both directions at once; no
            // half-close is passed on.
            if (got <= 0 || !sendAll(fds[1 - i].fd, buf, size_t(got)))
                return;
        }
    }
}

} // namespace

FakeProxy::FakeProxy(Kind kind) : m_kind(kind) {}

FakeProxy::~FakeProxy() { stop(); }

void FakeProxy::start()
{
    // Port 0 lets the kernel pick a free port, which getsockname reads back into m_port.
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_listen, 64);
    socklen_t len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

void FakeProxy::stop()
{
    if (m_listen < 0)
        return;
    // Set before the listener is shut down so acceptLoop, once woken, does not register a late
    // connection.
    m_stopping = true;
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptor.joinable())
        m_acceptor.join();
    ::close(m_listen);
    m_listen = -1;
    // Workers are taken out under the lock and joined outside it, because each worker's serve
    // takes m_lock before it returns.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(m_workers);
    }
    for (std::thread &t : workers)
        t.join();
}

QString FakeProxy::address(const QString &userInfo, const QString &scheme) const
{
    const QString s = scheme.isEmpty() ? (m_kind == Kind::Http ? QStringLiteral("http") : QStringLiteral("socks5")) : scheme;
    return s + QStringLiteral("://") + (userInfo.isEmpty() ? QString() : userInfo + QLatin1Char('@')) +
           QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QStringList FakeProxy::targets() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_targets;
}

QStringList FakeProxy::credentials() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_credentials;
}

void FakeProxy::clear()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_targets.clear();
    m_credentials.clear();
}

void FakeProxy::record(const QString &target, const QString &credentials)
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_targets << target;
    // Credentials are only appended when present, so this list can be shorter than m_targets and
    // its entries do not line up with them.
    if (!credentials.isEmpty())
        m_credentials << credentials;
}

void FakeProxy::acceptLoop()
{
    while (!m_stopping) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        // Checking m_stopping and registering the socket under the same lock as stop means each
        // accepted socket is either shut down by stop or closed here.
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_stopping) {
            ::close(fd);
            return;
        }
        m_open.insert(fd);
        m_workers.emplace_back([this, fd] { serve(fd); });
    }
}

void FakeProxy::serve(int fd)
{
    if (m_kind == Kind::Http)
        serveHttp(fd);
    else
        serveSocks(fd);
    // Erasing and closing under the lock keeps stop from shutting down a descriptor number that
    // has been reused elsewhere.
    std::lock_guard<std::mutex> locker(m_lock);
    m_open.erase(fd);
    ::close(fd);
}

void FakeProxy::serveHttp(int fd)
{
    QByteArray head;
    char buf[4096];
    while (!head.contains("\r\n\r\n")) {
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        // The 64 KB limit is checked before appending, so a head without a blank line ends the
        // connection.
        if (got <= 0 || head.size() > 65536)
            return;
        head.append(buf, int(got));
    }
    const int end = head.indexOf("\r\n\r\n") + 4;
    // Bytes read past the blank line (a request body or the start of a TLS handshake) must still
    // be sent upstream.
    const QByteArray rest = head.mid(end);
    QList<QByteArray> lines = head.left(end - 4).split('\n');
    for (QByteArray &l : lines)
        l = l.trimmed();
    const QList<QByteArray> first = lines.value(0).split(' ');
    if (first.size() < 3)
        return;
    QString credentials;
    QList<QByteArray> kept;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray lower = lines.at(i).toLower();
        if (lower.startsWith("proxy-authorization:")) {
            // mid(20) skips the "proxy-authorization:" name; a value "Basic dTpw" splits into
            // scheme and base64, and the second part is decoded to "user:password".
            const QList<QByteArray> parts = lines.at(i).mid(20).trimmed().split(' ');
            credentials = QString::fromUtf8(QByteArray::fromBase64(parts.value(1)));
        } else if (!lower.startsWith("proxy-connection:") && !lower.startsWith("connection:")) {
            kept << lines.at(i);
        }
    }
    const QByteArray method = first.at(0);
    if (method == "CONNECT") {
        const QByteArray target = first.at(1);
        // The last colon splits "example.com:443" into host and port.
        const int colon = target.lastIndexOf(':');
        record(QString::fromUtf8(target), credentials);
        const int up = connectTo(target.left(colon), target.mid(colon + 1).toInt());
        if (up < 0) {
            const QByteArray refused = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
            sendAll(fd, refused.constData(), size_t(refused.size()));
            return;
        }
        {
            std::lock_guard<std::mutex> locker(m_lock);
            m_open.insert(up);
        }
        const QByteArray ok = "HTTP/1.1 200 Connection established\r\n\r\n";
        if (sendAll(fd, ok.constData(), size_t(ok.size())) && sendAll(up, rest.constData(), size_t(rest.size())))
            relay(fd, up);
        std::lock_guard<std::mutex> locker(m_lock);
        m_open.erase(up);
        ::close(up);
        return;
    }
    // A plain request in absolute form: forwarded alone, the connection closed after it.
    const QUrl url(QString::fromUtf8(first.at(1)));
    record(url.toString(), credentials);
    const int up = connectTo(url.host().toUtf8(), url.port(80));
    if (up < 0)
        return;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open.insert(up);
    }
    QByteArray forward = method + ' ' + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toUtf8() + ' ' +
                         first.at(2) + "\r\n";
    for (const QByteArray &l : kept)
        forward += l + "\r\n";
    forward += "Connection: close\r\n\r\n" + rest;
    if (sendAll(up, forward.constData(), size_t(forward.size())))
        relay(fd, up);
    std::lock_guard<std::mutex> locker(m_lock);
    m_open.erase(up);
    ::close(up);
}

void FakeProxy::serveSocks(int fd)
{
    unsigned char hello[2];
    // The greeting must be version 5; its second byte is how many method bytes follow.
    if (!readExact(fd, reinterpret_cast<char *>(hello), 2) || hello[0] != 5)
        return;
    QByteArray methods(hello[1], '\0');
    if (!readExact(fd, methods.data(), size_t(methods.size())))
        return;
    QString credentials;
    // User/password (method 2) is chosen whenever offered; the sub-negotiation is version, name
    // length, name, password length, password, and it is always answered with success.
    if (methods.contains(char(2))) {
        const char choice[2] = {5, 2};
        sendAll(fd, choice, 2);
        unsigned char ver[2];
        if (!readExact(fd, reinterpret_cast<char *>(ver), 2))
            return;
        QByteArray user(ver[1], '\0');
        unsigned char plen = 0;
        if (!readExact(fd, user.data(), size_t(user.size())) || !readExact(fd, reinterpret_cast<char *>(&plen), 1))
            return;
        QByteArray pass(plen, '\0');
        if (!readExact(fd, pass.data(), size_t(pass.size())))
            return;
        credentials = QString::fromUtf8(user + ':' + pass);
        const char ok[2] = {1, 0};
        sendAll(fd, ok, 2);
    } else {
        const char choice[2] = {5, 0};
        sendAll(fd, choice, 2);
    }
    unsigned char req[4];
    // Only CONNECT (command 1) is served; address type 1 is IPv4 and 3 a length-prefixed name, any
    // other type drops the client.
    if (!readExact(fd, reinterpret_cast<char *>(req), 4) || req[1] != 1)
        return;
    QByteArray host;
    if (req[3] == 1) {
        unsigned char ip[4];
        if (!readExact(fd, reinterpret_cast<char *>(ip), 4))
            return;
        host = QByteArray::number(ip[0]) + '.' + QByteArray::number(ip[1]) + '.' + QByteArray::number(ip[2]) + '.' +
               QByteArray::number(ip[3]);
    } else if (req[3] == 3) {
        unsigned char n = 0;
        if (!readExact(fd, reinterpret_cast<char *>(&n), 1))
            return;
        host.resize(n);
        if (!readExact(fd, host.data(), n))
            return;
    } else {
        return;
    }
    unsigned char portBytes[2];
    if (!readExact(fd, reinterpret_cast<char *>(portBytes), 2))
        return;
    // The port is big-endian: bytes 0x01 0xBB give 443.
    const int port = portBytes[0] << 8 | portBytes[1];
    record(QString::fromUtf8(host) + QStringLiteral(":%1").arg(port), credentials);
    const int up = connectTo(host, port);
    // Reply code 5 (refused) when the dial failed, 0 otherwise; the bound address is reported as
    // IPv4 zeros.
    const char reply[10] = {5, char(up < 0 ? 5 : 0), 0, 1, 0, 0, 0, 0, 0, 0};
    if (!sendAll(fd, reply, sizeof reply) || up < 0) {
        // The upstream is not yet in m_open here, so it is closed directly.
        if (up >= 0)
            ::close(up);
        return;
    }
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_open.insert(up);
    }
    // Blocks until either side closes or the tunnel idles; stop can cut it short by shutting both
    // sockets down.
    relay(fd, up);
    std::lock_guard<std::mutex> locker(m_lock);
    m_open.erase(up);
    ::close(up);
}
