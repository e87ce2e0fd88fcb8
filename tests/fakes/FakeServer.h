#pragma once
// A local HTTP or HTTPS server on 127.0.0.1 for tests and benchmarks.
// Register handlers on server() before start(); every request is recorded
// (before it is handled) so that tests can assert what was sent.
#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <mutex>
#include <QPair>
#include <QString>
#include "fakes/ReleaseGate.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

struct RecordedRequest {
    QString method;
    QString path;     // without the query
    QString target;   // path and query exactly as sent
    QList<QPair<QByteArray, QByteArray>> headers;  // as received (names as sent)
    QByteArray body;
    qint64 atMs = 0;  // when it arrived (steady clock, milliseconds)

    QByteArray header(const QByteArray &name) const;  // case-insensitive, first value
    QString query() const;                            // the raw query, without "?"
};

// Serves at path a 64 MiB video that goes out 1 KiB every 2 ms, until release
// is set: a download still under way whenever the test looks.
void serveSlowVideo(httplib::Server &server, const std::string &path, const ReleaseGate &release);

// Answers `path` (a pattern; its first group, when there is one, is the size
// in KiB, otherwise `kib`) with a body of `fill` sent 1 KiB at a time, each
// piece after a wait of at most 1 ms at `pace`: about 1 KiB per millisecond
// while the gate is shut, full speed once the test opens it.
void servePacedVideo(httplib::Server &server, const std::string &path, size_t kib, char fill, const ReleaseGate &pace);

class FakeServer {
public:
    enum class Scheme { Http, Https };
    // certName: the certificate pair in tests/fakes/certs (<name>.pem, <name>.key).
    explicit FakeServer(Scheme scheme = Scheme::Https, const char *certName = "server");
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    httplib::Server &server() { return *m_server; }
    void start();
    void stop();

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }      // host:port
    QString localhostHost() const { return QStringLiteral("localhost:%1").arg(m_port); }
    QString baseUrl() const;   // scheme://127.0.0.1:port

    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests();

    // The test CA that signed the server certificate (for the profile's extra CA file).
    static QString caFile();

private:
    Scheme m_scheme;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_lock;
    // Not an implicitly shared QList: a copy handed to a test must never share
    // storage that the server thread goes on appending to.
    std::vector<RecordedRequest> m_requests;
};
