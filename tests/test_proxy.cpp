// The proxy setting: every kind of request through a local HTTP proxy and a
// local SOCKS5 proxy, the values refused, the settings group and its check.
#include "app/settings/NetworkSettings.h"
#include "app/window/Reelwick.h"
#include "base/Profile.h"
#include "base/diag.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakeProxy.h"
#include "fakes/FakeSigner.h"
#include "net/HttpClient.h"
#include "net/Proxy.h"
#include "support/TestEnv.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

class ProxyTest : public QObject {
    Q_OBJECT
    FakePlatform platform;
    FakeSigner signer{QStringLiteral("proxy-key-000016"), 123, QStringLiteral("test")};
    FakeProxy httpProxy{FakeProxy::Kind::Http};
    FakeProxy socksProxy{FakeProxy::Kind::Socks5};

    FakeProxy &proxyOf(const QString &scheme) { return scheme == QLatin1String("http") ? httpProxy : socksProxy; }

    static QString profileFile(const TestAppDir &dir) { return dir.path() + QStringLiteral("/config_setting/profile.ini"); }
    static QString readText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The proxy the profile file holds.
    static QString storedProxy(const TestAppDir &dir) { return Profile::load(profileFile(dir)).proxy; }
    static int profileMode(const TestAppDir &dir)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(profileFile(dir)).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

private slots:
    void initTestCase()
    {
        signer.start();
        httpProxy.start();
        socksProxy.start();
    }

    void init()
    {
        httpProxy.clear();
        socksProxy.clear();
        platform.server().clearRequests();
        signer.server().clearRequests();
    }

