// Version check, icon badge, upgrade launcher and disclaimer against a local
// update server: the answer lines and notices in their order, the icons, the
// time limit, a window that keeps working while the check and the upgrade
// program run, and the message boxes (through the notice seam).
#include "app/window/Reelwick.h"
#include "base/diag.h"
#include "fakes/FakeServer.h"
#include "support/TestEnv.h"
#include "update/ByteRepr.h"
#include "update/Notice.h"
#include "update/VersionCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMessageBox>
#include <mutex>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
// Box records one notice passed to the shower, together with the window's label and the captured
// lines at that moment, so tests can check what came before it.
struct Box {
    QString title;
    QString text;
    QString label3;        // label_3 at the moment the box was shown
    // These are the captured lines when the box was shown; the list is empty whenever capture is
    // null.
    QStringList linesSoFar;
};

// None also covers a missing icon or a protocol button without the blue sheet.
enum class Icon { None, Badge, Plain };

QRgb pixelOf(const QIcon &icon, const QSize &size, QPoint at, QIcon::State state = QIcon::On)
{
    // The icon is rendered at the given size and one pixel is sampled. The default On state gives
    // the built-in picture; Off is used to read a picture supplied from a file.
    return icon.pixmap(size, QIcon::Normal, state).toImage().pixel(at);
}

// Which picture the version button shows (the badge's red dot or the plain
// icon's bar), and that the protocol button shows the blue sheet.
Icon iconsOf(Reelwick &w)
{
    const QIcon v = w.version_button->icon();
    const QIcon p = w.protocol_button->icon();
    // A null icon on either button yields None.
    if (v.isNull() && p.isNull())
        return Icon::None;
    if (v.isNull() || p.isNull())
        return Icon::None;
    // The protocol button has to show blue at (180, 100) at 200×200, otherwise the result is None
    // whatever the version button shows.
    if (QColor(pixelOf(p, QSize(200, 200), QPoint(180, 100))) != QColor("#008df0"))
        return Icon::None;
    // The badge is tested first, at 300×300; the plain bar is only checked when the red pixel is
    // absent.
    if (QColor(pixelOf(v, QSize(300, 300), QPoint(226, 80))) == QColor("#E50000"))
        return Icon::Badge;
    if (QColor(pixelOf(v, QSize(200, 200), QPoint(58, 38))) == QColor("#1E88E5"))
        return Icon::Plain;
    return Icon::None;
}

void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The shebang makes /bin/sh run the body.
    f.write("#!/bin/sh\n" + body);
    f.close();
    // The owner's execute bits are added so the file can be started as a program.
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

// The window looks for its upgrade program at upgradeconfig/Upgrade.exe in the app directory; the
// tests put shell scripts there under that name.
QString upgradePath(const TestAppDir &dir) { return dir.path() + QStringLiteral("/upgradeconfig/Upgrade.exe"); }
} // namespace

// Icon has to be a registered metatype to be used as a QTest data column.
Q_DECLARE_METATYPE(Icon)

class UpdateTest : public QObject {
    Q_OBJECT
    FakeServer server{FakeServer::Scheme::Http};
    FakeServer silent{FakeServer::Scheme::Http};  // accepts and never answers
    FakeServer heldUpdate{FakeServer::Scheme::Http};  // announces an update once let go
    // The silent server's handler waits on this gate for up to 10 s.
    ReleaseGate release;
    // The heldUpdate handler waits on this gate before announcing version 1.0.2.
    ReleaseGate releaseUpdate;
    // The lock guards replyStatus and replyBody, which reply() writes on the test thread and the
    // handler reads on the server's thread.
    std::mutex lock;
    int replyStatus = 200;
    QByteArray replyBody;
    // The shower appends here instead of showing real message boxes.
    QList<Box> boxes;
    // capture is set only while a test wants line snapshots in Box, and has to be reset before the
    // Capture it points at goes out of scope.
    diag::Capture *capture = nullptr;
    // current is the window whose label_3 is snapshot into each Box; init clears it.
    Reelwick *current = nullptr;

