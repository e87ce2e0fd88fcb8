// `reelwick --update-followed` and `--help` run as a process against the
// local fakes: its lines, its files and its exit status.
#include "download/History.h"
#include "fakes/FakePostList.h"
#include "fakes/FakeSigner.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {
const QString kKey = QStringLiteral("cli-key-00000016");
const qint64 kClaimKey = 512;
const QString kUser = QStringLiteral("qrst");
} // namespace

class UpdateFollowedTest : public QObject {
    Q_OBJECT
    FakeSigner signer{kKey, kClaimKey, kUser};
    FakePostList posts;

    struct Run {
        int status = -1;
        QStringList lines;   // standard output
        QString errors;      // standard error (the diagnostic lines)
    };

    // Runs the program from a link in dir, as if installed there.
    Run run(const QString &dir, const QStringList &args)
    {
        const QString program = dir + QStringLiteral("/reelwick");
        QFile::remove(program);
        if (!QFile::link(QStringLiteral(REELWICK_BINARY), program))
            qFatal("cannot link the program");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // no window, so no platform is needed
        p.setProcessEnvironment(env);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.errors = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void writeProfile(TestAppDir &dir)
    {
        dir.writeProfile({{"platform/web_host", posts.host()},
                          {"platform/post_webid", "7300000000000000002"},
                          {"platform/cookie_author", "ttwid=cli-cookie-value"},
                          {"maker/server_host", signer.host()},
                          {"maker/signing_key", kKey},
                          {"maker/claim_key", QString::number(kClaimKey)},
                          {"maker/claim_username", kUser},
                          {"network/page_tries", "2"},
                          {"network/page_pause_ms", "10"}});
        // The save folder and the interval of the settings page are the ones used.
        dir.writeSettings("[SERVER]\nsave_file=" + (dir.path() + QStringLiteral("/out")).toUtf8() +
                          "\n[network]\nrequest_interval_ms=10\n");
    }

    void follow(TestAppDir &dir, const QStringList &addresses, const QString &knownUri = QString())
    {
        history::History h(dir.path() + QStringLiteral("/config_setting/history.sqlite"));
        for (const QString &a : addresses)
            QVERIFY(h.follow(a));
        if (!knownUri.isEmpty()) {
            history::Record r;
            r.videoId = knownUri;
            r.path = QStringLiteral("/nowhere.mp4");
            QVERIFY(h.add(r));
        }
        h.close();
    }

    QString author(const QString &id) const { return QStringLiteral("https://") + posts.host() + QStringLiteral("/user/") + id; }

private slots:
    void initTestCase()
    {
        signer.start();
        posts.start();
        const QList<FakeVideo> videos = FakePostList::videos(3, QStringLiteral("cli"), 1706716800);
        posts.setAuthorPage(QStringLiteral("MS4wLjABAAAAcli"), 0, FakePostList::pageJson(videos, 0, QStringLiteral("命令行作者")));
    }

    void helpListsTheOptions()
    {
        TestAppDir dir;
        const Run r = run(dir.path(), {QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        const QString text = r.lines.join(QLatin1Char('\n'));
        QVERIFY(text.contains(QStringLiteral("--update-followed")));
        QVERIFY(text.contains(QStringLiteral("--help")));
    }

    void updatesAndDownloadsOnlyWhatIsNew()
    {
        TestAppDir dir;
        writeProfile(dir);
        const QList<FakeVideo> videos = FakePostList::videos(3, QStringLiteral("cli"), 1706716800);
        follow(dir, {author(QStringLiteral("MS4wLjABAAAAcli"))}, videos.at(2).uri);
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.lines.size(), 4);
        QVERIFY2(r.lines.at(0).startsWith(QStringLiteral("文件：cli 第")), qPrintable(r.lines.at(0)));
        QVERIFY(r.lines.at(0).endsWith(QStringLiteral("：下载完成")));
        QCOMPARE(r.lines.at(2), author(QStringLiteral("MS4wLjABAAAAcli")) + QStringLiteral("：新作品 2"));
        QCOMPARE(r.lines.at(3), QStringLiteral("更新完成：作者 1，新作品 2，成功 2，失败 0"));
        QCOMPARE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files).size(), 2);
        QVERIFY(!r.errors.contains(QStringLiteral("cli-cookie-value")));

        // A second run finds nothing new.
        const Run again = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(again.status, 0);
        QCOMPARE(again.lines.last(), QStringLiteral("更新完成：作者 1，新作品 0，成功 0，失败 0"));
    }

    void aFailedEntryGivesStatusOne()
    {
        TestAppDir dir;
        writeProfile(dir);
        const QString bad = QStringLiteral("https://") + posts.host() + QStringLiteral("/nothing/here");
        follow(dir, {bad, author(QStringLiteral("MS4wLjABAAAAcli"))});
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 1);
        QVERIFY(r.lines.contains(bad + QStringLiteral("：链接不合法")));
        QCOMPARE(r.lines.last(), QStringLiteral("更新完成：作者 2，新作品 3，成功 3，失败 1"));
    }

    void noProfileGivesStatusTwo()
    {
        TestAppDir dir;
        const Run r = run(dir.path(), {QStringLiteral("--update-followed")});
        QCOMPARE(r.status, 2);
        QVERIFY(r.lines.value(0).startsWith(QStringLiteral("无法开始：没有配置文件")));
    }
};

QTEST_MAIN(UpdateFollowedTest)
#include "test_update_followed.moc"
