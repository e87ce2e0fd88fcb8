// The page signer with its real embedded browser, against a fake platform
// whose start page wraps fetch and XMLHttpRequest to add a token computed in
// the page (as the platform's own script adds its signatures), and which in
// one mode answers only requests that carry it. Through the window and through
// `--update-followed`: with "浏览器签名" every web API request comes from the
// page with its token; with "内置签名" refused, the listing moves to the page
// once and completes, and says so; the page closes when idle; the page writes
// no cookie to disk; a page that cannot run names its cause and today's
// failure stays. Runs under the offscreen platform (Qt Quick's software
// renderer), with a home folder of its own.
#include "app/StartupEnvironment.h"
#include "app/account/PageSignerClient.h"
#include "app/settings/SigningSettings.h"
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "download/History.h"
#include "fakes/FakePostList.h"
#include "net/RequestPace.h"
#include "parsing/PlatformProfile.h"
#include "parsing/Worker_dy_batach.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

const QString kSecId = QStringLiteral("MS4wLjABAAAApagesigner");
const QString kSession = QStringLiteral("pageSignerSession0123456789abcdef");
const QString kCookie = QStringLiteral("ttwid=page-ttwid; sessionid=") + kSession;
// How long the page stays open without a request, in these tests.
constexpr int kIdleMs = 3000;
// Chromium's first start on a loaded machine.
constexpr int kFirstAnswerMs = 90000;

QString g_home;   // this process's home folder (set in main)

bool isRefusedText(const QString &text) { return text.startsWith(Worker_dy_batach::signatureRefusedText()); }
} // namespace

class PageSignerTest : public QObject {
    Q_OBJECT
    FakePostList posts{"signin"};
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    QString address() const { return QStringLiteral("https://") + posts.host() + QStringLiteral("/user/") + kSecId; }