    // The API, the signing service and a download each go through the proxy.
    void everyRequestGoesThroughTheProxy_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << QStringLiteral("http");
        QTest::newRow("socks5") << QStringLiteral("socks5");
        QTest::newRow("socks5h") << QStringLiteral("socks5h");
    }
    void everyRequestGoesThroughTheProxy()
    {
        QFETCH(QString, scheme);
        FakeProxy &proxy = proxyOf(scheme);
        Profile p = testProfile(platform.webHost());
        p.proxy = proxy.address(QString(), scheme);
        Profile::setCurrent(p);

        const net::Response detail = net::get(QStringLiteral("https://") + platform.webHost() +
                                              QStringLiteral("/aweme/v1/web/aweme/detail/?aweme_id=") + FakePlatform::kFull);
        QVERIFY2(detail.ok, qPrintable(detail.error));
        const net::Response signing = net::postJson(QStringLiteral("http://") + signer.host() + QStringLiteral("/crux?batch_Url=x"),
                                                    "{}", {{"Content-Type", "application/json"}});
        QVERIFY2(signing.ok, qPrintable(signing.error));
        qint64 streamed = 0;
        const net::Response video = net::getStream(
            QStringLiteral("https://") + platform.webHost() + QStringLiteral("/aweme/v1/play/?video_id=v1&ratio=1080p&line=0"),
            {}, [](const net::Response &) { return true; },
            [&streamed](const char *, qint64 n) {
                streamed += n;
                return true;
            });
        QVERIFY2(video.ok, qPrintable(video.error));
        QCOMPARE(streamed, qint64(FakePlatform::playBody().size()));

        QCOMPARE(platform.server().requests().size(), 2);
        QCOMPARE(signer.server().requests().size(), 1);
        const QString targets = proxy.targets().join(QLatin1Char(' '));
        QVERIFY2(targets.contains(QString::number(platform.server().port())), qPrintable(targets));
        QVERIFY2(targets.contains(QString::number(signer.server().port())), qPrintable(targets));
        Profile::setCurrent(testProfile(platform.webHost()));
    }

    // The password reaches the proxy and never standard output.
    void passwordGoesToTheProxyOnly_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << QStringLiteral("http");
        QTest::newRow("socks5") << QStringLiteral("socks5");
    }
    void passwordGoesToTheProxyOnly()
    {
        QFETCH(QString, scheme);
        FakeProxy &proxy = proxyOf(scheme);
        Profile p = testProfile(platform.webHost());
        p.proxy = proxy.address(QStringLiteral("alice:s3cret-word"), scheme);
        diag::Capture cap;
        Profile::setCurrent(p);
        diag::out(QStringLiteral("proxy"), p.proxy);
        QVERIFY(net::get(QStringLiteral("https://") + platform.webHost() + QStringLiteral("/")).ok);
        QCOMPARE(proxy.credentials().value(0), QStringLiteral("alice:s3cret-word"));
        QVERIFY(!cap.lines().join(QLatin1Char('\n')).contains(QStringLiteral("s3cret")));
        QVERIFY(cap.lines().join(QLatin1Char('\n')).contains(QStringLiteral("alice")));
        Profile::setCurrent(testProfile(platform.webHost()));
    }

    void whichValuesAreTaken_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:3128") << true;
        QTest::newRow("https") << QStringLiteral("https://proxy.example:443") << true;
        QTest::newRow("socks5h with user") << QStringLiteral("socks5h://u:p%40ss@nas.local:1080") << true;
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << false;
        QTest::newRow("no port") << QStringLiteral("http://127.0.0.1") << false;
        QTest::newRow("other scheme") << QStringLiteral("socks4://127.0.0.1:1080") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:21") << false;
        QTest::newRow("path") << QStringLiteral("http://127.0.0.1:3128/x") << false;
        QTest::newRow("no host") << QStringLiteral("http://:3128") << false;
        QTest::newRow("blank inside") << QStringLiteral("http://a b:3128") << false;
    }
    void whichValuesAreTaken()
    {
        QFETCH(QString, value);
        QFETCH(bool, taken);
        QCOMPARE(!net::proxyProblem(value).has_value(), taken);
    }

    // The proxy's password is shown masked; one left masked while the rest
    // is edited stays the one in force.
    void maskedInTheField_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << QStringLiteral("http://alice:s3cret@proxy.test:3128")
                                           << QStringLiteral("http://alice:••••@proxy.test:3128");
        QTest::newRow("encoded, with @ and :") << QStringLiteral("socks5h://u:p%40ss:w@nas.local:1080")
                                               << QStringLiteral("socks5h://u:••••@nas.local:1080");
        QTest::newRow("user only") << QStringLiteral("http://alice@proxy.test:3128") << QStringLiteral("http://alice@proxy.test:3128");
        QTest::newRow("no user") << QStringLiteral("http://proxy.test:3128") << QStringLiteral("http://proxy.test:3128");
        QTest::newRow("empty password") << QStringLiteral("http://alice:@proxy.test:3128")
                                        << QStringLiteral("http://alice:@proxy.test:3128");
    }
    void maskedInTheField()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, shown);
        QCOMPARE(net::maskedProxy(proxy), shown);
        QCOMPARE(net::unmaskedProxy(shown, proxy), proxy);
        // Another port with the password left masked: the password in force.
        QString moved = shown;
        moved.replace(QRegularExpression(QStringLiteral(":\\d+$")), QStringLiteral(":9999"));
        QString expected = proxy;
        expected.replace(QRegularExpression(QStringLiteral(":\\d+$")), QStringLiteral(":9999"));
        QCOMPARE(net::unmaskedProxy(moved, proxy), expected);
        // A password typed anew is taken as typed.
        QCOMPARE(net::unmaskedProxy(QStringLiteral("http://alice:new@proxy.test:1"), proxy),
                 QStringLiteral("http://alice:new@proxy.test:1"));
    }

    // The proxy is stored with the cookie, readable by its owner only; a
    // password an earlier version kept in the settings file (in clear, for
    // everyone to read) moves there once and leaves the settings file.
    void storedOwnerOnly()
    {
        TestAppDir dir;
        dir.writeProfile({{"platform/web_host", platform.webHost()}, {"network/connect_timeout_ms", "2000"}});
        const QString old = httpProxy.address(QStringLiteral("bob:old-pass-word"));
        dir.writeSettings("[network]\nproxy=" + old.toUtf8() + "\n[SERVER]\nThreads=3\n");
        QFile::setPermissions(dir.settingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
        {
            diag::Capture cap;
            Reelwick w(dir.path());
            QCOMPARE(Profile::current().proxy, old);
            QCOMPARE(storedProxy(dir), old);
            QCOMPARE(profileMode(dir), 0600);
            QVERIFY(!readText(dir.settingsFile()).contains(QStringLiteral("old-pass-word")));
            QVERIFY(readText(dir.settingsFile()).contains(QStringLiteral("Threads=3")));
            NetworkSettings *group = w.m_network;
            QCOMPARE(group->proxy->text(), net::maskedProxy(old));
            QVERIFY(!group->proxy->text().contains(QStringLiteral("old-pass-word")));

            // A focus change without an edit keeps the password.
            group->proxyEdited();
            QCOMPARE(Profile::current().proxy, old);
            // The host edited, the password left masked.
            const QString typed = httpProxy.address(QStringLiteral("bob:x"));
            group->proxy->setText(net::maskedProxy(typed).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")));
            group->proxyEdited();
            const QString moved = QString(old).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
            QCOMPARE(Profile::current().proxy, moved);
            QCOMPARE(storedProxy(dir), moved);
            QCOMPARE(profileMode(dir), 0600);
            QCOMPARE(group->proxy->text(), net::maskedProxy(moved));
            QVERIFY(!cap.lines().join(QLatin1Char('\n')).contains(QStringLiteral("old-pass-word")));
        }
        // The next start finds it in the profile only.
        Reelwick again(dir.path());
        QCOMPARE(Profile::current().proxy, QString(old).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")));
        QVERIFY(!readText(dir.settingsFile()).contains(QStringLiteral("proxy")));
        Profile::setCurrent(testProfile(platform.webHost()));
    }

    // On the settings page: a refused value keeps the old one; the check
    // says how long the start page took, or why it failed.
    void settingsGroup()
    {
        TestAppDir dir;
        dir.writeProfile({{"platform/web_host", platform.webHost()}, {"network/connect_timeout_ms", "2000"}});
        Reelwick w(dir.path());
        NetworkSettings *group = w.m_network;
        QVERIFY(group);
        QCOMPARE(group->interval->value(), 0.0);

        group->proxy->setText(httpProxy.address());
        group->proxyEdited();
        QCOMPARE(storedProxy(dir), httpProxy.address());
        QCOMPARE(Profile::current().proxy, httpProxy.address());
        QVERIFY(!w.settings->contains(QStringLiteral("network/proxy")));

        group->proxy->setText(QStringLiteral("proxy.example:8080"));
        group->proxyEdited();
        QCOMPARE(group->message->text(), QStringLiteral("代理地址无效"));
        QCOMPARE(group->proxy->text(), httpProxy.address());
        QCOMPARE(storedProxy(dir), httpProxy.address());

        group->testButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(group->testButton->isEnabled(), 10000);
        QVERIFY2(QRegularExpression(QStringLiteral("^代理可用（\\d+ ms）$")).match(group->message->text()).hasMatch(),
                 qPrintable(group->message->text()));
        QVERIFY(httpProxy.targets().join(' ').contains(QString::number(platform.server().port())));

        // A proxy nobody listens on.
        FakeProxy gone(FakeProxy::Kind::Http);
        gone.start();
        const QString dead = gone.address();
        gone.stop();
        group->proxy->setText(dead);
        group->testButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(group->testButton->isEnabled(), 10000);
        QCOMPARE(group->message->text(), QStringLiteral("代理不可用（服务器拒绝连接）"));

        group->interval->setValue(2.5);
        QCOMPARE(w.settings->value(QStringLiteral("network/request_interval_ms")).toInt(), 2500);
        QCOMPARE(Profile::current().requestIntervalMs, 2500);
    }
};

QTEST_MAIN(ProxyTest)
#include "test_proxy.moc"
