// The sign-in window with its real embedded browser, against the platform's
// sign-in faked over HTTPS: the browser sends the program's User-Agent, the
// session the login form sets (HttpOnly, Domain=.fake.test) and the msToken
// the page's script sets reach the profile file through done, nothing of
// another site or of another path does, the window says "登录成功" and closes,
// and the next request to the platform carries the new cookie; the program's
// own build of the library refuses the fake's certificate. Runs under the
// offscreen platform: the browser draws with Qt Quick's software renderer.
#include "app/StartupEnvironment.h"
#include "app/account/AccountSources.h"
#include "app/account/SignInLoader.h"
#include "base/ProfileFile.h"
#include "fakes/FakeSignInPlatform.h"
#include "net/HttpClient.h"
#include "parsing/PlatformProfile.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

QWidget *signInWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == u("登录抖音") && w->isVisible())
            return w;
    return nullptr;
}

bool saysSignedIn(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && label->text() == u("登录成功"))
            return true;
    return false;
}
} // namespace

class SignInWindowTest : public QObject {
    Q_OBJECT
    TestAppDir dir;
    std::unique_ptr<FakeSignInPlatform> fake;

    QString profileFile() const { return dir.path() + QStringLiteral("/config_setting/profile.ini"); }
    QString configDir() const { return dir.path() + QStringLiteral("/config_setting"); }

    // Opens the window the way "登录抖音…" does and waits until it has handed
    // over the cookies (stored as the account stores them) and closed.
    void signIn(QList<Cookie> *got)
    {
        QList<QList<Cookie>> handed;
        QString error;
        const bool opened = account::openSignIn(
            nullptr, Profile::current(), configDir(),
            [&](const QList<Cookie> &list) {
                handed << list;
                QString why;
                if (!profilefile::storeCookie(profileFile(), cookies::header(list), &why))
                    qWarning("storeCookie: %s", qPrintable(why));
            },
            &error);
        QVERIFY2(opened, qPrintable(error));
        QPointer<QWidget> window = signInWindow();
        QVERIFY(window);
        // Chromium starts, loads the page, signs in, and the store comes to rest.
        QTRY_VERIFY_WITH_TIMEOUT(handed.size() == 1, 90000);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || saysSignedIn(window), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        QCOMPARE(handed.size(), 1);
        *got = handed.first();
    }

private slots:
    void initTestCase()
    {
        // Both before the browser starts and before any thread of ours runs:
        // the sandbox off when run as root, the fake's names on 127.0.0.1.
        // (The names are mapped by a command-line switch of the application
        // object, see main: a rule holds blanks, which would split it in
        // QTWEBENGINE_CHROMIUM_FLAGS.)
        StartupEnvironment environment;
        fake = std::make_unique<FakeSignInPlatform>();
        dir.writeProfile({{u("platform/web_host"), fake->webHost()},
                          {u("platform/cookie_detail"), u("ttwid=before")},
                          {u("platform/cookie_author"), u("ttwid=before")}});
        Profile::setCurrent(Profile::load(profileFile()));
    }

    void signingInStoresThePlatformsCookies()
    {
        QList<Cookie> list;
        signIn(&list);
        QVERIFY(!QTest::currentTestFailed());

        QMap<QString, Cookie> byName;
        for (const Cookie &c : list)
            byName.insert(c.name, c);
        QCOMPARE(QStringList(byName.keys()), (QStringList{"msToken", "sessionid", "sessionid_ss"}));
        QCOMPARE(byName["sessionid"].value, FakeSignInPlatform::kSessionId);
        QCOMPARE(byName["sessionid"].domain, u(".fake.test"));
        QVERIFY(byName["sessionid"].httpOnly);
        QCOMPARE(byName["sessionid_ss"].domain, u("www.fake.test"));
        QCOMPARE(byName["msToken"].value, FakeSignInPlatform::kMsToken);
        // The other site did set its cookie; it is not the account's.
        QVERIFY(!fake->server().requestsTo(u("/pixel")).isEmpty());

        // The browser showed itself as the program's detail request does.
        const QList<RecordedRequest> start = fake->server().requestsTo(u("/"));
        QVERIFY(!start.isEmpty());
        QCOMPARE(start.first().header("User-Agent"), platform::kBrowserA.toUtf8());
        QVERIFY(QFileInfo(configDir() + u("/signin")).isDir());

        // In force at once: the profile's values and the next request.
        const Profile p = Profile::current();
        QVERIFY2(p.cookieDetail.contains(u("sessionid=") + FakeSignInPlatform::kSessionId), qPrintable(p.cookieDetail));
        QVERIFY(p.cookieDetail.contains(u("msToken=") + FakeSignInPlatform::kMsToken));
        QVERIFY(!p.cookieDetail.contains(u("tracker")) && !p.cookieDetail.contains(u("passport")));
        QCOMPARE(p.msToken, FakeSignInPlatform::kMsToken);
        const QString detail = QStringLiteral("https://127.0.0.1:%1/aweme/v1/web/aweme/detail/?aweme_id=1").arg(fake->port());
        QVERIFY(net::get(detail, platform::singleVideoHeaders(p, u("1"))).ok);
        const QByteArray sent = fake->server().requestsTo(u("/aweme/v1/web/aweme/detail/")).value(0).header("Cookie");
        QVERIFY2(sent.contains("sessionid=" + FakeSignInPlatform::kSessionId.toUtf8()), sent.constData());
        QVERIFY(sent.contains("msToken=" + FakeSignInPlatform::kMsToken.toUtf8()));
    }

