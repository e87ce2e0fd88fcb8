// The HTTP client against local fake servers: TLS with the extra CA,
// redirects and their limit, exact headers, streaming, caps and time-outs.
#include "fakes/FakeServer.h"
#include "net/HttpClient.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

class HttpClientTest : public QObject {
    Q_OBJECT
    FakeServer tls;
    ReleaseGate release;

    net::Options opts(int stallMs = 2000) const
    {
        net::Options o;
        o.extraCaFile = FakeServer::caFile();
        o.connectTimeoutMs = 2000;
        o.stallTimeoutMs = stallMs;
        return o;
    }

private slots:
    void initTestCase()
    {
        auto &s = tls.server();
        s.Get("/hello", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("héllo", "text/plain; charset=utf-8");
        });
        s.Get("/latin1", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string("caf\xe9"), "text/plain; charset=ISO-8859-1");
        });
        s.Get("/r1", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/r2"); });
        s.Get("/r2", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/hello?x=1"); });
        s.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        s.Get("/ftp", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("ftp://127.0.0.1/x"); });
        s.Get("/to", [](const httplib::Request &req, httplib::Response &res) { res.set_redirect(req.get_param_value("u")); });
        s.Get("/big", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(5000, 'x'), "application/octet-stream");
        });
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(10, "text/plain", [this](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0) {
                    sink.write("ab", 2);
                    return true;
                }
                release.waitFor(std::chrono::seconds(5));
                return false;
            });
        });
        s.Post("/post", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("{\"got\":" + req.body + "}", "application/json");
        });
        tls.start();
    }
    void cleanupTestCase()
    {
        release.open();
        tls.stop();
    }

    void getOverVerifiedTls()
    {
        const net::Response r = net::get(tls.baseUrl() + "/hello", {}, opts());
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.status, 200L);
        QCOMPARE(r.text(), QString::fromUtf8("héllo"));
        QCOMPARE(net::get(tls.baseUrl() + "/latin1", {}, opts()).text(), QString::fromUtf8("café"));
    }

    void unknownCaIsRefused()
    {
        net::Options o = opts();
        o.extraCaFile.clear();
        const net::Response r = net::get(tls.baseUrl() + "/hello", {}, o);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    void redirectsKeepFinalAddress()
    {
        // Three TLS handshakes before the first byte of a body: a loaded
        // machine or a sanitizer build needs more than the usual stall window.
        const net::Response r = net::get(tls.baseUrl() + "/r1", {}, opts(15000));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.finalUrl, tls.baseUrl() + "/hello?x=1");
        QVERIFY(!net::get(tls.baseUrl() + "/loop", {}, opts()).ok);
        QVERIFY(!net::get(tls.baseUrl() + "/ftp", {}, opts()).ok);
    }

    // The Cookie header follows a redirect within the host only; another
    // name, another port or plain http gets the other headers without it.
    void cookieStaysWithItsHost()
    {
        FakeServer plain(FakeServer::Scheme::Http);
        FakeServer other;
        for (FakeServer *s : {&plain, &other})
            s->server().Get("/hello", [](const httplib::Request &, httplib::Response &res) { res.set_content("hi", "text/plain"); });
        plain.start();
        other.start();
        const QList<QPair<QString, FakeServer *>> targets{{QStringLiteral("/hello"), &tls},
                                                          {QStringLiteral("https://") + tls.localhostHost() + "/hello", &tls},
                                                          {other.baseUrl() + "/hello", &other},
                                                          {plain.baseUrl() + "/hello", &plain}};
        for (int i = 0; i < targets.size(); ++i) {
            tls.clearRequests();
            const net::Response r = net::get(tls.baseUrl() + "/to?u=" + QUrl::toPercentEncoding(targets[i].first),
                                             {{"User-Agent", "ua"}, {"Cookie", "sessionid=s"}}, opts(15000));
            QVERIFY2(r.ok, qPrintable(r.error));
            const RecordedRequest last = targets[i].second->requestsTo("/hello").value(0);
            QCOMPARE(tls.requestsTo("/to").value(0).header("Cookie"), QByteArray("sessionid=s"));
            QCOMPARE(last.header("User-Agent"), QByteArray("ua"));
            QCOMPARE(last.header("Cookie"), i == 0 ? QByteArray("sessionid=s") : QByteArray());
        }
        plain.stop();
        other.stop();
    }

    void sendsExactlyTheGivenHeaders()
    {
        tls.clearRequests();
        net::get(tls.baseUrl() + "/hello", {{"Referer", "r"}, {"User-Agent", "ua"}, {"Cookie", "c=1"}}, opts());
        const RecordedRequest req = tls.requestsTo("/hello").value(0);
        QCOMPARE(req.header("Referer"), QByteArray("r"));
        QCOMPARE(req.header("User-Agent"), QByteArray("ua"));
        QCOMPARE(req.header("Cookie"), QByteArray("c=1"));
        QStringList names;
        for (const auto &h : req.headers)
            names << QString::fromLatin1(h.first).toLower();
        names.removeAll("host");
        names.removeAll("referer");
        names.removeAll("user-agent");
        names.removeAll("cookie");
        names.removeAll("accept");
        names.removeAll("accept-encoding");
        names.removeAll("remote_addr");
        names.removeAll("remote_port");
        names.removeAll("local_addr");
        names.removeAll("local_port");
        QVERIFY2(names.isEmpty(), qPrintable(names.join(",")));
    }

    void postCarriesJson()
    {
        const net::Response r = net::postJson(tls.baseUrl() + "/post", "{\"token\":\"t\"}",
                                              {{"Content-Type", "application/json"}}, opts());
        QVERIFY(r.ok);
        QCOMPARE(r.body, QByteArray("{\"got\":{\"token\":\"t\"}}"));
    }

    void streamDeliversSmallChunks()
    {
        qint64 total = 0;
        int maxChunk = 0;
        long status = 0;
        QByteArray length;
        const net::Response r = net::getStream(
            tls.baseUrl() + "/big", {},
            [&](const net::Response &head) {
                status = head.status;
                length = head.header("CONTENT-LENGTH");
                return true;
            },
            [&](const char *, qint64 n) {
                total += n;
                maxChunk = qMax(maxChunk, int(n));
                return true;
            },
            opts());
        QVERIFY(r.ok);
        QCOMPARE(status, 200L);
        QCOMPARE(length, QByteArray("5000"));
        QCOMPARE(total, qint64(5000));
        QVERIFY(maxChunk <= 1024);
    }

    void bodyCapAndStallEndTheRequest()
    {
        net::Options o = opts();
        o.maxBody = 1000;
        const net::Response big = net::get(tls.baseUrl() + "/big", {}, o);
        QVERIFY(!big.ok);
        QElapsedTimer t;
        t.start();
        const net::Response stalled = net::get(tls.baseUrl() + "/stall", {}, opts(1000));
        QVERIFY(!stalled.ok);
        QVERIFY(t.elapsed() < 4500);
        release.open();
    }

    void refusedConnectionFails()
    {
        const net::Response r = net::get("https://127.0.0.1:1/x", {}, opts());
        QVERIFY(!r.ok);
        QVERIFY(!net::get("not an address", {}, opts()).ok);
    }
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "test_http_client.moc"
