#pragma once
// A proxy on 127.0.0.1 for tests: an HTTP proxy (CONNECT tunnels, and plain
// requests in absolute form, forwarded one per connection) or a SOCKS5 proxy
// (CONNECT, no authentication or user/password). It records where every
// connection went and the credentials it was given.
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class FakeProxy {
public:
    enum class Kind { Http, Socks5 };
    explicit FakeProxy(Kind kind);
    ~FakeProxy();
    FakeProxy(const FakeProxy &) = delete;
    FakeProxy &operator=(const FakeProxy &) = delete;

    void start();
    void stop();
    int port() const { return m_port; }
    // scheme://[userInfo@]127.0.0.1:port; scheme "http" or "socks5" unless given.
    QString address(const QString &userInfo = QString(), const QString &scheme = QString()) const;

    // Where each connection went ("host:port"; a plain HTTP request: its absolute address).
    QStringList targets() const;
    // "user:password" of every connection that sent any.
    QStringList credentials() const;
    void clear();

private:
    void acceptLoop();
    void serve(int fd);
    void serveHttp(int fd);
    void serveSocks(int fd);
    void record(const QString &target, const QString &credentials);

    Kind m_kind;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_workers;
    std::set<int> m_open;   // client and upstream sockets still open
    QStringList m_targets;
    QStringList m_credentials;
};
