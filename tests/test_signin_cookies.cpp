// The sign-in window's program side, without the browser: the jar kept from
// the cookie store's changes, what counts as signed in, what is handed over
// and when, and why the window cannot open when its library is not there.
#include "app/account/SignInCookies.h"
#include "app/account/SignInLoader.h"
#include "app/account/SignInSession.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kHost = QStringLiteral("www.douyin.com");

Cookie cookie(const QString &name, const QString &value, const QString &domain, const QString &path = QStringLiteral("/"))
{
    Cookie c;
    c.name = name;
    c.value = value;
    c.domain = domain;
    c.path = path;
    return c;
}

QStringList pairs(const QList<Cookie> &list)
{
    QStringList out;
    for (const Cookie &c : list)
        out << c.name + QLatin1Char('=') + c.value + QLatin1Char('@') + c.domain + c.path;
    return out;
}
} // namespace

Q_DECLARE_METATYPE(QList<Cookie>)

class SignInCookiesTest : public QObject {
    Q_OBJECT
private slots:
    void jarFollowsTheStore()
    {
        QList<Cookie> jar;
        signin::applyChange(jar, cookie("ttwid", "1", ".douyin.com"), false);
        signin::applyChange(jar, cookie("msToken", "a", "www.douyin.com"), false);
        signin::applyChange(jar, cookie("msToken", "b", ".douyin.com"), false);   // another domain: a second cookie
        signin::applyChange(jar, cookie("msToken", "c", "www.douyin.com"), false); // same name, domain, path: replaced in place
        signin::applyChange(jar, cookie("ttwid", "1", ".douyin.com", "/x/"), true); // another path: nothing removed
        QCOMPARE(pairs(jar), (QStringList{"ttwid=1@.douyin.com/", "msToken=c@www.douyin.com/", "msToken=b@.douyin.com/"}));
        signin::applyChange(jar, cookie("ttwid", "", ".DOUYIN.com"), true);
        QCOMPARE(pairs(jar), (QStringList{"msToken=c@www.douyin.com/", "msToken=b@.douyin.com/"}));
    }

    void whatBelongsToTheAccount_data()
    {
        QTest::addColumn<QList<Cookie>>("jar");
        QTest::addColumn<bool>("session");
        QTest::addColumn<QStringList>("handed");
        const Cookie ttwid = cookie("ttwid", "t", ".douyin.com");
        QTest::newRow("domain sessionid") << QList<Cookie>{ttwid, cookie("sessionid", "s", ".douyin.com")} << true
                                          << QStringList{"ttwid=t@.douyin.com/", "sessionid=s@.douyin.com/"};
        QTest::newRow("host-only sessionid_ss") << QList<Cookie>{cookie("sessionid_ss", "s", "www.douyin.com")} << true
                                                << QStringList{"sessionid_ss=s@www.douyin.com/"};
        QTest::newRow("no session yet") << QList<Cookie>{ttwid, cookie("sessionid_guard", "g", ".douyin.com")} << false
                                        << QStringList{"ttwid=t@.douyin.com/", "sessionid_guard=g@.douyin.com/"};
        QTest::newRow("empty sessionid") << QList<Cookie>{cookie("sessionid", "", ".douyin.com")} << false << QStringList{};
        QTest::newRow("another site's session")
            << QList<Cookie>{cookie("sessionid", "x", ".notdouyin.com"), cookie("sessionid", "y", ".douyin.com.evil.test"),
                             cookie("sessionid_ss", "z", ".com")}
            << false << QStringList{};
        // A cookie another subdomain set for itself is not the web host's,
        // whatever its name, and never replaces the web host's own.
        QTest::newRow("a sign-in host's host-only cookies")
            << QList<Cookie>{cookie("passport_assist_user", "p", "passport.douyin.com"),
                             cookie("sessionid", "theirs", "sso.douyin.com"), ttwid}
            << false << QStringList{"ttwid=t@.douyin.com/"};
        QTest::newRow("same name, another subdomain, later in the jar")
            << QList<Cookie>{cookie("sessionid", "mine", "www.douyin.com"), cookie("sessionid", "theirs", "sso.douyin.com"),
                             cookie("msToken", "sub", ".sso.douyin.com"), cookie("msToken", "web", ".www.douyin.com")}
            << true << QStringList{"sessionid=mine@www.douyin.com/", "msToken=web@.www.douyin.com/"};
        QTest::newRow("the bare site, host-only") << QList<Cookie>{cookie("sessionid", "s", "douyin.com")} << false
                                                  << QStringList{};
        QTest::newRow("paths the API does not get")
            << QList<Cookie>{cookie("sessionid", "s", ".douyin.com", "/passport/"), cookie("a", "1", ".douyin.com", "/aweme"),
                             cookie("b", "2", ".douyin.com", "/aweme/v1/web/"), cookie("c", "3", ".douyin.com", "/awe")}
            << false << QStringList{"a=1@.douyin.com/aweme", "b=2@.douyin.com/aweme/v1/web/"};
    }
    void whatBelongsToTheAccount()
    {
        QFETCH(QList<Cookie>, jar);
        QFETCH(bool, session);
        QFETCH(QStringList, handed);
        QCOMPARE(signin::hasSession(jar, kHost), session);
        QCOMPARE(pairs(signin::platformCookies(jar, kHost)), handed);
        // Nothing dropped takes part in the header the account keeps.
        for (const Cookie &c : jar)
            if (!handed.contains(c.name + QLatin1Char('=') + c.value + QLatin1Char('@') + c.domain + c.path))
                QVERIFY(!cookies::header(signin::platformCookies(jar, kHost)).contains(c.name + QLatin1Char('=') + c.value));
    }