    void openWindow(const QString &method, const QMap<QString, QString> &more = {})
    {
        dir = std::make_unique<TestAppDir>();
        QMap<QString, QString> values{{u("platform/web_host"), posts.host()},
                                      {u("platform/cookie_author"), kCookie},
                                      {u("network/page_tries"), u("2")},
                                      {u("network/page_pause_ms"), u("20")}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            values.insert(it.key(), it.value());
        dir->writeProfile(values);
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
        // The settings page's drop-down, as the user works it.
        auto *combo = new QComboBox(w.get());
        auto *signing = new SigningSettings(w->settings, combo, w.get());
        const int index = combo->findText(method);
        QVERIFY2(index >= 0, qPrintable(method));
        combo->setCurrentIndex(index);
        signing->chosen(index);
    }

    void listAndWait(int timeoutMs = kFirstAnswerMs)
    {
        w->lineEdit_5->setText(address());
        w->dateEdit->setDate(QDate(2000, 1, 1));
        w->dateEdit_2->setDate(QDate(2000, 1, 1));
        w->dy_batch();
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), timeoutMs);
        gui::flush();
    }

    // Two pages: three posts, then two.
    void twoPages()
    {
        posts.clearPages();
        posts.setPage(0, FakePostList::pageJson(FakePostList::videos(3, u("p1"), 1706716800), 1690000000000LL));
        posts.setPage(1690000000000LL, FakePostList::pageJson(FakePostList::videos(2, u("p2"), 1690000000), 0));
    }

    static QStringList filesUnder(const QString &root)
    {
        QStringList files;
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // Runs the program from a copy in folder, as if installed there with
    // the tests' build of the sign-in library beside it.
    struct Run {
        int status = -1;
        QStringList lines;
        QString errors;
    };
    Run runUpdate(const QString &folder, const QString &chromiumFlags = QString())
    {
        const QString program = folder + u("/reelwick");
        const QString library = folder + u("/libreelwick_signin.so");
        if (!QFileInfo(program).exists())
            QFile::copy(QStringLiteral(REELWICK_BINARY), program);
        if (!QFileInfo(library).exists())
            QFile::copy(QStringLiteral(REELWICK_TEST_SIGNIN_LIBRARY), library);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u("DISPLAY"));
        env.remove(u("QT_QPA_PLATFORM"));
        if (!chromiumFlags.isEmpty())
            env.insert(u("QTWEBENGINE_CHROMIUM_FLAGS"), chromiumFlags);
        p.setProcessEnvironment(env);
        p.start(program, {u("--update-followed")});
        Run r;
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void writeUpdateFolder(TestAppDir &d, const QString &method)
    {
        d.writeProfile({{u("platform/web_host"), posts.host()},
                        {u("platform/cookie_author"), kCookie},
                        {u("network/page_tries"), u("2")},
                        {u("network/page_pause_ms"), u("20")}});
        d.writeSettings("[SERVER]\nsave_file=" + (d.path() + u("/out")).toUtf8() + "\n[network]\nrequest_interval_ms=10\n" +
                        "[signing]\nmethod=" + method.toUtf8() + "\n");
        history::History h(d.path() + u("/config_setting/history.sqlite"));
        QVERIFY(h.follow(address()));
        h.close();
    }

private slots:
    void initTestCase()
    {
        posts.start();
        pagesigner::setIdleMs(kIdleMs);
        Worker_dy_batach::setPauseScale(0.001);
    }

    void init()
    {
        posts.server().clearRequests();
        posts.setPageTokens(FakePostList::PageTokens::Required);
        net::pace::reset();
    }

    void cleanup()
    {
        w.reset();
        dir.reset();
        pagesigner::closePage();
    }

    // "浏览器签名": every page request comes from the platform's page, with
    // the page's token, the account's cookie and the request's User-Agent;
    // the page opens once and closes once it has been idle.
    void browserSigningSendsEveryRequestFromThePage()
    {
        twoPages();
        // A web id with "=" goes as "%3D": the address reaches the page as it is.
        openWindow(SigningSettings::browserText(), {{u("platform/post_webid"), u("7300=2")}});
        listAndWait();
        QCOMPARE(w->label_7->text(), u("全部获取完成"));
        QCOMPARE(w->tableWidget_3->rowCount(), 5);

        const QList<RecordedRequest> pages = posts.pageRequests();
        QCOMPARE(pages.size(), 2);
        const QByteArray userAgent = platform::authorPageHeaders(Profile::current(), kSecId).value(0).second;
        for (const RecordedRequest &r : pages) {
            QVERIFY2(posts.hasPageToken(r.target), qPrintable(r.target));
            QVERIFY2(!r.target.contains(u("a_bogus=")), qPrintable(r.target));   // the page signs, not the program
            QVERIFY2(r.target.contains(u("&webid=7300%3D2&")), qPrintable(r.target));
            QVERIFY(r.header("Cookie").contains("sessionid=" + kSession.toUtf8()));
            QCOMPARE(r.header("User-Agent"), userAgent);
        }
        QCOMPARE(posts.startPageRequests().size(), 1);
        QCOMPARE(posts.startPageRequests().first().header("User-Agent"), userAgent);

        QVERIFY(pagesigner::pageOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!pagesigner::pageOpen(), kIdleMs + 10000);
    }

    // "内置签名" refused (403, or an empty 200 asked twice): the refused page
    // is asked through the platform's page once, the rest of the listing goes
    // there, it completes, and the status line says so.
    void refusedBuiltInSigningMovesTheListingToThePage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("builtInTries");
        QTest::newRow("403 Blocked by ArgusSecurityPlugin") << int(FakePostList::PageTokens::Required) << 1;
        QTest::newRow("empty 200 twice") << int(FakePostList::PageTokens::RequiredSilently) << 2;
    }
    void refusedBuiltInSigningMovesTheListingToThePage()
    {
        QFETCH(int, mode);
        QFETCH(int, builtInTries);
        posts.setPageTokens(FakePostList::PageTokens(mode));
        twoPages();
        openWindow(SigningSettings::builtInText());
        diag::Capture cap;
        listAndWait();
        QCOMPARE(w->label_7->text(), u("全部获取完成；") + Worker_dy_batach::switchedToPageText());
        QCOMPARE(w->tableWidget_3->rowCount(), 5);
        QVERIFY(cap.contains(Worker_dy_batach::switchedToPageText()));

        const QList<RecordedRequest> pages = posts.pageRequests();
        QCOMPARE(pages.size(), builtInTries + 2);
        for (int i = 0; i < pages.size(); ++i) {
            const bool builtIn = i < builtInTries;
            QCOMPARE(pages.at(i).target.contains(u("&a_bogus=")), builtIn);
            QCOMPARE(posts.hasPageToken(pages.at(i).target), !builtIn);
        }
        QStringList cursors;
        for (int i = 0; i <= builtInTries; ++i)
            cursors << u("0");
        QCOMPARE(posts.requestedCursors(), cursors << u("1690000000000"));
    }

    // Without the library the cause is named, and the listing ends with
    // today's refusal, keeping what it had.
    void aPageSignerThatCannotRunNamesItsCause()
    {
        pagesigner::installFrom(QDir::tempPath() + u("/nowhere/libreelwick_signin.so"));
        twoPages();
        openWindow(SigningSettings::builtInText());
        listAndWait(20000);
        pagesigner::installFrom(QStringLiteral(REELWICK_TEST_SIGNIN_LIBRARY));
        const QString text = w->label_7->text();
        QVERIFY2(isRefusedText(text), qPrintable(text));
        QCOMPARE(text, Worker_dy_batach::signatureRefusedText() + u("；浏览器签名不可用：未安装内嵌浏览器组件（libreelwick_signin.so）"));
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QCOMPARE(posts.startPageRequests().size(), 0);
    }

    // A start page that does not open within the bound: "浏览器签名" names
    // the cause and the listing ends at once (not a second 20 s wait).
    void aStartPageThatDoesNotOpenNamesItsCause()
    {
        pagesigner::setLoadBoundMs(1500);
        posts.holdStartPage(true);
        twoPages();
        openWindow(SigningSettings::browserText());
        listAndWait(30000);
        posts.holdStartPage(false);
        pagesigner::setLoadBoundMs(pagesigner::kLoadBoundMs);
        QCOMPARE(w->label_7->text(), Worker_dy_batach::giveUpText() + u("（浏览器签名不可用：抖音网页 1 秒内未能打开）"));
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
        QCOMPARE(posts.pageRequests().size(), 0);
        QVERIFY(!pagesigner::pageOpen());
    }

    // --update-followed, without a display: with "浏览器签名" every request
    // carries the page's token; with "内置签名" refused the listing moves to
    // the page, completes, and a line says so.
    void updateFollowedWithoutADisplay_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("switched");
        QTest::newRow("浏览器签名") << u("browser") << false;
        QTest::newRow("内置签名 refused") << u("builtin") << true;
    }
    void updateFollowedWithoutADisplay()
    {
        QFETCH(QString, method);
        QFETCH(bool, switched);
        posts.clearPages();
        posts.setAuthorPage(kSecId, 0, FakePostList::pageJson(FakePostList::videos(2, u("cli"), 1706716800), 0, u("命令行作者")));
        TestAppDir d;
        writeUpdateFolder(d, method);
        if (QTest::currentTestFailed())
            return;
        const Run r = runUpdate(d.path());
        QVERIFY2(r.status == 0, qPrintable(r.lines.join(u("\n")) + u("\n") + r.errors.right(3000)));
        QCOMPARE(r.lines.last(), u("更新完成：作者 1，新作品 2，成功 2，失败 0"));
        QCOMPARE(r.lines.contains(address() + u("：") + Worker_dy_batach::switchedToPageText()), switched);
        const QList<RecordedRequest> pages = posts.pageRequests();
        QVERIFY(!pages.isEmpty());
        QVERIFY(posts.hasPageToken(pages.last().target));
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(posts.hasPageToken(pages.at(i).target), !(switched && i == 0));
        QCOMPARE(pages.size(), switched ? 2 : 1);
        QVERIFY(!r.errors.contains(kSession));
        // The program's page wrote nothing of its cookies under the folder.
        for (const QString &file : filesUnder(d.path()))
            QVERIFY2(!QFileInfo(file).fileName().contains(u("Cookies")), qPrintable(file));
    }

    // The page's process cannot start (as where the system's sandbox refuses
    // Chromium): the cause is named on its own line and the entry fails with
    // today's refusal, nothing downloaded.
    void aPageWhoseProcessCannotRunNamesItsCause()
    {
        posts.clearPages();
        posts.setAuthorPage(kSecId, 0, FakePostList::pageJson(FakePostList::videos(2, u("cli"), 1706716800), 0, u("命令行作者")));
        TestAppDir d;
        writeUpdateFolder(d, u("builtin"));
        if (QTest::currentTestFailed())
            return;
        const Run r = runUpdate(d.path(), u("--renderer-cmd-prefix=/bin/false"));
        QVERIFY2(r.status == 1, qPrintable(r.lines.join(u("\n")) + u("\n") + r.errors.right(3000)));
        const QString prefix = address() + u("：");
        const QStringList said = r.lines.filter(prefix + u("浏览器签名不可用：网页进程无法运行"));
        QCOMPARE(said.size(), 1);
        // The entry ends with today's refusal, the cause after it.
        QVERIFY2(r.lines.contains(prefix + Worker_dy_batach::signatureRefusedText() + u("；") + said.first().mid(prefix.size())),
                 qPrintable(r.lines.join(u("\n"))));
        QCOMPARE(r.lines.last(), u("更新完成：作者 1，新作品 0，成功 0，失败 1"));
        QCOMPARE(posts.pageRequests().size(), 1);
    }

    // The page's profile lives in memory only: neither the account's cookie
    // nor the one the page set itself reaches a file under this process's
    // home folder or the program's folder, and Chromium kept no cookie file.
    void noCookieIsWrittenToDiskByThePage()
    {
        posts.setPageTokens(FakePostList::PageTokens::Accepted);
        twoPages();
        openWindow(SigningSettings::browserText());
        listAndWait();
        QCOMPARE(w->label_7->text(), u("全部获取完成"));
        QVERIFY(!posts.startPageRequests().isEmpty());
        QVERIFY(pagesigner::pageOpen());
        const QByteArray pageCookie = posts.pageCookie();
        QStringList files = filesUnder(g_home) + filesUnder(dir->path());
        files.removeAll(dir->path() + u("/config_setting/profile.ini"));   // the account's own file
        for (const QString &file : files) {
            QVERIFY2(!QFileInfo(file).fileName().contains(u("Cookies")), qPrintable(file));
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            QVERIFY2(!data.contains(pageCookie) && !data.contains(kSession.toUtf8()), qPrintable(file));
        }
        pagesigner::closePage();
        QVERIFY(!pagesigner::pageOpen());
    }
};

// A home folder of its own, so that anything Chromium would keep on disk
// lands where the test looks; the sandbox off for root, before the browser
// starts.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    g_home = home.path();
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QString::fromLatin1(name)));
    StartupEnvironment environment;
    QApplication app(argc, argv);
    pagesigner::installFrom(QStringLiteral(REELWICK_TEST_SIGNIN_LIBRARY));
    PageSignerTest test;
    const int status = QTest::qExec(&test, argc, argv);
    pagesigner::closePage();
    return status;
}
#include "test_page_signer.moc"
