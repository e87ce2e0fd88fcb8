// The account: the login rule on the platform's answers, the state line of
// "检查登录" (and once the window is up), a failed single parse that is no
// download, the cookie written into the profile file and in force at once
// whichever way it came, "退出登录", and the profile file's unknown keys.
#include "account/LoginCheck.h"
#include "app/account/AccountSettings.h"
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/Profile.h"
#include "base/ProfileFile.h"
#include "base/diag.h"
#include "fakes/FakePlatform.h"
#include "fakes/FakePostList.h"
#include "fakes/FakeSigner.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/Worker_dy_batach.h"
#include "parsing/Worker_dy_single.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"
#include "ui/AccountGroup.h"

#include <QCheckBox>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

const QString kKey = u("account-key-0016");
const qint64 kClaimKey = 417;
const QString kUser = u("acct");
const QString kWebid = u("7300000000000000101");
const QString kExpired = u("登录状态：登录已失效，请重新登录");
const QString kListingExpired = u("登录已失效，请在「软件设置」中重新登录");

QList<Cookie> cookieList(const QString &header)
{
    QList<Cookie> list = cookies::fromHeader(header);
    for (Cookie &c : list)
        c.domain = u(".douyin.com");
    return list;
}
} // namespace

class AccountTest : public QObject {
    Q_OBJECT
    FakePlatform fake;
    FakeSigner signer{kKey, kClaimKey, kUser};
    FakePostList posts;
    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<Reelwick> w;

    QMap<QString, QString> profileValues(const QString &cookie) const
    {
        return {{"platform/web_host", fake.webHost()},
                {"platform/short_host", fake.shortHost()},
                {"platform/detail_webid", kWebid},
                {"platform/ms_token", u("oldToken")},
                {"platform/cookie_detail", cookie},
                {"platform/cookie_author", cookie},
                {"maker/server_host", signer.host()},
                {"maker/signing_key", kKey},
                {"maker/claim_key", QString::number(kClaimKey)},
                {"maker/claim_username", kUser},
                {"network/connect_timeout_ms", u("2000")},
                {"network/stall_timeout_ms", u("6000")},
                {"network/page_tries", u("2")},
                {"network/page_pause_ms", u("10")}};
    }

    void openWindow(const QMap<QString, QString> &values)
    {
        w.reset();
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile(values);
        openWindowOnDir();
    }

    void openWindowOnDir()
    {
        w.reset();
        w = std::make_unique<Reelwick>(dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(!w->m_versionCheck, 10000);
        fake.server().clearRequests();
        signer.server().clearRequests();
    }

    QString stateLine() const { return w->account_group->state_label->text(); }

    // Parses a share link on the single page and waits for the worker to end.
    void parse(const QString &awemeId)
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->parse->text() == u("解析"), 15000);
        w->lineEdit->setText(fake.shareAddress(awemeId));
        w->parse->click();
        const QPointer<Worker_dy_single> worker = w->Workerdy;
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 15000);
        gui::flush();
        QTRY_VERIFY_WITH_TIMEOUT(w->parse->text() == u("解析"), 5000);
    }

    void waitForCheck()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w->account->check, 15000);
        gui::flush();
    }

