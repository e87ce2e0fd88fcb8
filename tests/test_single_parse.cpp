// Single-link parsing through the real window against the fake platform:
// rows, placeholders, rejected input, request failures, the detail request as
// sent, ordering of results, and no secret on standard output.
#include "app/window/Reelwick.h"
#include "base/GuiCall.h"
#include "base/diag.h"
#include "fakes/FakePlatform.h"
#include "parsing/ApiRequest.h"
#include "parsing/PlatformAnswer.h"
#include "parsing/Worker_dy_single.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QtTest>
#include <memory>

namespace {

// QString::fromUtf8 reads each literal as UTF-8, so the Chinese expectations compare equal to the
// texts the window and worker produce.
QString u(const char *s) { return QString::fromUtf8(s); }
// Every parse in these tests puts kBusy on label_3 first, so each expected label history begins
// with it.
const QString kBusy = u("正在解析…");
// A parse that ends without a word: the busy text, then the label as it was.
const QStringList kQuiet{kBusy, QString()};


// kMsToken is 120 'Q' followed by a tail with '-', '_' and '='. It is both the profile's
// platform/ms_token and the first msToken in kCookieDetail, and secretsNeverReachStdout checks
// that it never appears on stdout.
const QString kMsToken = QString(120, QLatin1Char('Q')) + QStringLiteral("x_-=");
// The cookie holds two msToken entries. detailRequestAsSent expects the query's msToken to be the
// second one, and the Cookie header to be sent exactly as written here.
const QString kCookieDetail = u("ttwid=1.detailTTWIDsecret0123; msToken=") + kMsToken +
                              u("; odin_tt=odinSecretValue789; msToken=otherMsTokenSecret456");
// Only the profile's platform/cookie_author holds this cookie; secretsNeverReachStdout checks that
// its ttwid part never reaches stdout.
const QString kCookieAuthor = u("ttwid=1.authorTTWIDsecret4567; msToken=authorMsTokenSecret");
// kWebid is the profile's platform/detail_webid, and detailRequestAsSent expects it as the query's
// webid. The post webid ending in 102 must not be used there.
const QString kWebid = u("7300000000000000101");
const QByteArray kBrowserA = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/121.0.0.0 Safari/537.36";

// Header names besides the ones the client and the server add on their own.
QStringList extraHeaderNames(const RecordedRequest &r)
{
    // Names are lowercased so that "User-Agent" and "user-agent" compare equal.
    QStringList names;
    for (const auto &h : r.headers)
        names << QString::fromLatin1(h.first).toLower();
    // removeAll drops every copy of each automatic header, so a duplicated Host cannot leak into
    // the result.
    for (const char *own : {"host", "accept", "accept-encoding", "remote_addr", "remote_port", "local_addr",
                            "local_port"})
        names.removeAll(QString::fromLatin1(own));
    // Sorting removes the dependence on send order, so the result can be compared against a fixed
    // list such as {cookie, referer, user-agent}.
    names.sort();
    return names;
}

} // namespace

// Each test gets a fresh window from init, parses through the line edit and the parse button, and
// then inspects the table, the label_3 history, captured stdout and the requests the fake platform
// recorded. The fake and the profile directory live for the whole case.
class SingleParseTest : public QObject {
    Q_OBJECT
    FakePlatform fake;
    // The profile here points the window at the fake's hosts. wholeRequestLimit rewrites it for
    // one window and then writes baseProfile back.
    TestAppDir dir;
    // init recreates the window and cleanup destroys it, after fake.release().
    std::unique_ptr<Reelwick> w;
    // Records each text label_3 takes after watch(); texts() is only meaningful for the window
    // last passed to watch.
    LabelHistory labels;

    // Every address on the fake's web host is https; the host comes from the fake, not from a
    // constant.
    QString web(const QString &path) const { return u("https://") + fake.webHost() + path; }
    QString playOf(const QString &awemeId) const
    {
        // This is the play address expected in column 2. The video id comes from the fake's
        // mapping for the aweme id, and the query ends with ratio=1080p&line=0.
        return web(u("/aweme/v1/play/?video_id=") + FakePlatform::videoIdFor(awemeId) + u("&ratio=1080p&line=0"));
    }

