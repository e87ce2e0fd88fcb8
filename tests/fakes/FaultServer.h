#pragma once
// A misbehaving peer for the fault tests, on one FakeServer. One server plays
// the platform (share links, video pages, the detail API, play addresses) or
// the maker's server (signing service and update check), whichever its host
// is configured as. Misbehaviours are chosen by the aweme id or the path:
//
//   share links   /s/<aweme id>  302 to /video/<aweme id>?previous_page=app_code_link
//                 /s/loop        302 to itself, for ever
//   detail API    aweme_id=kReset     announces 200000 bytes, sends 20000, resets
//                 aweme_id=kTrickle   one byte a second
//                 aweme_id=kHuge      a 50 MiB body, streamed
//                 aweme_id=kHtml      an HTML page where JSON belongs
//                 aweme_id=kGbk       the full answer in GBK, declared in Content-Type
//                 aweme_id=kBadBytes  invalid UTF-8 in the title, no charset declared
//                 any other id        the full answer in UTF-8
//   downloads     /v/<n>         n bytes
//                 /v/reset       announces 100000 bytes, sends 30000, resets
//                 /v/trickle     announces 1000 bytes, sends one a second
//   maker         POST /crux, GET /version-check: HTML pages while makerHtml is
//                 on; otherwise /version-check says "up to date"
//
// "resets": the connection is cut with a TCP reset (RST) in the middle of the
// body, as a peer that crashes or a middlebox that drops the line does.
#include "fakes/FakeServer.h"

#include <QByteArray>
#include <QString>
#include "fakes/ReleaseGate.h"

#include <atomic>

class FaultServer {
public:
    static const QString kReset;
    static const QString kTrickle;
    static const QString kHuge;
    static const QString kHtml;
    static const QString kGbk;
    static const QString kBadBytes;

    // Values of the full answer.
    static const QString kTitle;    // "夏日 海边 第1集"
    static const QString kAuthor;   // "小明同学"
    static constexpr qint64 kHugeSize = 50LL * 1024 * 1024;

    explicit FaultServer(FakeServer::Scheme scheme = FakeServer::Scheme::Https);
    ~FaultServer();
    FaultServer(const FaultServer &) = delete;
    FaultServer &operator=(const FaultServer &) = delete;

    void start() { m_server.start(); }
    FakeServer &server() { return m_server; }
    QString host() const { return m_server.host(); }                    // 127.0.0.1:PORT
    QString localhostHost() const { return m_server.localhostHost(); }  // localhost:PORT
    QString baseUrl() const { return m_server.baseUrl(); }

    // https://localhost:PORT/s/<awemeId>
    QString shareAddress(const QString &awemeId) const;
    // A share address that redirects to itself.
    QString loopShareAddress() const;

    // The video id the full answer carries for an aweme id.
    static QString videoIdFor(const QString &awemeId);
    // The full detail answer as text (the caller encodes it).
    static QString detailText(const QString &webHost, const QString &awemeId, const QString &title);

    void setMakerHtml(bool on) { m_makerHtml = on; }
    // Bytes of the 50 MiB body that went out so far.
    qint64 hugeBytesSent() const { return m_hugeSent.load(); }
    // Ends every trickle at once (also done by the destructor).
    void release() { m_release.open(); }
    // Connections cut with a reset so far.
    int resets() const { return m_resets.load(); }

private:
    FakeServer m_server;
    std::atomic<bool> m_makerHtml{false};
    ReleaseGate m_release;
    std::atomic<qint64> m_hugeSent{0};
    std::atomic<int> m_resets{0};
};