private slots:
    void initTestCase()
    {
        signer.start();
        posts.start();
        posts.setSignatureCheck([](const QString &address) { return FakeSigner::signatureFor(address); });
    }

    void cleanup()
    {
        w.reset();
        signer.setMode(FakeSigner::Mode::Sign);
    }

    // The login rule on a detail, post-list or collection answer.
    void loginRuleOnAnswers_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause");
        using outcome::Kind;
        const QString expired = u("登录已失效");
        QTest::newRow("2483") << u(R"({"status_code":2483,"status_msg":""})") << int(Kind::LoginExpired) << expired;
        QTest::newRow("8 用户未登录") << u(R"({"status_code":8,"status_msg":"用户未登录"})") << int(Kind::LoginExpired)
                                  << expired;
        QTest::newRow("请先登录 with code 0") << u(R"({"status_code":0,"status_msg":"请先登录后再操作"})")
                                           << int(Kind::LoginExpired) << expired;
        // The platform's own words, made inert, with the code.
        QTest::newRow("another code") << u("{\"status_code\":5,\"status_msg\":\"参数\\u001b[2J错误\\n\"}")
                                      << int(Kind::PlatformStatus) << u("参数\\x1b[2J错误，status_code 5");
        QTest::newRow("a code without words") << u(R"({"status_code":"7"})") << int(Kind::PlatformStatus)
                                              << u("平台返回 status_code 7");
        QTest::newRow("a good answer") << u(R"({"status_code":0,"aweme_list":[]})") << int(Kind::None) << QString();
        // Today's causes stay for these (the worker names them).
        QTest::newRow("empty") << QString() << int(Kind::None) << QString();
        QTest::newRow("not JSON") << u("<html>请先登录</html>") << int(Kind::None) << QString();
    }
    void loginRuleOnAnswers()
    {
        QFETCH(QString, body);
        QFETCH(int, kind);
        QFETCH(QString, cause);
        const outcome::Outcome o = answer::verdict(body);
        QCOMPARE(int(o.kind), kind);
        QCOMPARE(outcome::cause(o), cause);
        // The readers carry the same verdict.
        QCOMPARE(int(answer::readDetail(body).refusal.kind), kind);
        QCOMPARE(int(answer::readPage(body).refusal.kind), kind);
    }

    void stateLineOfAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("nickname") << 200 << u(R"({"status_code":0,"user":{"nickname":"小明"}})")
                                  << u("登录状态：已登录（小明）");
        QTest::newRow("no name known") << 200 << u(R"({"status_code":0,"user":{"uid":"1"}})") << u("登录状态：已登录");
        QTest::newRow("a name with control characters")
            << 200 << u("{\"user\":{\"nickname\":\"<b>x</b>\\u001b[1m\\u202e\"}}")
            << u("登录状态：已登录（<b>x</b>\\x1b[1m\\u202e）");
        QTest::newRow("2483") << 200 << u(R"({"status_code":2483})") << kExpired;
        QTest::newRow("8 用户未登录") << 200 << u(R"({"status_code":8,"status_msg":"用户未登录"})") << kExpired;
        QTest::newRow("another code") << 200 << u(R"({"status_code":10,"status_msg":"系统繁忙"})")
                                      << u("登录状态：无法检查（系统繁忙，status_code 10）");
        QTest::newRow("empty") << 200 << QString() << u("登录状态：无法检查（平台返回空内容，Cookie 可能缺失或已过期）");
        QTest::newRow("an error page") << 502 << u("<html>bad gateway</html>")
                                       << u("登录状态：无法检查（服务器返回状态码 502）");
        QTest::newRow("no user") << 200 << u(R"({"status_code":0})") << u("登录状态：无法检查（无法识别平台返回的内容）");
    }
    void stateLineOfAnAnswer()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, line);
        QCOMPARE(logincheck::stateText(logincheck::judge(status, body)), line);
    }

    // "检查登录" through the window against the fake platform and signing service.
    void checkLogin_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("signerWorks");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("signerLine");
        // The profile names a service: it is the one in use, and it is checked.
        const QString works = u("签名方式：签名服务（签名服务可用）");
        QTest::newRow("signed in") << u("good") << true << u("登录状态：已登录（") + FakePlatform::kAuthor + u("）")
                                   << works;
        QTest::newRow("8 用户未登录") << u("gone") << true << kExpired << works;
        QTest::newRow("2483") << u("2483") << true << kExpired << works;
        QTest::newRow("busy, signer down") << u("busy") << false << u("登录状态：无法检查（系统繁忙，status_code 10）")
                                           << u("签名方式：签名服务（服务器返回状态码 503）");
    }
    void checkLogin()
    {
        QFETCH(QString, session);
        QFETCH(bool, signerWorks);
        QFETCH(QString, line);
        QFETCH(QString, signerLine);
        const QString cookie = u("sessionid=") + session + u("; ttwid=1.ttwidSecretValue; msToken=oldToken");
        openWindow(profileValues(cookie));
        if (!signerWorks)
            signer.setMode(FakeSigner::Mode::AlwaysFail);
        // Not shown: nothing was checked at start.
        QCOMPARE(stateLine(), u("登录状态：检查中…"));
        diag::Capture cap;
        w->account_group->check_button->click();
        QCOMPARE(stateLine(), u("登录状态：检查中…"));
        QVERIFY(!w->account_group->check_button->isEnabled());
        waitForCheck();
        QCOMPARE(stateLine(), line);
        QCOMPARE(w->account_group->signer_label->text(), signerLine);
        QVERIFY(w->account_group->check_button->isEnabled());

        const QList<RecordedRequest> asked = fake.server().requestsTo(FakePlatform::selfPath());
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).header("Cookie"), cookie.toUtf8());
        const QStringList query = asked.at(0).query().split(QLatin1Char('&'));
        QVERIFY(query.contains(u("webid=") + kWebid));
        QVERIFY(query.contains(u("msToken=oldToken")));
        QVERIFY(query.contains(u("device_platform=webapp")));
        QCOMPARE(signer.requests().size(), 1);
        // The service signs an address that holds no cookie value and no msToken;
        // the login check itself is signed here.
        QVERIFY(!signer.requests().first().target.contains(u("msToken")));
        QVERIFY(!signer.requests().first().target.contains(u("oldToken")));
        QVERIFY(query.last().startsWith(u("a_bogus=")));
        QVERIFY(fake.signingRefusals().isEmpty());
        // The cookie never reaches standard output.
        QVERIFY(!cap.lines().join(QLatin1Char('\n')).contains(u("ttwidSecretValue")));
    }

    void checkedOnceTheWindowIsUp()
    {
        openWindow(profileValues(u("sessionid=good; ttwid=1.abcdef")));
        w->show();
        QTRY_COMPARE_WITH_TIMEOUT(stateLine(), u("登录状态：已登录（") + FakePlatform::kAuthor + u("）"), 15000);
        QCOMPARE(fake.server().requestsTo(FakePlatform::selfPath()).size(), 1);
        // At start only the login is checked, not the signing service.
        QCOMPARE(signer.requests().size(), 0);

        // Without a cookie nothing is asked.
        QMap<QString, QString> none = profileValues(QString());
        none.remove(u("platform/cookie_detail"));
        none.remove(u("platform/cookie_author"));
        openWindow(none);
        QCOMPARE(stateLine(), u("登录状态：未登录"));
        w->show();
        w->account_group->check_button->click();
        QCOMPARE(stateLine(), u("登录状态：未登录"));
        QCoreApplication::processEvents();  // whatever the click queued has run
        gui::flush();
        QVERIFY(!w->account->check);
        QCOMPARE(fake.server().requestsTo(FakePlatform::selfPath()).size(), 0);
    }

    // Detail answers under the login rule: a failed row that is no download.
    void singleParseUnderTheLoginRule_data()
    {
        QTest::addColumn<QString>("awemeId");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("expires");
        const QString expired = u("登录已失效");
        QTest::newRow("2483") << FakePlatform::kLoginExpired << expired << kListingExpired << true;
        QTest::newRow("8 用户未登录") << FakePlatform::kNotSignedIn << expired << kListingExpired << true;
        const QString refused = u("参数\\x1b[31m错误，status_code 5");
        QTest::newRow("another code") << FakePlatform::kRefused << refused << refused << false;
        const QString empty = u("平台返回空内容，Cookie 可能缺失或已过期");
        QTest::newRow("empty answer") << FakePlatform::kEmpty << empty << empty << false;
        const QString unknown = u("无法识别平台返回的内容");
        QTest::newRow("no video") << FakePlatform::kNoVideo << unknown << unknown << false;
    }
    void singleParseUnderTheLoginRule()
    {
        QFETCH(QString, awemeId);
        QFETCH(QString, cause);
        QFETCH(QString, label);
        QFETCH(bool, expires);
        openWindow(profileValues(u("sessionid=good; ttwid=1.abcdef")));
        parse(FakePlatform::kFull);
        parse(awemeId);
        QCOMPARE(w->tableWidget->rowCount(), 2);
        QCOMPARE(w->label_3->text(), label);
        QCOMPARE(stateLine(), expires ? kExpired : u("登录状态：检查中…"));

        // The failed row: no check box, "解析失败" with the cause as tooltip.
        QVERIFY(!w->tableWidget->cellWidget(1, 0));
        QCOMPARE(w->tableWidget->item(1, 4)->text(), u("解析失败"));
        QCOMPARE(w->tableWidget->item(1, 4)->toolTip(), cause);
        QCOMPARE(w->tableWidget->item(1, 2)->text(), u("获取失败"));

        // "选择状态切换" ticks the good row only, and "下载" sends only that one.
        w->selectAllRows();
        auto *box = qobject_cast<QCheckBox *>(w->tableWidget->cellWidget(0, 0));
        QVERIFY(box && box->isChecked());
        const std::optional<SelectionList> chosen = w->check_selected_checkboxes(w->tableWidget);
        QVERIFY(chosen);
        QCOMPARE(chosen->size(), 1);
        QCOMPARE(chosen->at(0).row, 0);
        w->Download_button->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->item(0, 4)->text(), u("下载完成"), 15000);
        QCOMPARE(w->tableWidget->item(1, 4)->text(), u("解析失败"));
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/play/")).size(), 1);

        // "重试失败项" passes it by as well: nothing failed, nothing is sent.
        w->retry_failed();
        QVERIFY(!box->isChecked());
        QCoreApplication::processEvents();  // whatever the click queued has run
        gui::flush();
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/play/")).size(), 1);
        QCOMPARE(w->tableWidget->item(1, 4)->text(), u("解析失败"));
    }

    // Post-list answers under the login rule.
    void listingUnderTheLoginRule_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("expires");
        QTest::newRow("8 用户未登录") << QByteArray(R"({"status_code":8,"status_msg":"用户未登录"})") << kListingExpired
                                  << 1 << true;
        QTest::newRow("2483") << QByteArray(R"({"status_code":2483})") << kListingExpired << 1 << true;
        // Another code is a failed try; the listing gives up with the platform's words.
        QTest::newRow("another code") << QByteArray(R"({"status_code":10,"status_msg":"系统繁忙"})")
                                      << Worker_dy_batach::giveUpText() + u("（系统繁忙，status_code 10）") << 2 << false;
    }
    void listingUnderTheLoginRule()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, label);
        QFETCH(int, requests);
        QFETCH(bool, expires);
        QMap<QString, QString> values = profileValues(u("sessionid=good"));
        values.insert(u("platform/web_host"), posts.host());
        values.insert(u("platform/post_webid"), u("7300000000000000102"));
        openWindow(values);
        posts.clearPages();
        posts.server().clearRequests();
        posts.setPage(0, page);
        w->lineEdit_5->setText(u("https://") + posts.host() + u("/user/MS4wLjABAAAAaccount"));
        w->dy_batch();
        QTRY_VERIFY_WITH_TIMEOUT(w->workerdy_batch && w->workerdy_batch->isFinished(), 20000);
        gui::flush();
        QCOMPARE(w->label_7->text(), label);
        QCOMPARE(posts.pageRequests().size(), requests);
        QCOMPARE(stateLine(), expires ? kExpired : u("登录状态：检查中…"));
        QCOMPARE(w->tableWidget_3->rowCount(), 0);
    }

    // Whichever way it came, the cookie goes into the profile file and the
    // next request carries it; "退出登录" removes it.
    void storedCookieIsInForceAtOnce_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("粘贴 Cookie…") << u("paste");
        QTest::newRow("从浏览器导入…") << u("browser");
        QTest::newRow("登录抖音…") << u("signin");
    }
    void storedCookieIsInForceAtOnce()
    {
        QFETCH(QString, source);
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile(profileValues(u("sessionid=old; ttwid=1.oldTtwidValue")));
        const QString path = dir->path() + u("/config_setting/profile.ini");
        // A hand-written file: a comment, a key of the user's own, another section.
        writeFile(path, u("# my profile\n[platform]\n; the old cookie\ncookie_detail = sessionid=old\n"
                          "web_host = %1\nshort_host = %2\ndetail_webid = %3\nms_token = oldToken\nmy_note = keep me\n"
                          "[network]\nextra_ca_file = %4\nrequest_interval_ms = 0\n")
                            .arg(fake.webHost(), fake.shortHost(), kWebid, FakeServer::caFile())
                            .toUtf8());
        // A request interval set on the settings page stays in force.
        dir->writeSettings("[network]\nrequest_interval_ms=7\n");
        openWindowOnDir();
        QCOMPARE(w->account_group->warning_label->text(), u("配置文件中有无法识别的项：platform/my_note"));

        const QString header = u("sessionid=good; ttwid=1.newTtwidValue; msToken=newTokenValue_-");
        const QList<Cookie> list = cookieList(header);
        int asked = 0;
        w->account->pasteSource = [&](QWidget *, const Profile &) { ++asked; return source == u("paste") ? std::optional<QList<Cookie>>(list) : std::nullopt; };
        w->account->browserSource = [&](QWidget *, const Profile &) { ++asked; return source == u("browser") ? std::optional<QList<Cookie>>(list) : std::nullopt; };
        w->account->signInSource = [&](QWidget *, const Profile &, const QString &configDir,
                                       std::function<void(const QList<Cookie> &)> done, QString *,
                                       std::function<void(const QString &)>) {
            ++asked;
            if (configDir != dir->path() + u("/config_setting"))
                return false;
            // The window reports later, from the event loop.
            QTimer::singleShot(0, w.get(), [done, list] { done(list); });
            return true;
        };
        diag::Capture cap;
        QPushButton *button = source == u("paste")     ? w->account_group->paste_button
                              : source == u("browser") ? w->account_group->browser_button
                                                       : w->account_group->signin_button;
        button->click();
        QCOMPARE(asked, 1);
        QTRY_COMPARE_WITH_TIMEOUT(stateLine(), u("登录状态：已登录（") + FakePlatform::kAuthor + u("）"), 15000);
        waitForCheck();

        const QString text = QString::fromUtf8(readAll(path));
        QCOMPARE(text, u("# my profile\n[platform]\n; the old cookie\ncookie_detail = ") + header +
                           u("\nweb_host = %1\nshort_host = %2\ndetail_webid = %3\nms_token = newTokenValue_-\n"
                             "my_note = keep me\ncookie_author = ")
                               .arg(fake.webHost(), fake.shortHost(), kWebid) +
                           header + u("\n[network]\nextra_ca_file = %1\nrequest_interval_ms = 0\n").arg(FakeServer::caFile()));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(Profile::current().requestIntervalMs, 7);

        // No restart: the next detail request carries the new cookie and token.
        parse(FakePlatform::kEcho);
        const RecordedRequest detail = fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).value(0);
        QCOMPARE(detail.header("Cookie"), header.toUtf8());
        QVERIFY(detail.query().contains(u("&msToken=newTokenValue_-&a_bogus=")));
        // Neither the values nor the header reach standard output.
        const QString all = cap.lines().join(QLatin1Char('\n'));
        QVERIFY2(!all.contains(u("newTtwidValue")) && !all.contains(u("newTokenValue")), qPrintable(all));

        // "退出登录": the cookie and token leave the file, nothing else does.
        fake.server().clearRequests();
        w->account_group->logout_button->click();
        QCOMPARE(stateLine(), u("登录状态：未登录"));
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 u("# my profile\n[platform]\n; the old cookie\nweb_host = %1\nshort_host = %2\ndetail_webid = %3\n"
                   "my_note = keep me\n[network]\nextra_ca_file = %4\nrequest_interval_ms = 0\n")
                     .arg(fake.webHost(), fake.shortHost(), kWebid, FakeServer::caFile()));
        parse(FakePlatform::kFull);
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).value(0).header("Cookie"), QByteArray());
    }

    void cancelledSourceStoresNothing()
    {
        openWindow(profileValues(u("sessionid=good")));
        const QString path = dir->path() + u("/config_setting/profile.ini");
        const QByteArray before = readAll(path);
        w->account->pasteSource = [](QWidget *, const Profile &) { return std::optional<QList<Cookie>>(); };
        w->account->signInSource = [](QWidget *, const Profile &, const QString &,
                                      std::function<void(const QList<Cookie> &)>, QString *error,
                                      std::function<void(const QString &)>) {
            *error = u("无法加载登录窗口");
            return false;
        };
        w->account_group->paste_button->click();
        w->account_group->signin_button->click();
        QCOMPARE(readAll(path), before);
        QCOMPARE(w->account_group->warning_label->text(), u("无法加载登录窗口"));
        QVERIFY(!w->account->check);
    }

    // The token of the detail request belongs to the cookie it came with: a
    // new cookie without msToken leaves no token of the previous account.
    void newCookieWithoutTokenLeavesNoOldToken()
    {
        QTemporaryDir tmp;
        const QString path = tmp.path() + u("/profile.ini");
        QVERIFY(writeFile(path, "[platform]\ncookie_detail = sessionid=old; msToken=previousAccountToken\n"
                                "ms_token = previousAccountToken\n"));
        QVERIFY(profilefile::storeCookie(path, u("sessionid=new; ttwid=1.t")));
        QVERIFY(!QString::fromUtf8(readAll(path)).contains(u("previousAccountToken")));
        QCOMPARE(Profile::load(path).msToken, QString());
        QCOMPARE(Profile::current().msToken, QString());
        QVERIFY(profilefile::storeCookie(path, u("sessionid=new; msToken=newOne")));
        QCOMPARE(Profile::current().msToken, u("newOne"));
    }

    // The sign-in window could not load the platform's page securely: the
    // account's state line says why and nothing is stored.
    void signInPageThatCannotLoadSaysWhy()
    {
        openWindow(profileValues(u("sessionid=good")));
        const QString path = dir->path() + u("/config_setting/profile.ini");
        const QByteArray before = readAll(path);
        w->account->signInSource = [](QWidget *, const Profile &, const QString &,
                                      std::function<void(const QList<Cookie> &)>, QString *,
                                      std::function<void(const QString &)> failed) {
            failed(u("安全连接失败（证书不受信任）"));
            return true;
        };
        w->account_group->signin_button->click();
        QCOMPARE(w->account_group->state_label->text(), u("安全连接失败（证书不受信任）"));
        QCOMPARE(readAll(path), before);
    }

    // A value with a line break would end its line of the profile file and
    // start a key of its own: such a cookie is refused and the file stays.
    void lineBreakNeverReachesTheFile()
    {
        QTemporaryDir tmp;
        const QString path = tmp.path() + u("/profile.ini");
        QVERIFY(writeFile(path, "[platform]\ncookie_detail = sessionid=old\n"));
        const QByteArray before = readAll(path);
        for (const QString &header : {u("sessionid=new\n[maker]\nsigning_key = mine"), u("sessionid=new\rx=1"),
                                      u("sessionid=a\tb")}) {
            QString error;
            QVERIFY(!profilefile::storeCookie(path, header, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(readAll(path), before);
        }
    }

    // The group shows whole at the window's default size, every button wide
    // enough for its whole text (that no group overlaps another is the
    // settings page's own test).
    void groupFitsTheSettingsPage()
    {
        openWindow(profileValues(u("sessionid=good")));
        w->show();
        w->stackedWidget->setCurrentIndex(0);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->size(), QSize(793, 533));
        const QRect mine(w->account_group->mapTo(w->page, QPoint(0, 0)), w->account_group->size());
        QVERIFY(w->page->rect().contains(mine));
        QVERIFY(!w->label_2->isVisible());
        for (QPushButton *b : w->account_group->findChildren<QPushButton *>()) {
            QVERIFY(b->isVisible());
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        }
    }

    void unknownKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("unknown");
        QTest::newRow("all known") << u("[platform]\nweb_host = a\nlogin_check_path = /x\n[maker]\nserver_host = b\n")
                                   << QStringList();
        QTest::newRow("a misspelt key") << u("[platform]\ncookie_detial = a=b\nweb_host = a\n")
                                        << QStringList{u("platform/cookie_detial")};
        QTest::newRow("a misspelt section, once")
            << u("[platfrom]\ncookie_detail = a\nms_token = b\n[network]\nproxy = \n")
            << QStringList{u("[platfrom]")};
        QTest::newRow("no section header") << u("# comment\ncookie_detail = a\n; x = y\n[platform]\n")
                                           << QStringList{u("cookie_detail")};
    }
    void unknownKeys()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, unknown);
        QCOMPARE(Profile::unknownKeys(text), unknown);
    }

    void unknownKeysAtStart()
    {
        dir = std::make_unique<TestAppDir>();
        dir->writeProfile({{"platform/web_host", fake.webHost()}, {"platfrom/cookie_detail", u("a=b")},
                           {"network/stall_timeout", u("5")}});
        diag::Capture cap;
        openWindowOnDir();
        QVERIFY(cap.contains(u("配置文件中有无法识别的项：network/stall_timeout")));
        QVERIFY(cap.contains(u("配置文件中有无法识别的项：[platfrom]")));
        QCOMPARE(w->account_group->warning_label->text(),
                 u("配置文件中有无法识别的项：network/stall_timeout、[platfrom]"));
    }
};

QTEST_MAIN(AccountTest)
#include "test_account.moc"