    void parseText(const QString &text)
    {
        // The button is disabled while the page's previous parse runs.
        QTRY_VERIFY_WITH_TIMEOUT((w->parse->text() == QStringLiteral("解析")), 15000);
        // The text is set before the click because the click's slot reads the line edit.
        w->lineEdit->setText(text);
        w->parse->click();
    }

    // Waits until the last worker has ended, then applies what it handed to
    // the GUI thread (label texts, result).
    void finishWorker()
    {
        // A QPointer becomes null if the worker object is deleted, so the wait below cannot keep a
        // stale address. QVERIFY fails at once if no parse started a worker.
        const QPointer<Worker_dy_single> worker = w->Workerdy;
        QVERIFY(worker);
        // isFinished only says the thread ended; what the worker queued for the GUI thread may
        // still be pending.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 15000);
        // gui::flush delivers those queued calls, so label_3 and the table hold the worker's last
        // messages before anything is compared.
        gui::flush();
        // The parse button is back once the page has seen the worker end.
        QTRY_VERIFY_WITH_TIMEOUT((w->parse->text() == QStringLiteral("解析")), 5000);
    }

    void expectInOrder(const diag::Capture &cap, const QStringList &expected)
    {
        // Each expected line is searched from just after the previous match. For example, {a, b}
        // against the lines [b, a, b] finds a at 1 and then b at 2, so unrelated lines may come in
        // between but order is enforced.
        int from = 0;
        for (const QString &line : expected) {
            const int at = cap.indexOf(line, from);
            // On failure the message dumps every captured line to make the mismatch visible.
            QVERIFY2(at >= 0, qPrintable(u("missing or out of order: ") + line + u("\nlines:\n") + cap.lines().join('\n')));
            from = at + 1;
        }
    }

    void checkRow(int row, const QString &title, const QString &address, const QString &author)
    {
        // A successful row carries its check box as a cell widget: unchecked, without text, and
        // with no table item under it in column 0.
        auto *box = qobject_cast<QCheckBox *>(w->tableWidget->cellWidget(row, 0));
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        QVERIFY(box->text().isEmpty());
        QVERIFY(!w->tableWidget->item(row, 0));
        QCOMPARE(w->tableWidget->item(row, 1)->text(), title);
        QCOMPARE(w->tableWidget->item(row, 2)->text(), address);
        QCOMPARE(w->tableWidget->item(row, 3)->text(), author);
        // Column 4 of a fresh result always reads "未下载".
        QCOMPARE(w->tableWidget->item(row, 4)->text(), u("未下载"));
    }

    // A parse that found no post: a row without a check box, "解析失败" with the cause.
    void checkFailedRow(int row, const QString &title, const QString &author, const QString &cause)
    {
        // A failed row has no check box widget. Column 2 holds "获取失败" instead of an address, and
        // the cause is only in column 4's tooltip.
        QVERIFY(!w->tableWidget->cellWidget(row, 0));
        QCOMPARE(w->tableWidget->item(row, 1)->text(), title);
        QCOMPARE(w->tableWidget->item(row, 2)->text(), QStringLiteral("获取失败"));
        QCOMPARE(w->tableWidget->item(row, 3)->text(), author);
        QCOMPARE(w->tableWidget->item(row, 4)->text(), QStringLiteral("解析失败"));
        QCOMPARE(w->tableWidget->item(row, 4)->toolTip(), cause);
    }

private slots:
    QMap<QString, QString> baseProfile() const
    {
        // The detail and post webids differ, so a request using the wrong one shows up in
        // detailRequestAsSent.
        return {{"platform/web_host", fake.webHost()},
                          {"platform/short_host", fake.shortHost()},
                          {"platform/detail_webid", kWebid},
                          {"platform/post_webid", u("7300000000000000102")},
                          {"platform/ms_token", kMsToken},
                          {"platform/cookie_detail", kCookieDetail},
                          {"platform/cookie_author", kCookieAuthor},
                          {"network/connect_timeout_ms", u("2000")},
                          // long enough for a second parse to finish while
                          // the first one is held, also in the sanitizer builds
                          {"network/stall_timeout_ms", u("6000")}};
    }

    // The profile is written once; every window created in init reads it.
    void initTestCase() { dir.writeProfile(baseProfile()); }

