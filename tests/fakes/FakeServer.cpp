#include "fakes/FakeServer.h"

#include <algorithm>
#include <chrono>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.toLower() == name.toLower())
            return h.second;
    return QByteArray();
}

QString RecordedRequest::query() const
{
    const int q = target.indexOf(QLatin1Char('?'));
    return q < 0 ? QString() : target.mid(q + 1);
}

void serveSlowVideo(httplib::Server &server, const std::string &path, const ReleaseGate &release)
{
    server.Get(path, [&release](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(64 * 1024 * 1024, "video/mp4", [&release](size_t, size_t, httplib::DataSink &sink) {
            if (!sink.is_writable())
                return false;
            const std::string b(1024, 'z');
            sink.write(b.data(), b.size());
            // A slow peer: 1 KiB about every 2 ms, until the test lets go.
            return !release.waitFor(std::chrono::milliseconds(2));
        });
    });
}

void servePacedVideo(httplib::Server &server, const std::string &path, size_t kib, char fill, const ReleaseGate &pace)
{
    server.Get(path, [kib, fill, &pace](const httplib::Request &req, httplib::Response &res) {
        const size_t size = (req.matches.size() > 1 ? std::stoul(req.matches[1].str()) : kib) * 1024;
        res.set_content_provider(size, "video/mp4", [fill, &pace](size_t, size_t length, httplib::DataSink &sink) {
            pace.waitFor(std::chrono::milliseconds(1));
            const std::string piece(std::min<size_t>(1024, length), fill);
            sink.write(piece.data(), piece.size());
            return true;
        });
    });
}

QString FakeServer::caFile() { return QStringLiteral(REELWICK_TEST_CERTS "/ca.pem"); }

FakeServer::FakeServer(Scheme scheme, const char *certName)
    : m_scheme(scheme)
{
    const std::string certs = std::string(REELWICK_TEST_CERTS "/") + certName;
    if (scheme == Scheme::Https)
        m_server = std::make_unique<httplib::SSLServer>((certs + ".pem").c_str(), (certs + ".key").c_str());
    else
        m_server = std::make_unique<httplib::Server>();
    m_server->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        RecordedRequest r;
        r.method = QString::fromStdString(req.method);
        r.path = QString::fromStdString(req.path);
        r.target = QString::fromStdString(req.target);
        for (const auto &h : req.headers)
            r.headers.append({QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
        r.body = QByteArray::fromStdString(req.body);
        r.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        std::lock_guard<std::mutex> locker(m_lock);
        m_requests.push_back(r);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_server->set_keep_alive_max_count(1);
}

FakeServer::~FakeServer() { stop(); }

void FakeServer::start()
{
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

void FakeServer::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

QString FakeServer::baseUrl() const
{
    return (m_scheme == Scheme::Https ? QStringLiteral("https://") : QStringLiteral("http://")) + host();
}

QList<RecordedRequest> FakeServer::requests() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    QList<RecordedRequest> out;
    out.reserve(int(m_requests.size()));
    for (const RecordedRequest &r : m_requests)
        out.append(r);
    return out;
}

QList<RecordedRequest> FakeServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : requests())
        if (r.path == path)
            out << r;
    return out;
}

void FakeServer::clearRequests()
{
    std::lock_guard<std::mutex> locker(m_lock);
    m_requests.clear();
}