    // Which cookies a browser sends to the web host, by domain.
    void sentToTheWebHost_data()
    {
        QTest::addColumn<QString>("webHost");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("sent");
        QTest::newRow("host-only, the web host") << kHost << QStringLiteral("www.douyin.com") << true;
        QTest::newRow("host-only, other case") << kHost << QStringLiteral("WWW.Douyin.com") << true;
        QTest::newRow("host-only, another subdomain") << kHost << QStringLiteral("passport.douyin.com") << false;
        QTest::newRow("host-only, the site") << kHost << QStringLiteral("douyin.com") << false;
        QTest::newRow("domain, the site") << kHost << QStringLiteral(".douyin.com") << true;
        QTest::newRow("domain, the web host") << kHost << QStringLiteral(".www.douyin.com") << true;
        QTest::newRow("domain, another subdomain") << kHost << QStringLiteral(".sso.douyin.com") << false;
        QTest::newRow("domain, a lookalike") << kHost << QStringLiteral(".ydouyin.com") << false;
        QTest::newRow("domain above the site") << kHost << QStringLiteral(".com") << false;
        QTest::newRow("empty") << kHost << QString() << false;
        QTest::newRow("address web host") << QStringLiteral("127.0.0.1:4431") << QStringLiteral("127.0.0.1") << true;
        QTest::newRow("address, another") << QStringLiteral("127.0.0.1:4431") << QStringLiteral("127.0.0.2") << false;
        QTest::newRow("address, a domain cookie's suffix") << QStringLiteral("127.0.0.1:4431") << QStringLiteral(".0.0.1") << false;
    }
    void sentToTheWebHost()
    {
        QFETCH(QString, webHost);
        QFETCH(QString, domain);
        QFETCH(bool, sent);
        QCOMPARE(cookies::sentToWebHost(webHost, cookie("a", "1", domain)), sent);
    }