    void reply(int status, const QByteArray &body)
    {
        std::lock_guard<std::mutex> l(lock);
        replyStatus = status;
        replyBody = body;
    }

    // A window whose profile points at makerHost (none when empty).
    std::unique_ptr<Reelwick> openWindow(TestAppDir &dir, const QString &makerHost, int updateTimeoutMs = 4000)
    {
        // The profile always sets the update and connect limits; the update host is added only
        // when given.
        QMap<QString, QString> profile{{"network/update_timeout_ms", QString::number(updateTimeoutMs)},
                                       {"network/connect_timeout_ms", "2000"}};
        if (!makerHost.isEmpty())
            profile.insert("maker/server_host", makerHost);
        dir.writeProfile(profile);
        auto w = std::make_unique<Reelwick>(dir.path());
        // From here on, a notice records this window's label.
        current = w.get();
        return w;
    }

    // m_versionCheck is null whenever no check is running; noMakerHost shows it is null right
    // after construction without a host.
    static bool checkDone(Reelwick &w) { return !w.m_versionCheck; }

private slots:
    void initTestCase()
    {
        // The handler answers with whatever reply() stored last, under the lock.
        server.server().Get("/version-check", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard<std::mutex> l(lock);
            res.status = replyStatus;
            res.set_content(replyBody.toStdString(), "application/json");
        });
        server.start();
        silent.server().Get("/version-check", [this](const httplib::Request &, httplib::Response &res) {
            // This server answers only after up to 10 s, longer than any update limit the tests
            // set, so within a test it stays silent.
            release.waitFor(std::chrono::seconds(10));
            res.set_content("{\"update_available\": false}", "application/json");
        });
        silent.start();
        heldUpdate.server().Get("/version-check", [this](const httplib::Request &, httplib::Response &res) {
            // Once its gate opens, this server reports an update to 1.0.2 with update_url "u".
            releaseUpdate.waitFor(std::chrono::seconds(10));
            res.set_content("{\"update_available\": true, \"latest_version\": \"1.0.2\", \"update_url\": \"u\"}",
                            "application/json");
        });
        heldUpdate.start();
        // Notices go into boxes instead of modal dialogs, so the tests never block on a dialog.
        notice::setShower([this](const QString &title, const QString &text) {
            boxes.append({title, text, current ? current->label_3->text() : QString(),
                          capture ? capture->lines() : QStringList()});
        });
    }
    void cleanupTestCase()
    {
        // The gates are opened before the servers stop, so handlers blocked on them can return.
        release.open();
        releaseUpdate.open();
        heldUpdate.stop();
        silent.stop();
        server.stop();
        // The default shower is restored.
        notice::setShower({});
    }
    void init()
    {
        boxes.clear();
        server.clearRequests();
        silent.clearRequests();
        // current is cleared so that a box shown before the next openWindow records no label.
        current = nullptr;
    }

    void truthiness_data()
    {
        // The truthiness rule: false, null, 0, 0.0, "", [] and {} count as no update; every other
        // value, including "0", "false" and [0], counts as an update.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("available");
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        QTest::newRow("zero point zero") << QByteArray("0.0") << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << false;
        QTest::newRow("empty array") << QByteArray("[]") << false;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("one") << QByteArray("1") << true;
        QTest::newRow("negative") << QByteArray("-0.5") << true;
        QTest::newRow("text 0") << QByteArray("\"0\"") << true;
        QTest::newRow("text false") << QByteArray("\"false\"") << true;
        QTest::newRow("array of zero") << QByteArray("[0]") << true;
        QTest::newRow("object of null") << QByteArray("{\"a\":null}") << true;
    }
    void truthiness()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, available);
        // The value is wrapped in an object because QJsonDocument only parses an object or an
        // array at the top level.
        const QJsonDocument doc = QJsonDocument::fromJson("{\"v\":" + json + "}");
        QVERIFY(doc.isObject());
        QCOMPARE(versioncheck::truthy(doc.object().value("v")), available);
    }

    void byteForm_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        // The form is b'...'. \t, \r and \n are escaped, other control bytes, 0x7f and bytes above
        // it become \xNN, and a backslash is doubled.
        QTest::newRow("empty") << QByteArray() << "b''";
        QTest::newRow("line") << QByteArray("hello world\n") << "b'hello world\\n'";
        // The explicit length 7 keeps every byte of the literal.
        QTest::newRow("controls") << QByteArray("a\tb\r\n\x01\x7f", 7) << "b'a\\tb\\r\\n\\x01\\x7f'";
        // The explicit length 5 is needed because the literal starts with a NUL byte.
        QTest::newRow("nul and high bytes") << QByteArray("\x00\xff\xe4\xbd\xa0", 5) << "b'\\x00\\xff\\xe4\\xbd\\xa0'";
        QTest::newRow("backslash") << QByteArray("C:\\x") << "b'C:\\\\x'";
        // A single quote with no double quote switches the delimiters to double quotes.
        QTest::newRow("single quote only") << QByteArray("it's") << "b\"it's\"";
        // With both kinds of quote present, single quotes delimit and the inner ' is escaped.
        QTest::newRow("both quotes") << QByteArray("it's \"x\"") << "b'it\\'s \"x\"'";
    }
    void byteForm()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QCOMPARE(byteRepr(data), text);
    }

    void textForm()
    {
        const QJsonObject o = QJsonDocument::fromJson(
            "{\"s\":\"1.0.2\",\"i\":2,\"d\":1.5,\"t\":true,\"n\":null,\"a\":[1,\"x\"]}").object();
        // Strings print without quotes, integral numbers without a decimal point, true as True,
        // null as None and arrays as compact JSON.
        QCOMPARE(versioncheck::textForm(o["s"]), QString("1.0.2"));
        QCOMPARE(versioncheck::textForm(o["i"]), QString("2"));
        QCOMPARE(versioncheck::textForm(o["d"]), QString("1.5"));
        QCOMPARE(versioncheck::textForm(o["t"]), QString("True"));
        QCOMPARE(versioncheck::textForm(o["n"]), QString("None"));
        QCOMPARE(versioncheck::textForm(o["a"]), QString("[1,\"x\"]"));
    }

    // The start-up check against each kind of answer: its stdout lines in
    // order, the notice, the icons and whether the launcher ran.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Icon>("icons");
        QTest::addColumn<bool>("launched");
        // This is the line the launcher prints when upgradeconfig/Upgrade.exe is absent; every
        // update case here hits it.
        const QString missing = "升级配置文件缺失";
        QTest::newRow("no update")
            << 200 << QByteArray("{\"update_available\": false, \"latest_version\": \"1.0.1\"}")
            << QStringList{"<Response [200]>"} << "当前为最新版本1.0.1" << Icon::Plain << false;
        // 0 is falsy, so the label shows the program's own version 1.0.1 even though the answer
        // names none.
        QTest::newRow("zero means no update")
            << 200 << QByteArray("{\"update_available\": 0}")
            << QStringList{"<Response [200]>"} << "当前为最新版本1.0.1" << Icon::Plain << false;
        QTest::newRow("update")
            << 200
            << QByteArray("{\"update_available\": true, \"latest_version\": \"1.0.2\", \"update_url\": \"http://example.invalid/r.zip\"}")
            << QStringList{"<Response [200]>", "1.0.2", "http://example.invalid/r.zip", missing, "发现新版本"}
            << "有新版本待更新:1.0.2" << Icon::Badge << true;
        // "yes" counts as an update. The number 2 prints as "2", and an empty update_url is
        // printed as an empty line rather than treated as missing.
        QTest::newRow("non-empty text means update")
            << 200 << QByteArray("{\"update_available\": \"yes\", \"latest_version\": 2, \"update_url\": \"\"}")
            << QStringList{"<Response [200]>", "2", "", missing, "发现新版本"}
            << "有新版本待更新:2" << Icon::Badge << true;
        // Without latest_version the check fails before printing anything after the status, and no
        // icons are set.
        QTest::newRow("update without latest_version")
            << 200 << QByteArray("{\"update_available\": true, \"update_url\": \"http://example.invalid/r.zip\"}")
            << QStringList{"<Response [200]>", "检查更新错误"} << "检查更新错误" << Icon::None << false;
        // The version is printed before the missing update_url is noticed.
        QTest::newRow("update without update_url")
            << 200 << QByteArray("{\"update_available\": true, \"latest_version\": \"1.0.2\"}")
            << QStringList{"<Response [200]>", "1.0.2", "检查更新错误"} << "检查更新错误" << Icon::None << false;
        QTest::newRow("404")
            << 404 << QByteArray("not here")
            << QStringList{"<Response [404]>", "版本检查请求出错，状态码：404"}
            << "版本检查请求出错，状态码：404" << Icon::None << false;
        // The status is checked before the body, so a valid body under 500 is ignored.
        QTest::newRow("500 with a valid body")
            << 500 << QByteArray("{\"update_available\": true}")
            << QStringList{"<Response [500]>", "版本检查请求出错，状态码：500"}
            << "版本检查请求出错，状态码：500" << Icon::None << false;
        QTest::newRow("body not JSON")
            << 200 << QByteArray("<html>oops</html>")
            << QStringList{"<Response [200]>", "检查更新错误"} << "检查更新错误" << Icon::None << false;
        QTest::newRow("body not an object")
            << 200 << QByteArray("[true]")
            << QStringList{"<Response [200]>", "检查更新错误"} << "检查更新错误" << Icon::None << false;
        QTest::newRow("no update_available")
            << 200 << QByteArray("{\"latest_version\": \"1.0.2\"}")
            << QStringList{"<Response [200]>", "检查更新错误"} << "检查更新错误" << Icon::None << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        QFETCH(QString, label);
        QFETCH(Icon, icons);
        QFETCH(bool, launched);
        reply(status, body);
        TestAppDir dir;
        diag::Capture cap;
        // Boxes shown during this test snapshot this capture's lines.
        capture = &cap;
        auto w = openWindow(dir, server.host());
        // Only lines printed after the window was built are compared, since the check's lines
        // arrive asynchronously.
        const int before = cap.lines().size();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        // The capture pointer is cleared before cap goes out of scope.
        capture = nullptr;
        QCOMPARE(cap.lines().mid(before), lines);
        QCOMPARE(w->label_3->text(), label);
        QCOMPARE(iconsOf(*w), icons);
        if (icons != Icon::None) {
            // Whenever icons are set, the version button expands in both directions.
            QCOMPARE(w->version_button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(w->version_button->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        }
        QCOMPARE(boxes.size(), launched ? 1 : 0);
        if (launched) {
            QCOMPARE(boxes[0].title, QString("提示"));
            QCOMPARE(boxes[0].text, QString("升级配置文件缺失！,重新安装可能会解决问题"));
            // The launcher runs before "发现新版本" and before the notice.
            QCOMPARE(boxes[0].linesSoFar.mid(before).last(), QString("升级配置文件缺失"));
            // The label had not yet been set to the update text when the box was shown.
            QVERIFY(!boxes[0].label3.startsWith("有新版本待更新"));
        }
        const QList<RecordedRequest> sent = server.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QString("GET"));
        // The query carries the program's own version, 1.0.1, which is also the version named in
        // the "latest" label.
        QCOMPARE(sent[0].target, QString("/version-check?current_version=1.0.1"));
        // The version check sends no cookie.
        QVERIFY(sent[0].header("Cookie").isEmpty());
    }

    // The upgrade program runs to its end between the version lines and
    // "发现新版本"; the notice comes last.
    void updateRunsTheUpgradeProgram()
    {
        reply(200, "{\"update_available\": true, \"latest_version\": \"1.0.2\", \"update_url\": \"http://example.invalid/u\"}");
        TestAppDir dir;
        QDir().mkpath(dir.path() + "/upgradeconfig");
        // The script prints one line and exits, so its stdout reaches the captured lines through
        // byteRepr.
        writeScript(upgradePath(dir), "echo upgrade ran\n");
        diag::Capture cap;
        auto w = openWindow(dir, server.host());
        const int before = cap.lines().size();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        // "文件存在" comes first, then stdout and stderr in byte form; an empty stderr prints as b''.
        QCOMPARE(cap.lines().mid(before),
                 QStringList({"<Response [200]>", "1.0.2", "http://example.invalid/u", "文件存在",
                              "输出信息 b'upgrade ran\\n'", "错误信息 b''", "发现新版本"}));
        QCOMPARE(w->label_3->text(), QString("有新版本待更新:1.0.2"));
        QCOMPARE(iconsOf(*w), Icon::Badge);
        // No box is shown when the upgrade program exists.
        QVERIFY(boxes.isEmpty());
    }

    void refusedConnection()
    {
        // a port that was just given up: nothing listens there any more
        FakeServer gone(FakeServer::Scheme::Http);
        // Starting and stopping a server leaves a port that very likely has no listener.
        gone.start();
        const QString host = gone.host();
        gone.stop();
        TestAppDir dir;
        diag::Capture cap;
        auto w = openWindow(dir, host);
        const int before = cap.lines().size();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        // No "<Response" line is printed, because the check fails before any status arrives.
        QCOMPARE(cap.lines().mid(before), QStringList({"检查更新错误"}));
        QCOMPARE(w->label_3->text(), QString("检查更新错误"));
        QCOMPARE(iconsOf(*w), Icon::None);
        QVERIFY(boxes.isEmpty());
    }

    // A server that takes the request and never answers: the window is built
    // and keeps serving its events; the time limit ends the check; a click
    // meanwhile starts no second request.
    void unansweredCheckEndsByTheTimeLimit()
    {
        TestAppDir dir;
        diag::Capture cap;
        QElapsedTimer clock;
        clock.start();
        // A 1000 ms update limit is far shorter than the silent server's 10 s.
        auto w = openWindow(dir, silent.host(), 1000);
        const int before = cap.lines().size();
        // The check is still pending, so the constructor returned without waiting.
        QVERIFY(!checkDone(*w));                       // the constructor did not wait for the answer
        QVERIFY(w->label_3->text() != "检查更新错误");
        int ticks = 0;
        QTimer ticker;
        // The ticker counts event-loop turns on the GUI thread during the check.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests().size(), 1, 5000);
        // This click arrives while the first check is still waiting.
        w->version_button->click();                    // ignored: the first check is still under way
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 8000);
        const qint64 took = clock.elapsed();
        // At least 900 ms shows the limit was not cut short; under 5000 ms shows the limit, not
        // the server, ended the check.
        QVERIFY2(took >= 900 && took < 5000, qPrintable(QString::number(took)));
        // Ten or more 20 ms ticks mean the event loop ran during the wait.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // Still one request, so the click did not start a second check.
        QCOMPARE(silent.requests().size(), 1);
        QCOMPARE(cap.lines().mid(before), QStringList({"检查更新错误"}));
        QCOMPARE(w->label_3->text(), QString("检查更新错误"));
        QCOMPARE(iconsOf(*w), Icon::None);
    }

    // Closing the window while the server keeps silent ends the check at once.
    void closingDoesNotWaitForTheServer()
    {
        TestAppDir dir;
        QElapsedTimer clock;
        // An 8000 ms limit means only closing can end the check within the 2000 ms bound below.
        auto w = openWindow(dir, silent.host(), 8000);
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests().size(), 1, 5000);
        clock.start();
        w.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // Without an update server nothing is asked at start: no failure notice,
    // the plain icons at once; a click says that no service is configured.
    void noMakerHost()
    {
        TestAppDir dir;
        diag::Capture cap;
        auto w = openWindow(dir, QString());
        // Without a host the check is already done right after construction.
        QVERIFY(checkDone(*w));
        // The label stays empty: nothing is written at start.
        QCOMPARE(w->label_3->text(), QString());
        QCOMPARE(iconsOf(*w), Icon::Plain);
        w->version_button->click();
        QVERIFY(checkDone(*w));
        QCOMPARE(w->label_3->text(), QString("未配置更新服务"));
        // The message is printed exactly once for the click.
        QCOMPARE(cap.lines().count("未配置更新服务"), 1);
        QVERIFY(!cap.contains("检查更新错误"));
        QCOMPARE(iconsOf(*w), Icon::Plain);
        // Without a host, no request reaches the update server.
        QVERIFY(server.requests().isEmpty());
        QVERIFY(boxes.isEmpty());
    }

    // An answer that arrives after closing has begun starts nothing: no box,
    // no upgrade program, no notice.
    void answerAfterCloseIsDropped()
    {
        // The gate is closed so the heldUpdate server holds its answer until after close().
        releaseUpdate.close();
        heldUpdate.clearRequests();
        TestAppDir dir;
        QDir().mkpath(dir.path() + "/upgradeconfig");
        const QString ran = dir.path() + "/ran";
        // The script creates the "ran" file, so the file's absence proves the program was never
        // started.
        writeScript(upgradePath(dir), "touch '" + ran.toUtf8() + "'\n");
        diag::Capture cap;
        auto w = openWindow(dir, heldUpdate.host());
        QTRY_COMPARE_WITH_TIMEOUT(heldUpdate.requests().size(), 1, 5000);
        // close() returns true, so the window accepted being closed.
        QVERIFY(w->close());
        // The update answer is released only after closing has begun.
        releaseUpdate.open();
        // The check still finishes, and its result must then be dropped.
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        w.reset();
        QVERIFY(boxes.isEmpty());
        QVERIFY(!QFileInfo::exists(ran));
        QVERIFY(!cap.contains("发现新版本"));
        QVERIFY(!cap.contains("文件存在"));
    }

    // A picture that cannot be decoded costs the badge, not the upgrade.
    void undecodableIconStillLaunches()
    {
        reply(200, "{\"update_available\": true, \"latest_version\": \"1.0.2\", \"update_url\": \"u\"}");
        TestAppDir dir;
        diag::Capture cap;
        capture = &cap;
        auto w = openWindow(dir, server.host());
        // The decoder returns a null image for any bytes, so building the badge fails.
        w->iconDecoder = [](const QByteArray &) { return QImage(); };
        const int before = cap.lines().size();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        capture = nullptr;
        // "新图标更新错误" comes after the URL line, and the launcher still runs afterwards.
        QCOMPARE(cap.lines().mid(before), QStringList({"<Response [200]>", "1.0.2", "u", "新图标更新错误",
                                                       "升级配置文件缺失", "发现新版本"}));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QString("升级配置文件缺失！,重新安装可能会解决问题"));
        QCOMPARE(w->label_3->text(), QString("有新版本待更新:1.0.2"));
        // None here: no icon was set because decoding failed.
        QCOMPARE(iconsOf(*w), Icon::None);
    }

    // The start-up check's notice never replaces what the user's own action
    // wrote into label_3 meanwhile; a clicked check's notice always shows.
    void startupNoticeLeavesTheUsersMessage()
    {
        // The silent server blocks until the gate opens, so the start-up check stays pending while
        // the label is changed.
        release.close();
        silent.clearRequests();
        TestAppDir dir;
        auto w = openWindow(dir, silent.host());
        QTRY_COMPARE_WITH_TIMEOUT(silent.requests().size(), 1, 5000);
        // The label is set as a failed parse would set it.
        w->label_3->setText(QStringLiteral("链接不合法"));  // a parse failed meanwhile
        release.open();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        QCOMPARE(w->label_3->text(), QString("链接不合法"));
        // The icons are applied even though the label is left alone.
        QCOMPARE(iconsOf(*w), Icon::Plain);  // the icons are still set

        // The gate is open now, so this check answers at once, and a clicked check writes its
        // label unconditionally.
        w->version_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        QCOMPARE(w->label_3->text(), QString("当前为最新版本1.0.1"));
    }

    // Every click repeats the whole check; icons stay until a check reaches
    // an icon builder again.
    void clickRepeatsTheCheck()
    {
        reply(200, "{\"update_available\": false}");
        TestAppDir dir;
        auto w = openWindow(dir, server.host());
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        QCOMPARE(iconsOf(*w), Icon::Plain);

        // The next click sees an update to 1.0.3.
        reply(200, "{\"update_available\": true, \"latest_version\": \"1.0.3\", \"update_url\": \"u\"}");
        w->version_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        QCOMPARE(w->label_3->text(), QString("有新版本待更新:1.0.3"));
        QCOMPARE(iconsOf(*w), Icon::Badge);
        // The box is the missing-launcher notice, since this directory has no upgrade program.
        QCOMPARE(boxes.size(), 1);

        reply(404, "");
        w->version_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        QCOMPARE(w->label_3->text(), QString("版本检查请求出错，状态码：404"));
        // A 404 does not rebuild the icons, so the badge from the previous check stays.
        QCOMPARE(iconsOf(*w), Icon::Badge);
        // One request per check: the start-up check and two clicks.
        QCOMPARE(server.requests().size(), 3);
    }

    // Icon files in the working directory join the built-in pictures.
    void iconFilesFromTheWorkingDirectory()
    {
        QTemporaryDir cwd;
        const QByteArray green =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
            "<path fill=\"#00ff00\" d=\"M0 0H64V64H0Z\"/></svg>";
        // Both buttons' icon files are solid green SVGs.
        for (const char *name : {"icon_version.svg", "icon_protocol_button.svg"}) {
            QFile f(cwd.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(green);
        }
        const QString old = QDir::currentPath();
        // The files are looked up in the working directory while the window builds its icons.
        QVERIFY(QDir::setCurrent(cwd.path()));
        reply(200, "{\"update_available\": false}");
        TestAppDir dir;
        auto w = openWindow(dir, server.host());
        QTRY_VERIFY_WITH_TIMEOUT(checkDone(*w), 10000);
        // The original directory is restored once the check is done.
        QDir::setCurrent(old);
        // The file's picture is read from the Off state.
        QCOMPARE(QColor(pixelOf(w->version_button->icon(), QSize(64, 64), QPoint(32, 32), QIcon::Off)),
                 QColor("#00ff00"));
        QCOMPARE(QColor(pixelOf(w->protocol_button->icon(), QSize(64, 64), QPoint(32, 32), QIcon::Off)),
                 QColor("#00ff00"));
        // The built-in plain picture is still used for the default On state.
        QCOMPARE(QColor(pixelOf(w->version_button->icon(), QSize(200, 200), QPoint(58, 38))), QColor("#1E88E5"));
    }

    void launcher_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("box");
        // The script's octal escapes \344\275\240 are the bytes printed as \xe4\xbd\xa0.
        QTest::newRow("one line") << "script" << QStringList{"文件存在", "输出信息 b'hello \\xe4\\xbd\\xa0\\n'", "错误信息 b''"} << false;
        QTest::newRow("both streams, no newline") << "both" << QStringList{"文件存在", "输出信息 b'out'", "错误信息 b'err\\tx\\n'"} << false;
        // Only the first line is compared here; the output sizes are checked in the test.
        QTest::newRow("much output") << "much" << QStringList{"文件存在"} << false;
        // Only a missing program raises the box.
        QTest::newRow("missing") << "missing" << QStringList{"升级配置文件缺失"} << true;
        // A folder or a non-executable file at the path prints "升级出现问题" without a box.
        QTest::newRow("folder") << "folder" << QStringList{"升级出现问题"} << false;
        QTest::newRow("not executable") << "plain file" << QStringList{"升级出现问题"} << false;
    }
    void launcher()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        QFETCH(bool, box);
        TestAppDir dir;
        // No update host is configured, so no start-up check adds lines.
        auto w = openWindow(dir, QString());
        const QString path = upgradePath(dir);
        if (kind == "script")
            writeScript(path, "printf 'hello \\344\\275\\240\\n'\n");
        else if (kind == "both")
            writeScript(path, "printf out\nprintf 'err\\tx\\n' >&2\n");
        else if (kind == "much")  // far more than a pipe holds, on both streams
            writeScript(path, "i=0\nwhile [ $i -lt 3000 ]; do echo 0123456789012345678901234567890123456789; "
                              "echo e >&2; i=$((i+1)); done\n");
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "plain file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is written without execute permission, so it cannot be started.
            f.write("MZ not a program");
        }
        // The capture starts after the setup, so it holds only the launcher's lines.
        diag::Capture cap;
        // openDialog returns only after the program has ended and its lines are printed.
        w->openDialog();
        if (kind == "much") {
            QCOMPARE(cap.lines().size(), 3);
            QCOMPARE(cap.lines()[0], QString("文件存在"));
            // Each of the 3000 echo lines is 40 digits plus "\n", which is 42 characters in byte
            // form, so stdout adds 3000 × 42 characters.
            QCOMPARE(cap.lines()[1].size(), QString("输出信息 b''").size() + 3000 * 42);
            // Each "e\n" on stderr is 3 characters in byte form.
            QCOMPARE(cap.lines()[2].size(), QString("错误信息 b''").size() + 3000 * 3);
        } else {
            QCOMPARE(cap.lines(), lines);
        }
        QCOMPARE(boxes.size(), box ? 1 : 0);
        if (box) {
            QCOMPARE(boxes[0].title, QString("提示"));
            QCOMPARE(boxes[0].text, QString("升级配置文件缺失！,重新安装可能会解决问题"));
        }
    }

    // The window keeps serving events while the upgrade program runs: the
    // program waits for a file that only a GUI-thread timer creates.
    void windowWorksWhileTheUpgradeProgramRuns()
    {
        TestAppDir dir;
        auto w = openWindow(dir, QString());
        const QString go = dir.path() + "/go";
        // The script waits for the go file in steps of 0.05 s, at most 200 of them (10 s), and
        // prints "released" or "timeout".
        writeScript(upgradePath(dir),
                    "i=0\nwhile [ ! -e '" + go.toUtf8() + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                    "if [ -e '" + go.toUtf8() + "' ]; then echo released; else echo timeout; fi\n");
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            // The third tick, about 60 ms in, creates the file; this can only happen if the event
            // loop runs during openDialog.
            if (++ticks == 3) {
                QFile f(go);
                f.open(QIODevice::WriteOnly);
            }
        });
        ticker.start(20);
        diag::Capture cap;
        w->openDialog();
        QCOMPARE(cap.lines(), QStringList({"文件存在", "输出信息 b'released\\n'", "错误信息 b''"}));
        // At least three ticks show timers fired while the program ran.
        QVERIFY(ticks >= 3);
    }

    void disclaimer()
    {
        TestAppDir dir;
        auto w = openWindow(dir, QString());
        // Each click shows the disclaimer again, so two clicks give two boxes.
        w->protocol_button->click();
        w->protocol_button->click();
        QCOMPARE(boxes.size(), 2);
        for (const Box &b : qAsConst(boxes)) {
            QCOMPARE(b.title, QString("提示"));
            QCOMPARE(b.text, QString("本软件仅供学习交流使用，请勿用于商业用途，下载的内容版权归原作者所有。\n\n ---PLOVR"));
        }
    }

    // The box the user gets: parentless, titled, plain text, no icon, one OK.
    void realBox()
    {
        // makeBox builds the box without showing it; with no parent, the unique_ptr is its only
        // owner.
        std::unique_ptr<QMessageBox> box(notice::makeBox("提示", "升级配置文件缺失！,重新安装可能会解决问题"));
        QVERIFY(!box->parent());
        QCOMPARE(box->windowTitle(), QString("提示"));
        QCOMPARE(box->text(), QString("升级配置文件缺失！,重新安装可能会解决问题"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    }
};

// QTEST_MAIN supplies the QApplication the windows and icons need.
QTEST_MAIN(UpdateTest)
#include "test_update.moc"