    void init()
    {
        // Each test starts with the fake holding its held answers. Tests that need them let go
        // with release(), and cleanup always does.
        fake.hold();
        w = std::make_unique<Reelwick>(dir.path());
        // A new window starts with an empty table, so row indexes in the tests count from this
        // test's parses only.
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // Requests are cleared after the window is built, so the counts the tests check include
        // only what their own parses send.
        fake.server().clearRequests();
        // The history is attached to the new window, since label_3 belongs to it.
        labels.watch(w->label_3);
    }

    void cleanup()
    {
        fake.release();
        w.reset();
    }

    void shareTextWithWordsAroundGivesOneRow()
    {
        diag::Capture cap;
        const QString share = fake.shareAddress(FakePlatform::kFull);
        // The share address sits between words and a leading number, so the program has to pick
        // the link out of free text.
        const QString text = u("7.9 复制打开抖音，看看【小明同学的作品】夏日 ") + share + u(" 复制此链接，打开Dou音搜索");
        parseText(text);
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        // The expected title is the fixed title the fake's kFull post carries.
        checkRow(0, u("夏日 海边 vlog 第1集 #旅行"), playOf(FakePlatform::kFull), FakePlatform::kAuthor);

        // The final address is where the short link redirects to; it is logged between "抖音单次链接"
        // and the id line.
        const QString finalAddress = web(u("/video/") + FakePlatform::kFull + u("?previous_page=app_code_link"));
        const QString body = QString::fromUtf8(fake.detailBody(FakePlatform::kFull, {}, {}));
        // The sequence runs: input, extracted link, final address, id, raw body, video id, play
        // address, then title, author and "添加成功".
        expectInOrder(cap, {text, share, u("抖音单次链接"), finalAddress, u("抖音id获取成功:") + FakePlatform::kFull, body,
                            FakePlatform::videoIdFor(FakePlatform::kFull), playOf(FakePlatform::kFull), u("获取成功"),
                            u("夏日 海边 vlog 第1集 #旅行"), FakePlatform::kAuthor, u("添加成功")});
        // A row with a video ends the parse with its word.
        finishWorker();
        // A successful parse leaves exactly two label texts: busy, then "解析完成".
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("解析完成")}));

        // The share link went to the short-link host with the client's own headers only.
        const QList<RecordedRequest> shares = fake.server().requestsTo(u("/s/") + FakePlatform::kFull);
        // Exactly one request goes to the short-link path; the redirect is not fetched twice.
        QCOMPARE(shares.size(), 1);
        QCOMPARE(shares.at(0).header("Host"), fake.shortHost().toUtf8());
        // An empty extra-header list means the share request carries no cookie, referer or user
        // agent.
        QCOMPARE(extraHeaderNames(shares.at(0)), QStringList());
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).value(0).header("Host"),
                 fake.webHost().toUtf8());
    }

    void detailRequestAsSent_data()
    {
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("awemeId");
        QTest::newRow("plain id") << fake.shareAddress(FakePlatform::kFull) << FakePlatform::kFull;
        // An aweme id of "123/" must be percent-encoded as 123%2F in the query, while the Referer
        // and the play address keep the slash.
        QTest::newRow("trailing slash kept") << fake.slashShareAddress() << u("123/");
    }
    void detailRequestAsSent()
    {
        QFETCH(QString, share);
        QFETCH(QString, awemeId);
        parseText(share + u(" 来自抖音"));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        const QList<RecordedRequest> details = fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/"));
        QCOMPARE(details.size(), 1);
        const RecordedRequest &r = details.at(0);
        // The list holds the query parameters in send order, with values already percent-encoded;
        // for example os_name is sent as Mac%20OS.
        const QStringList expected{
            u("device_platform=webapp"), u("aid=6383"), u("channel=channel_pc_web"), u("aweme_id=") + QString(awemeId).replace(u("/"), u("%2F")),
            u("pc_client_type=1"), u("version_code=190500"), u("version_name=19.5.0"), u("cookie_enabled=true"),
            u("screen_width=1512"), u("screen_height=982"), u("browser_language=zh-CN"),
            u("browser_platform=MacIntel"), u("browser_name=Chrome"), u("browser_version=121.0.0.0"),
            u("browser_online=true"), u("engine_name=Blink"), u("engine_version=121.0.0.0"), u("os_name=Mac%20OS"),
            u("os_version=10.15.7"), u("cpu_core_num=8"), u("device_memory=8"), u("platform=PC"), u("downlink=10"),
            u("effective_type=4g"), u("round_trip_time=100"), u("webid=") + kWebid,
            // The cookie's msToken (the last of its two, as a browser keeps one), encoded.
            u("msToken=otherMsTokenSecret456")};
        // The profile's parameters in their order, then the signature over exactly them.
        const QStringList sent = r.query().split('&');
        // Comparing the prefix checks both the values and their order.
        QCOMPARE(sent.mid(0, expected.size()), expected);
        // Exactly one parameter follows the expected ones, and the next check requires it to be
        // a_bogus.
        QCOMPARE(sent.size(), expected.size() + 1);
        QVERIFY(sent.last().startsWith(u("a_bogus=")));
        // An empty refusal list means the fake accepted the signature computed over these
        // parameters.
        QVERIFY(fake.signingRefusals().isEmpty());
        // Only these three headers are added beyond the automatic ones.
        QCOMPARE(extraHeaderNames(r), (QStringList{u("cookie"), u("referer"), u("user-agent")}));
        // The Referer is the web video page of the raw id, so "123/" stays unencoded here.
        QCOMPARE(r.header("Referer"), web(u("/video/") + awemeId).toUtf8());
        QCOMPARE(r.header("User-Agent"), kBrowserA);
        // The full cookie goes out unchanged, including both msToken entries, even though only the
        // last one is copied into the query.
        QCOMPARE(r.header("Cookie"), kCookieDetail.toUtf8());
        QCOMPARE(w->tableWidget->item(0, 2)->text(), playOf(awemeId));
    }

    void missingValuesBecomePlaceholders_data()
    {
        QTest::addColumn<QString>("awemeId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasAddress");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("label");
        const QString title = u("夏日 海边 vlog 第1集 #旅行");
        const QString done = u("解析完成");
        // An empty body yields both placeholders and no address, and the cause text becomes the
        // final label.
        QTest::newRow("empty body") << FakePlatform::kEmpty << u("标题获取失败") << false << u("作者名称获取失败")
                                    << u("平台返回空内容，Cookie 可能缺失或已过期");
        // Without a preview title the video's description is its title.
        QTest::newRow("no preview title") << FakePlatform::kNoTitle << u("海边 #旅行") << true << FakePlatform::kAuthor
                                          << done;
        QTest::newRow("no author") << FakePlatform::kNoAuthor << title << true << u("作者名称获取失败") << done;
        // Without a video id there is no play address, so the row is a failed one even though the
        // title and author were read.
        QTest::newRow("no video id") << FakePlatform::kNoVideo << title << false << FakePlatform::kAuthor
                                     << u("无法识别平台返回的内容");
        // Escapes decoded (quotes, line break, \u), then the nine characters removed.
        QTest::newRow("escaped title") << FakePlatform::kEscaped << u("Sunset over the bay yes\nété & end") << true
                                       << FakePlatform::kAuthor << done;
    }
    // When hasAddress is false the row is checked as failed, with the label text as its tooltip.
    void missingValuesBecomePlaceholders()
    {
        QFETCH(QString, awemeId);
        QFETCH(QString, title);
        QFETCH(bool, hasAddress);
        QFETCH(QString, author);
        QFETCH(QString, label);
        diag::Capture cap;
        parseText(fake.shareAddress(awemeId));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        if (hasAddress)
            checkRow(0, title, playOf(awemeId), author);
        else
            checkFailedRow(0, title, author, label);
        finishWorker();
        // For successful rows the final label is "解析完成"; for failed ones it is the cause.
        QCOMPARE(labels.texts(), (QStringList{kBusy, label}));
        if (!hasAddress) {  // the cause is on stdout too, with its detail
            // filter matches substrings, so this finds the one stdout line where the cause is
            // followed by " HTTP status 200".
            const QStringList lines = cap.lines().filter(label + u(" HTTP status 200"));
            QCOMPARE(lines.size(), 1);
            // The cause has to open that line, not merely appear somewhere in it.
            QVERIFY2(lines.first().startsWith(label), qPrintable(lines.first()));
        }
    }

    // What the platform says instead of a post is named: the row's tooltip
    // and the status line hold the words.
    void namedAnswers_data()
    {
        QTest::addColumn<QString>("awemeId");
        QTest::addColumn<QString>("cause");
        QTest::newRow("deleted") << FakePlatform::kDeleted << u("作品不存在或已删除");
        QTest::newRow("author only") << FakePlatform::kSelfSee << u("作品仅作者自己可见");
        QTest::newRow("another reason") << FakePlatform::kFiltered << u("平台未返回作品：region_block");
        QTest::newRow("withheld") << FakePlatform::kWithheld << u("平台暂未返回作品内容，请稍后再试");
        QTest::newRow("verification")
            << FakePlatform::kCaptcha << u("平台要求安全验证，请在浏览器中打开抖音完成验证后重试");
        QTest::newRow("no browser identity")
            << FakePlatform::kNoUifid << u("缺少浏览器标识，请在「软件设置」中重新登录或从浏览器导入 Cookie");
        QTest::newRow("signature refused") << FakePlatform::kSignRefused << u("平台拒绝了请求签名");
    }
    void namedAnswers()
    {
        QFETCH(QString, awemeId);
        QFETCH(QString, cause);
        parseText(fake.shareAddress(awemeId));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        // A named answer never yields a title or an author, only the placeholders.
        checkFailedRow(0, u("标题获取失败"), u("作者名称获取失败"), cause);
        finishWorker();
        // The cause appears both as the row's tooltip and as the last label text.
        QCOMPARE(labels.texts(), (QStringList{kBusy, cause}));
        // A named answer is not asked again, unlike the empty answer in
        // emptyAnswerIsAskedOnceMore.
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 1);
    }

    // An empty answer to a signed request is asked once more, with a fresh
    // signature, before it counts.
    void emptyAnswerIsAskedOnceMore()
    {
        parseText(fake.shareAddress(FakePlatform::kEmptyOnce));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        checkRow(0, u("夏日 海边 vlog 第1集 #旅行"), playOf(FakePlatform::kEmptyOnce), FakePlatform::kAuthor);
        finishWorker();
        const QList<RecordedRequest> details = fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/"));
        // Two detail requests reach the fake: the empty answer and the retry that gets the post.
        QCOMPARE(details.size(), 2);
        // The signature is everything after "&a_bogus=", since the signature is the last
        // parameter.
        const auto signatureOf = [](const RecordedRequest &r) { return r.query().section(u("&a_bogus="), 1); };
        QVERIFY(!signatureOf(details.at(0)).isEmpty());
        // Different signatures show that the retry was signed again rather than resent as is.
        QVERIFY(signatureOf(details.at(0)) != signatureOf(details.at(1)));
    }

    // A signature that does not read back is the program's own fault: the
    // request is not sent, and the failure says so.
    void signatureFailingItsSelfCheckIsNotSent()
    {
        // The hook swaps the first byte between 'A' and 'B', so the signature can never match what
        // the self check reads back.
        platform::setSignatureHookForTests([](QByteArray &aBogus) { aBogus[0] = aBogus[0] == 'A' ? 'B' : 'A'; });
        // The hook is process-wide; the scope guard clears it even when a QVERIFY returns early.
        const auto restore = qScopeGuard([] { platform::setSignatureHookForTests(nullptr); });
        parseText(fake.shareAddress(FakePlatform::kFull));
        finishWorker();
        // contains is used rather than a full history, so only the presence of this failure text
        // is required.
        QVERIFY2(labels.texts().contains(u("数据获取错误,请重新尝试（请求签名自检失败）")),
                 qPrintable(labels.texts().join(u(" | "))));
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // No detail request reached the fake, so the check runs before sending.
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 0);
    }

    void answersThatAreNotJson_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("author");
        // The patterns on the whole text, as the platform's older answers were read.
        QTest::newRow("JSON with a tail") << u(R"({"aweme_detail":{"preview_title":"T1","author":{"max_follower_count":1,)"
                                              R"("nickname":"A1"},"url":"x?video_id=vid1\u0026line=0"}} <!-- cached -->)")
                                          << u("T1") << u("A1");
    }
    void answersThatAreNotJson()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, author);
        const answer::Detail d = answer::readDetail(body);
        // A false json flag shows the fallback reading was used.
        QVERIFY(!d.json);
        QCOMPARE(d.title, std::optional<QString>(title));
        QCOMPARE(d.author, std::optional<QString>(author));
        QCOMPARE(d.videoId, std::optional<QString>(u("vid1")));
    }

    void webVideoAddressNeedsNoShareLink_data()
    {
        QTest::addColumn<QString>("path");
        // Web addresses carry the id either in the /video/ path or in a modal_id parameter, with
        // or without other query items.
        QTest::newRow("video page") << u("/video/") + FakePlatform::kFull;
        QTest::newRow("video page with a query") << u("/video/") + FakePlatform::kFull + u("?modeFrom=user");
        QTest::newRow("modal_id on discover") << u("/discover?modal_id=") + FakePlatform::kFull;
        QTest::newRow("modal_id on a user page") << u("/user/MS4wLjABAAAAx?from=tab&modal_id=") + FakePlatform::kFull;
    }
    void webVideoAddressNeedsNoShareLink()
    {
        QFETCH(QString, path);
        parseText(u("看看 ") + web(path) + u(" 好看"));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        checkRow(0, u("夏日 海边 vlog 第1集 #旅行"), playOf(FakePlatform::kFull), FakePlatform::kAuthor);
        finishWorker();
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("解析完成")}));
        // One request: the detail, for the id of the address.
        const QList<RecordedRequest> all = fake.server().requests();
        // A single recorded request shows that no short-link or page fetch happens for web
        // addresses.
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).path, u("/aweme/v1/web/aweme/detail/"));
        // The aweme_id is matched with '&' on both sides, so it is a whole parameter in the middle
        // of the query, not a prefix of a longer id.
        QVERIFY(all.at(0).query().contains(u("&aweme_id=") + FakePlatform::kFull + u("&")));
    }

    void wholeRequestLimit()
    {
        // A detail answer that keeps coming, fast enough never to stall.
        QMap<QString, QString> profile = baseProfile();
        // With a request limit of 1500 ms, well under the 6000 ms stall limit, only the
        // whole-request limit can end an answer that keeps trickling.
        profile.insert(u("network/request_timeout_ms"), u("1500"));
        // The window built next reads this profile.
        dir.writeProfile(profile);
        // Replacing w destroys the window from init, so the history must be attached to the new
        // one.
        w = std::make_unique<Reelwick>(dir.path());
        labels.watch(w->label_3);
        // baseProfile is restored at once, so later tests' windows do not inherit the short limit.
        dir.writeProfile(baseProfile());
        diag::Capture cap;
        QElapsedTimer clock;
        clock.start();
        parseText(fake.shareAddress(FakePlatform::kTrickle));
        finishWorker();
        // 8000 ms leaves a margin over the 1500 ms limit while staying well short of what an
        // unbounded trickle would take.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        // A timeout yields two labels in order: the request error, then the data error, each
        // ending in "（连接超时）".
        QCOMPARE(labels.texts(),
                 (QStringList{kBusy, u("请求错误错误,请重新尝试（连接超时）"), u("数据获取错误,请重新尝试（连接超时）")}));
        QCOMPARE(w->tableWidget->rowCount(), 0);
    }

    void rejectedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // This address is on the web host but its modal_id is "abc".
        QTest::newRow("web-host address without a video") << web(u("/user/MS4wLjABAAAAx?modal_id=abc"));
        QTest::newRow("video address on another host") << u("https://example.invalid/video/7300000000000000001");
        QTest::newRow("short host without an address") << u("打开 ") + fake.shortHost() + u("/s/abc 看看");
    }
    void rejectedText()
    {
        QFETCH(QString, text);
        diag::Capture cap;
        parseText(text);
        finishWorker();
        // A rejected text ends with "链接不合法" and nothing else after the busy text.
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("链接不合法")}));
        QCOMPARE(w->label_3->text(), u("链接不合法"));
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // The input is still echoed to stdout, including the empty text.
        QVERIFY(cap.contains(text));
        // Without "抖音单次链接" the rejection is shown to happen before the single-link path starts.
        QVERIFY(!cap.contains(u("抖音单次链接")));
        QVERIFY(!cap.contains(u("请求错误")));
        // A rejected text sends no request at all.
        QCOMPARE(fake.server().requests().size(), 0);
    }

    void failedRequestEndsThroughFailurePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cause");
        // The host test and the address are independent: the short host is
        // named after an address nobody answers on.
        QTest::newRow("refused") << u("https://127.0.0.1:1/s/abc 来自 ") + fake.shortHost() << u("（服务器拒绝连接）");
        // This share address never answers, so the 6000 ms stall limit ends the request.
        QTest::newRow("stalled") << fake.stallingShareAddress() << u("（连接超时）");
    }
    void failedRequestEndsThroughFailurePath()
    {
        QFETCH(QString, text);
        QFETCH(QString, cause);
        diag::Capture cap;
        parseText(text);
        finishWorker();
        // Both labels carry the same cause suffix, request error first.
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("请求错误错误,请重新尝试") + cause, u("数据获取错误,请重新尝试") + cause}));
        QCOMPARE(w->label_3->text(), u("数据获取错误,请重新尝试") + cause);
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // stdout: the cause, then libcurl's own words.
        int failed = -1;
        // The trailing space requires libcurl's own text to follow the cause on the same line.
        for (int i = 0; i < cap.lines().size() && failed < 0; ++i)
            if (cap.lines().at(i).startsWith(u("请求错误") + cause + u(" ")))
                failed = i;
        // The failure line must come after "抖音单次链接". If it is missing, failed stays -1 and this
        // check fails.
        QVERIFY2(failed > cap.indexOf(u("抖音单次链接")), qPrintable(cap.lines().join('\n')));
        // The data-error line comes immediately after the request-error line.
        QCOMPARE(cap.indexOf(u("数据获取错误") + cause), failed + 1);
        // A failed share request never leads to a detail request.
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 0);
    }

    void finalAddressWithoutVideoIdEndsSilently()
    {
        diag::Capture cap;
        // A known text on label_3 makes it visible that the parse restores the label and sets no
        // message of its own.
        w->label_3->setText(u("单次解析"));
        // Watching again after setText makes the history start with the parse's own texts.
        labels.watch(w->label_3);
        parseText(fake.noVideoShareAddress());
        finishWorker();
        QCOMPARE(w->tableWidget->rowCount(), 0);
        QCOMPARE(labels.texts(), (QStringList{kBusy, u("单次解析")}));
        QCOMPARE(w->label_3->text(), u("单次解析"));
        // The final address, /discover with no id, is still logged.
        QVERIFY(cap.contains(web(u("/discover?previous_page=app_code_link"))));
        QVERIFY(!cap.contains(u("请求错误")));
        QVERIFY(!cap.contains(u("数据获取错误")));
        // Searching the joined text checks that no line contains "抖音id获取成功", even as part of a
        // longer line.
        QVERIFY(!cap.lines().join('\n').contains(u("抖音id获取成功")));
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 0);
    }

    // While a parse runs its button reads "取消": a press ends it at once,
    // says "已取消", and nothing the worker had left to say arrives.
    void cancelEndsTheParseAtOnce()
    {
        parseText(fake.shareAddress(FakePlatform::kHeld));
        // The pointer is taken while the worker is still running, so the later checks refer to
        // this worker and not a new one.
        const QPointer<Worker_dy_single> worker = w->Workerdy;
        // Waiting for the detail request makes the cancel land while the held request is in
        // flight.
        QTRY_COMPARE_WITH_TIMEOUT(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 1, 15000);
        QCOMPARE(w->parse->text(), u("取消"));
        diag::Capture cap;
        w->parse->click();
        // Both texts change during click() itself, before any event processing.
        QCOMPARE(w->label_3->text(), u("已取消"));
        QCOMPARE(w->parse->text(), u("解析"));
        QVERIFY(cap.contains(u("已取消")));
        // Well before the held answer's own 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!worker || worker->isFinished(), 5000);
        // Anything the worker queued before ending is delivered here, and the unchanged label
        // below shows it was dropped.
        gui::flush();
        QCOMPARE(w->label_3->text(), u("已取消"));
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // The button starts a parse again.
        fake.release();
        parseText(fake.shareAddress(FakePlatform::kFull));
        // A new parse always creates a new worker object.
        QVERIFY(w->Workerdy != worker);
        finishWorker();
        QCOMPARE(w->tableWidget->rowCount(), 1);
    }

    void backToBackParsesAddRowsInFinishOrder()
    {
        // The first parse is held by the platform; the second finishes first.
        parseText(fake.shareAddress(FakePlatform::kHeld));
        const QPointer<Worker_dy_single> first = w->Workerdy;
        QTRY_COMPARE_WITH_TIMEOUT(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 1, 15000);
        // The button is disabled while the first runs; the slot itself still
        // starts a second worker beside it.
        QVERIFY(!(w->parse->text() == QStringLiteral("解析")));
        // dy_single is called directly because the disabled button would ignore a click.
        w->lineEdit->setText(fake.shareAddress(FakePlatform::kFull));
        w->dy_single();
        // Workerdy now points at the second worker; the first is still tracked through its
        // QPointer.
        QVERIFY(w->Workerdy != first);
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        // The second parse's row is row 0 while the first one is still held.
        QCOMPARE(w->tableWidget->item(0, 2)->text(), playOf(FakePlatform::kFull));
        // The first worker is still running at this point.
        QVERIFY(first && first->isRunning());

        fake.release();
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 2, 15000);
        // Rows are appended in the order parses finish, so the held post lands in row 1.
        QCOMPARE(w->tableWidget->item(1, 2)->text(), playOf(FakePlatform::kHeld));
        // The replaced worker is freed once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 15000);
    }

    void resultAfterClearBecomesRowZero()
    {
        parseText(fake.shareAddress(FakePlatform::kFull));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        parseText(fake.shareAddress(FakePlatform::kNoTitle));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 2, 15000);
        // Clear empties the table synchronously.
        w->Clear->click();
        QCOMPARE(w->tableWidget->rowCount(), 0);
        // kEmpty gives a failed row.
        parseText(fake.shareAddress(FakePlatform::kEmpty));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        // The result after the clear lands in row 0, not row 2, so the insert index follows the
        // table's current size.
        checkFailedRow(0, u("标题获取失败"), u("作者名称获取失败"), u("平台返回空内容，Cookie 可能缺失或已过期"));
    }

    void secretsNeverReachStdout()
    {
        diag::Capture cap;
        // This detail answer repeats the request's cookie and query.
        parseText(fake.shareAddress(FakePlatform::kEcho));
        QTRY_COMPARE_WITH_TIMEOUT(w->tableWidget->rowCount(), 1, 15000);
        finishWorker();
        // The cookie was really sent, so the fake's echo contains it.
        QCOMPARE(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).value(0).header("Cookie"),
                 kCookieDetail.toUtf8());
        const QString all = cap.lines().join('\n');
        // The response text reached stdout, so the secrets below would be there if they were not
        // removed from the logged copy.
        QVERIFY(all.contains(u("\"request\":{\"cookie\":\"")));  // the response text was written
        // The checks cover the whole cookie, the profile msToken and each separate value,
        // including the author cookie's ttwid.
        for (const QString &secret : {kCookieDetail, kMsToken, u("detailTTWIDsecret0123"), u("odinSecretValue789"),
                                      u("otherMsTokenSecret456"), u("authorTTWIDsecret4567")})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
        // The echo answer still parses into a normal row.
        checkRow(0, u("夏日 海边 vlog 第1集 #旅行"), playOf(FakePlatform::kEcho), FakePlatform::kAuthor);
    }

    void closingTheWindowEndsAHeldParse()
    {
        parseText(fake.shareAddress(FakePlatform::kHeld));
        QTRY_COMPARE_WITH_TIMEOUT(fake.server().requestsTo(u("/aweme/v1/web/aweme/detail/")).size(), 1, 15000);
        QElapsedTimer clock;
        clock.start();
        // Destroying the window while its worker waits on the held answer must not block on that
        // answer.
        w.reset();
        // The platform holds its answer for 10 s; closing does not wait for it.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

// QTEST_MAIN provides the QApplication the window needs.
QTEST_MAIN(SingleParseTest)
#include "test_single_parse.moc"