    // The session's burst is handed over whole, once, after the store has
    // come to rest; another site's cookies are not; the window is told after.
    void theWholeBurstIsHandedOverOnce()
    {
        QList<QList<Cookie>> handed;
        QStringList order;
        SignInSession session(kHost, [&](const QList<Cookie> &list) { handed << list; order << "done"; },
                              [&] { order << "finished"; });
        session.cookieChanged(cookie("ttwid", "t", ".douyin.com"), false);
        session.cookieChanged(cookie("sessionid", "s", ".douyin.com"), false);
        session.cookieChanged(cookie("tracker", "x", ".other.test"), false);
        session.cookieChanged(cookie("sessionid_ss", "ss", "www.douyin.com"), false);
        QVERIFY(handed.isEmpty());
        // msToken comes from a script a little later.
        QTimer::singleShot(SignInSession::kQuietMs / 2, &session,
                           [&] { session.cookieChanged(cookie("msToken", "m", "www.douyin.com"), false); });
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 5000);
        QCOMPARE(pairs(handed.first()), (QStringList{"ttwid=t@.douyin.com/", "sessionid=s@.douyin.com/",
                                                     "sessionid_ss=ss@www.douyin.com/", "msToken=m@www.douyin.com/"}));
        QCOMPARE(order, (QStringList{"done", "finished"}));
        QVERIFY(session.handedOver());
        session.cookieChanged(cookie("sessionid", "later", ".douyin.com"), false);
        QCoreApplication::processEvents();  // a hand-over it might queue has run
        QCOMPARE(handed.size(), 1);
    }

    // A session that is dropped again (the platform signs the browser out)
    // is not handed over; the next one is, with its own value.
    void aDroppedSessionIsNotHandedOver()
    {
        QList<QList<Cookie>> handed;
        SignInSession session(kHost, [&](const QList<Cookie> &list) { handed << list; }, {});
        session.cookieChanged(cookie("sessionid", "old", ".douyin.com"), false);
        session.cookieChanged(cookie("sessionid", "old", ".douyin.com"), true);
        session.cookieChanged(cookie("ttwid", "t", ".douyin.com"), false);
        // Time passes, well past the quiet period: nothing may come of it.
        QVERIFY(!QTest::qWaitFor([&] { return !handed.isEmpty(); }, 2 * SignInSession::kQuietMs));
        session.cookieChanged(cookie("sessionid", "new", ".douyin.com"), false);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 5000);
        QCOMPARE(pairs(handed.first()), (QStringList{"ttwid=t@.douyin.com/", "sessionid=new@.douyin.com/"}));
    }

    // A page whose scripts keep touching cookies holds the hand-over back
    // kLongestMs at most.
    void aBusyPageDelaysTheHandOverALittleOnly()
    {
        int handed = 0;
        SignInSession session(kHost, [&](const QList<Cookie> &) { ++handed; }, {});
        int n = 0;
        QTimer busy;
        connect(&busy, &QTimer::timeout, &session,
                [&] { session.cookieChanged(cookie("msToken", QString::number(++n), ".douyin.com"), false); });
        busy.start(SignInSession::kQuietMs / 5);
        QElapsedTimer since;
        since.start();
        session.cookieChanged(cookie("sessionid", "s", ".douyin.com"), false);
        QTRY_COMPARE_WITH_TIMEOUT(handed, 1, 3 * SignInSession::kLongestMs);
        QVERIFY2(since.elapsed() >= SignInSession::kLongestMs - 50, qPrintable(QString::number(since.elapsed())));
    }

    void withoutItsLibraryTheWindowSaysWhy_data()
    {
        QTest::addColumn<QString>("content");   // of the file at the library's place; null: no file
        QTest::addColumn<QString>("reason");
        QTest::newRow("not installed") << QString() << QString::fromUtf8("登录窗口不可用：未安装内嵌浏览器组件（libreelwick_signin.so）");
        QTest::newRow("cannot load") << QStringLiteral("not a library") << QString::fromUtf8("登录窗口不可用：无法加载内嵌浏览器（");
    }
    void withoutItsLibraryTheWindowSaysWhy()
    {
        QFETCH(QString, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(signin::libraryFileName());
        if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        bool called = false;
        QString error;
        QVERIFY(!signin::openFrom(file, nullptr, Profile(), dir.path(), [&](const QList<Cookie> &) { called = true; }, &error));
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        QVERIFY(!called);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("signin"))));
    }
};

QTEST_MAIN(SignInCookiesTest)
#include "test_signin_cookies.moc"
