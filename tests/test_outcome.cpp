// One table from a failure to the words the user reads.
#include "base/Outcome.h"
#include "net/HttpClient.h"

#include <QtTest>
#include <cerrno>
#include <curl/curl.h>

using outcome::Kind;
using outcome::Outcome;
Q_DECLARE_METATYPE(outcome::Kind)
Q_DECLARE_METATYPE(outcome::Outcome)

class TestOutcome : public QObject {
    Q_OBJECT
private slots:
    void causeOfEachFailure_data()
    {
        QTest::addColumn<Outcome>("failure");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("transient");
        const QString base = QStringLiteral("数据获取错误,请重新尝试");
        auto row = [&](const char *name, Outcome o, const char *cause, bool transient) {
            QTest::newRow(name) << o << (cause[0] ? base + QStringLiteral("（") + QString::fromUtf8(cause) + QStringLiteral("）") : base)
                                << transient;
        };
        row("ok", Outcome{}, "", false);
        row("no network", Outcome::fail(Kind::NoNetwork), "无法连接网络或域名解析失败", false);
        row("refused", Outcome::fail(Kind::Refused), "服务器拒绝连接", true);
        row("timeout", Outcome::fail(Kind::TimedOut), "连接超时", true);
        row("tls", Outcome::fail(Kind::Tls), "安全连接失败", false);
        row("404", Outcome::fail(Kind::HttpStatus, {}, 404), "服务器返回状态码 404", false);
        row("429", Outcome::fail(Kind::HttpStatus, {}, 429), "服务器返回状态码 429", true);
        row("503", Outcome::fail(Kind::HttpStatus, {}, 503), "服务器返回状态码 503", true);
        row("empty", Outcome::fail(Kind::EmptyAnswer), "平台返回空内容，Cookie 可能缺失或已过期", false);
        row("no match", Outcome::fail(Kind::Unrecognised), "无法识别平台返回的内容", false);
        row("too large", Outcome::fail(Kind::TooLarge), "平台返回的内容过大", false);
        row("signing 4xx", Outcome::fail(Kind::SigningRejected, {}, 401), "签名服务拒绝了请求", false);
        row("disk full", Outcome::fail(outcome::fromErrno(ENOSPC)), "磁盘空间不足", false);
        row("write-back lost", Outcome::fail(outcome::fromWriteErrno(EIO)), "磁盘写入失败", false);
        row("write past the disk's end", Outcome::fail(outcome::fromWriteErrno(ENOSPC)), "磁盘空间不足", false);
        row("not a video", Outcome::fail(Kind::NotAVideo), "平台返回的不是视频", false);
        row("read-only folder", Outcome::fail(outcome::fromErrno(EROFS)), "无法写入保存文件夹", false);
        row("no permission", Outcome::fail(outcome::fromErrno(EACCES)), "无法写入保存文件夹", false);
        row("link expired", Outcome::fail(Kind::LinkExpired, {}, 403), "链接已失效，请重新解析", false);
        row("dropped", Outcome::fail(Kind::Interrupted), "", true);
        row("redirect loop", Outcome::fail(Kind::TooManyRedirects), "重定向次数过多", false);
    }
    void causeOfEachFailure()
    {
        QFETCH(Outcome, failure);
        QFETCH(QString, shown);
        QFETCH(bool, transient);
        QCOMPARE(outcome::withCause(QStringLiteral("数据获取错误,请重新尝试"), failure), shown);
        QCOMPARE(outcome::isTransient(failure), transient);
    }

    void diagnosticCarriesTheDetail()
    {
        const Outcome o = Outcome::fail(Kind::TimedOut, QStringLiteral("Connection timed out after 10001 milliseconds"));
        QCOMPARE(outcome::diagnostic(o), QStringLiteral("连接超时 Connection timed out after 10001 milliseconds"));
    }

    void libcurlCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("resolve") << int(CURLE_COULDNT_RESOLVE_HOST) << QByteArray("Could not resolve host: x") << Kind::NoNetwork;
        QTest::newRow("no route") << int(CURLE_COULDNT_CONNECT) << QByteArray("Failed to connect: No route to host") << Kind::NoNetwork;
        QTest::newRow("unreachable") << int(CURLE_COULDNT_CONNECT) << QByteArray("connect: Network is unreachable") << Kind::NoNetwork;
        QTest::newRow("refused") << int(CURLE_COULDNT_CONNECT) << QByteArray("Failed to connect: Connection refused") << Kind::Refused;
        QTest::newRow("timeout") << int(CURLE_OPERATION_TIMEDOUT) << QByteArray() << Kind::TimedOut;
        QTest::newRow("certificate") << int(CURLE_PEER_FAILED_VERIFICATION) << QByteArray() << Kind::Tls;
        QTest::newRow("handshake") << int(CURLE_SSL_CONNECT_ERROR) << QByteArray() << Kind::Tls;
        QTest::newRow("reset") << int(CURLE_RECV_ERROR) << QByteArray("Connection reset by peer") << Kind::Interrupted;
        QTest::newRow("short body") << int(CURLE_PARTIAL_FILE) << QByteArray() << Kind::Interrupted;
        QTest::newRow("redirect loop") << int(CURLE_TOO_MANY_REDIRECTS) << QByteArray() << Kind::TooManyRedirects;
    }
    void libcurlCodes()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        QFETCH(Kind, kind);
        QCOMPARE(net::kindOfCurlCode(code, text.constData()), kind);
    }

    // A real connection to a closed port on loopback is refused.
    void refusedConnectionIsTyped()
    {
        net::Options o;
        o.connectTimeoutMs = 5000;
        const net::Response r = net::get(QStringLiteral("http://127.0.0.1:1/"), {}, o);
        QVERIFY(!r.ok);
        QCOMPARE(r.kind, Kind::Refused);
        QCOMPARE(outcome::cause(r.failure()), QStringLiteral("服务器拒绝连接"));
    }
};

QTEST_GUILESS_MAIN(TestOutcome)
#include "test_outcome.moc"