    // The browser keeps no session on disk: opened again, the window shows
    // the sign-in page afresh and hands over what that sign-in gave.
    void openedAgainItSignsInAfresh()
    {
        const int logins = fake->server().requestsTo(u("/passport/web/login/")).size();
        QList<Cookie> list;
        signIn(&list);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(fake->server().requestsTo(u("/passport/web/login/")).size(), logins + 1);
        QCOMPARE(list.size(), 3);
    }

    // The program's own build of the library trusts what every request of
    // the program trusts: without the profile's extra CA file the fake's
    // certificate (of a CA the browser does not know) stops the page before
    // a single request reaches the fake, and the window closes saying why
    // (also to the account); with it, the page loads.
    void theProgramsLibraryTrustsTheExtraCaOnly_data()
    {
        QTest::addColumn<bool>("withExtraCa");
        QTest::newRow("no extra CA file") << false;
        QTest::newRow("the fake's CA as extra CA file") << true;
    }
    void theProgramsLibraryTrustsTheExtraCaOnly()
    {
        QFETCH(bool, withExtraCa);
        const int starts = fake->server().requests().size();
        Profile profile = Profile::current();
        if (!withExtraCa)
            profile.extraCaFile.clear();
        QVERIFY(!withExtraCa || !profile.extraCaFile.isEmpty());
        int handed = 0;
        QStringList failed;
        QString error;
        QVERIFY2(signin::openFrom(QStringLiteral(REELWICK_PROGRAM_SIGNIN_LIBRARY), nullptr, profile, configDir(),
                                  [&](const QList<Cookie> &) { ++handed; }, &error,
                                  [&](const QString &cause) { failed << cause; }),
                 qPrintable(error));
        QPointer<QWidget> window = signInWindow();
        QVERIFY(window);
        QObject *view = nullptr;
        for (QObject *o : window->findChildren<QObject *>())
            if (o->inherits("QWebEngineView"))
                view = o;
        QVERIFY(view);
        QSignalSpy loaded(view, SIGNAL(loadFinished(bool)));
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), withExtraCa);
        if (withExtraCa) {
            QVERIFY(fake->server().requests().size() > starts);
            QVERIFY(failed.isEmpty());
            window->close();
        } else {
            QCOMPARE(fake->server().requests().size(), starts);
            QCOMPARE(failed, QStringList{u("安全连接失败（证书不受信任）")});
            bool shown = false;
            for (QLabel *label : window->findChildren<QLabel *>())
                shown = shown || (label->isVisible() && label->text() == failed.first());
            QVERIFY(shown);
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        QCOMPARE(handed, 0);
    }

    // The program quits with the window open: the window goes with the main
    // window, its page before its profile, while the page is still loading.
    void theWindowGoesWithItsParent()
    {
        const int starts = fake->server().requestsTo(u("/")).size();
        auto parent = std::make_unique<QWidget>();
        QString error;
        QVERIFY2(account::openSignIn(parent.get(), Profile::current(), configDir(), [](const QList<Cookie> &) {}, &error),
                 qPrintable(error));
        QPointer<QWidget> window = signInWindow();
        QVERIFY(window);
        QCOMPARE(window->parentWidget(), parent.get());
        QTRY_VERIFY_WITH_TIMEOUT(fake->server().requestsTo(u("/")).size() > starts, 60000);
        parent.reset();
        QVERIFY(window.isNull());
    }
};

// Qt WebEngine hands the application's arguments to Chromium: the switch that
// maps the fake's names goes there, and QtTest gets the test's own arguments.
int main(int argc, char *argv[])
{
    QByteArray rules = "--host-resolver-rules=" + FakeSignInPlatform::hostResolverRules().toLatin1();
    std::vector<char *> args(argv, argv + argc);
    args.push_back(rules.data());
    int appArgc = int(args.size());
    QApplication app(appArgc, args.data());
    SignInWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_signin_window.moc"
