// Diagnostic lines: outside text is written inert (escaped) and no secret of
// the profile, nor a signed token, ever reaches standard output, whichever
// thread writes the line.
#include "base/InertText.h"
#include "base/Profile.h"
#include "base/SecretMask.h"
#include "base/diag.h"
#include "parsing/SignatureClient.h"

#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// A profile with a secret of every kind. Values shorter than four characters
// ("a", "1") stay readable.
Profile secretProfile()
{
    Profile p;
    p.cookieDetail = u("ttwid=1%7CdetailTTWID; msToken=msTokenInDetailCookie; odin_tt=abc; s_v_web_id=verify_kxyz");
    p.cookieAuthor = u("ttwid=1%7CauthorTTWID; sid_guard=4f0b6e; n=1; passport_csrf_token=c0ffee42");
    p.msToken = QString(123, QLatin1Char('T')) + QLatin1Char('=');
    p.signingKey = u("signing-key-42");
    return p;
}

QString jwt(const QString &key)
{
    return signing::generateToken(signing::exchangeClaims(12345, u("someone"), 1700000000), key);
}

} // namespace

class DiagTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Profile::setCurrent(Profile()); }

    void escapesOutsideText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("terminal escape") << u("标题\x1b[2J\x1b]0;pwned\x07") << u("标题\\x1b[2J\\x1b]0;pwned\\x07");
        QTest::newRow("forged line") << u("标题\r\n下载完成") << u("标题\\r\\n下载完成");
        QTest::newRow("tab and NUL") << QString::fromUtf8("a\tb\0c", 5) << u("a\\tb\\x00c");
        QTest::newRow("DEL and C1") << u("x\x7f\xc2\x85\xc2\x9b") << u("x\\x7f\\x85\\x9b");
        QTest::newRow("bidi override") << u("abc\u202Egpj.exe") << u("abc\\u202egpj.exe");
        QTest::newRow("bidi isolates and marks")
            << u("\u2066a\u2069\u200E\u200F\u061C") << u("\\u2066a\\u2069\\u200e\\u200f\\u061c");
        QTest::newRow("line separators") << u("a\u2028b\u2029") << u("a\\u2028b\\u2029");
        QTest::newRow("lone surrogates") << (QString(QChar(0xD800)) + u("x") + QChar(0xDC00))
                                          << u("\\ud800x\\udc00");
        QTest::newRow("kept: emoji, Chinese, backslash, quotes")
            << u("🎬 视频 \\u0026 \"q\" <b>") << u("🎬 视频 \\u0026 \"q\" <b>");
        QTest::newRow("empty") << QString() << QString();
    }
    void escapesOutsideText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(inert::escaped(text), written);
        diag::Capture cap;
        diag::out("标题:", text);
        QCOMPARE(cap.lines(), QStringList{u("标题: ") + written});
        // The whole line is one line on the terminal.
        const QString line = cap.lines().value(0);
        for (const QChar c : line)
            QVERIFY2(!inert::isUnsafe(c.unicode()), qPrintable(line));
    }

    // Each kind of secret, alone and inside a longer line, whatever writes it.
    void masksEverySecretKind_data()
    {
        const Profile p = secretProfile();
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("written");
        QTest::newRow("detail cookie pair") << u("Cookie: ttwid=1%7CdetailTTWID; x") << u("Cookie: ttwid=***; x");
        QTest::newRow("author cookie pairs")
            << u("sid_guard=4f0b6e&csrf=c0ffee42") << u("sid_guard=***&csrf=***");
        QTest::newRow("whole cookie text") << p.cookieAuthor << u("ttwid=***; sid_guard=***; n=1; passport_csrf_token=***");
        QTest::newRow("values under four characters stay") << u("odin_tt=abc n=1") << u("odin_tt=abc n=1");
        QTest::newRow("ms_token in an address")
            << u("https://h/detail/?aweme_id=1&msToken=") + p.msToken << u("https://h/detail/?aweme_id=1&msToken=***");
        QTest::newRow("cookie msToken") << u("[msTokenInDetailCookie]") << u("[***]");
        QTest::newRow("signing key") << u("key signing-key-42.") << u("key ***.");
        QTest::newRow("signed token") << u("{\"token\":\"") + jwt(p.signingKey) + u("\"}") << u("{\"token\":\"***\"}");
        QTest::newRow("signed token with another key") << u("t=") + jwt(u("other")) << u("t=***");
        QTest::newRow("not a token") << u("eyJ alone, eyJhb.c") << u("eyJ alone, eyJhb.c");
        QTest::newRow("secret then escape")
            << u("signing-key-42\x1b[31m") << u("***\\x1b[31m");
    }
    void masksEverySecretKind()
    {
        QFETCH(QString, line);
        QFETCH(QString, written);
        Profile::setCurrent(secretProfile());
        diag::Capture cap;
        diag::out(line);
        QCOMPARE(cap.lines(), QStringList{written});
    }

    void overlappingSecretsBecomeOneMask_data()
    {
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("written");
        QTest::newRow("overlap") << QStringList{u("abcdef"), u("defghi")} << u("xxabcdefghixx") << u("xx***xx");
        QTest::newRow("one inside another") << QStringList{u("bcd"), u("abcdefg")} << u("-abcdefg-bcd-")
                                            << u("-***-***-");
        QTest::newRow("touching") << QStringList{u("aaaa"), u("bbbb")} << u("aaaabbbb.") << u("***.");
        QTest::newRow("later match starts earlier")
            << QStringList{u("cdef"), u("abcdefgh")} << u("abcdefgh") << u("***");
        QTest::newRow("repeated") << QStringList{u("abab")} << u("ababab abab") << u("*** ***");
        QTest::newRow("none") << QStringList{} << u("plain") << u("plain");
    }
    void overlappingSecretsBecomeOneMask()
    {
        QFETCH(QStringList, secrets);
        QFETCH(QString, line);
        QFETCH(QString, written);
        QCOMPARE(SecretMask(secrets).apply(line), written);
    }

    // One pass: the automaton's moves stay within twice the line's length,
    // however many secrets there are.
    void oneScanWhateverTheNumberOfSecrets()
    {
        QString line;
        for (int i = 0; i < 400; ++i)
            line += u("aaab%1 ").arg(i % 7);
        for (int count : {1, 10, 300}) {
            QStringList secrets;
            for (int i = 0; i < count; ++i)
                secrets << u("aaab%1x").arg(i) << QString(3 + i % 5, QLatin1Char('a')) + u("c");
            int steps = 0;
            SecretMask(secrets).find(line, &steps);
            QVERIFY2(steps <= 2 * line.size(), qPrintable(QStringLiteral("%1 secrets: %2 moves for %3 characters")
                                                               .arg(count).arg(steps).arg(line.size())));
        }
    }

    // Workers of every kind write through diag at once while the profile is
    // set again; no line shows a secret.
    void noSecretFromAnyThread()
    {
        const Profile p = secretProfile();
        Profile::setCurrent(p);
        const QStringList secrets = profileSecrets(p) << jwt(p.signingKey);
        // Eight values, and the query forms of the three that change when
        // percent-encoded (msToken's "=", the ttwids' "%").
        QCOMPARE(profileSecrets(p).size(), 11);
        QVERIFY(profileSecrets(p).contains(QString(123, QLatin1Char('T')) + u("%3D")));
        diag::Capture cap;
        constexpr int kThreads = 4;
        constexpr int kLines = 300;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i) {
                    const QString &secret = secrets.at((t + i) % secrets.size());
                    diag::out(u("worker"), t, u("line"), i, secret + u("\r"), u("Cookie:"), p.cookieDetail);
                    if (t == 0 && i % 50 == 0)
                        Profile::setCurrent(p);
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        const QStringList lines = cap.lines();
        QCOMPARE(lines.size(), kThreads * kLines);
        for (const QString &line : lines) {
            QVERIFY2(line.contains(u("***\\r Cookie: ttwid=***;")), qPrintable(line));
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    // A value registered while running (a token made on the spot) is masked too.
    void addedSecretIsMasked()
    {
        diag::addSecret(u("a-token-of-the-moment"));
        diag::Capture cap;
        diag::out(u("token"), u("a-token-of-the-moment"));
        QCOMPARE(cap.lines(), QStringList{u("token ***")});
    }
};

QTEST_GUILESS_MAIN(DiagTest)
#include "test_diag.moc"
