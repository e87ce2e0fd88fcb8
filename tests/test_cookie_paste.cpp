// Cookies from pasted text: a Cookie header, bare pairs, request headers,
// "Copy as cURL" in its shell, cmd and PowerShell forms, "Copy as
// PowerShell", cookies.txt files and JSON exports; what is stored in the profile; the
// "粘贴 Cookie…" dialog, which never shows a value.
#include "account/CookieText.h"
#include "app/account/AccountSources.h"
#include "app/account/PasteCookieDialog.h"
#include "base/Cookie.h"
#include "base/Profile.h"
#include "base/ProfileFile.h"
#include "support/TestFiles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
const QString kHost = u("www.douyin.com");
const qint64 kNow = 1800000000;   // 2027-01-15

// A cookies.txt as an extension exports it: the platform's lines (a domain
// cookie, a host-only one, an HttpOnly one, a CRLF line, one without value),
// another site, a look-alike domain, an expired cookie, and a name given twice.
const QString kCookiesTxt = u("# Netscape HTTP Cookie File\n"
                              "# https://curl.se/docs/http-cookies.html\n"
                              "\n"
                              ".douyin.com\tTRUE\t/\tFALSE\t1900000000\tttwid\t1%7Cabc\n"
                              "www.douyin.com\tFALSE\t/\tTRUE\t0\tmsToken\tm-1_=\r\n"
                              "#HttpOnly_.douyin.com\tTRUE\t/\tTRUE\t1900000000\tsessionid\tsess1\n"
                              ".example.com\tTRUE\t/\tFALSE\t1900000000\tsessionid\tother-site\n"
                              ".douyin.com.evil.net\tTRUE\t/\tFALSE\t1900000000\todin_tt\tevil\n"
                              ".douyin.com\tTRUE\t/\tFALSE\t1700000000\tpassport_csrf_token\texpired\n"
                              ".douyin.com\tTRUE\t/\tFALSE\t1850000000\todin_tt\tshorter\n"
                              "www.douyin.com\tFALSE\t/\tFALSE\t1950000000.5\todin_tt\tlonger\n"
                              ".douyin.com\tTRUE\t/\tFALSE\t1900000000\tempty_one\n");
} // namespace

class CookiePasteTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void pastedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("header");   // what is stored, as a Cookie header

        QTest::newRow("Cookie header") << u("Cookie: sessionid=abc; ttwid=1%7Cx; msToken=m-_=")
                                       << u("sessionid=abc; ttwid=1%7Cx; msToken=m-_=");
        QTest::newRow("bare pairs over lines") << u("  sessionid = abc ;\n ttwid=t1 ;;\n\"odin_tt\"=x")
                                               << u("sessionid=abc; ttwid=t1");
        QTest::newRow("quoted bare pairs") << u("'sessionid=abc; ttwid=t1'") << u("sessionid=abc; ttwid=t1");
        QTest::newRow("request headers") << u("Host: www.douyin.com\nUser-Agent: Mozilla/5.0 (X11) a=b\n"
                                              "cookie: sessionid=abc; odin_tt=o\nReferer: https://x/?a=1")
                                         << u("sessionid=abc; odin_tt=o");
        QTest::newRow("cURL -H, bash") << u("curl 'https://www.douyin.com/aweme/v1/web/x?a=1&b=2' \\\n"
                                           "  -H 'accept: */*' \\\n"
                                           "  -H 'Cookie: sessionid=abc; ttwid=t1' \\\n  --compressed")
                                        << u("sessionid=abc; ttwid=t1");
        QTest::newRow("cURL -H, double quotes") << u("curl \"https://h/\" -H \"cookie: a=\\\"q\\\"; b=2\"")
                                                << u("a=\"q\"; b=2");
        QTest::newRow("cURL $'...'") << u("curl $'https://h/' -H $'COOKIE: a=it\\'s; b=\\x41\\u0042'")
                                     << u("a=it's; b=AB");
        QTest::newRow("cURL -b") << u("curl https://h/ -b 'sessionid=abc; ttwid=t1'") << u("sessionid=abc; ttwid=t1");
        QTest::newRow("cURL --cookie, -b naming a file")
            << u("curl https://h/ -b cookies.jar --cookie \"msToken=m1\" -H 'x-cookie: no=1'") << u("msToken=m1");
        QTest::newRow("cURL for cmd") << u("curl ^\"https://www.douyin.com/^\" ^\r\n"
                                          "  -H ^\"Cookie: sessionid=abc; s_v_web_id=verify^%^5F1^\" ^\r\n"
                                          "  --compressed")
                                       << u("sessionid=abc; s_v_web_id=verify%5F1");
        QTest::newRow("curl.exe in PowerShell") << u("curl.exe 'https://h/' `\n  -H 'Cookie: sessionid=abc' `\n"
                                                     "  -b 'ttwid=t1'")
                                                << u("sessionid=abc; ttwid=t1");
        QTest::newRow("Copy as PowerShell")
            << u("$session = New-Object Microsoft.PowerShell.Commands.WebRequestSession\n"
                 "$session.Cookies.Add((New-Object System.Net.Cookie(\"sessionid\", \"abc\", \"/\", \".douyin.com\")))\n"
                 "$session.Cookies.Add((New-Object System.Net.Cookie(\"ttwid\", \"1%7Ct\", \"/\", \".douyin.com\")))\n"
                 "Invoke-WebRequest -UseBasicParsing -Uri \"https://www.douyin.com/\" -WebSession $session")
            << u("sessionid=abc; ttwid=1%7Ct");
        QTest::newRow("cookies.txt") << kCookiesTxt
                                     << u("ttwid=1%7Cabc; msToken=m-1_=; sessionid=sess1; odin_tt=longer; empty_one=");
        QTest::newRow("JSON export")
            << u("[{\"domain\": \".douyin.com\", \"expirationDate\": 1900000000.25, \"hostOnly\": false, "
                 "\"httpOnly\": true, \"name\": \"sessionid\", \"path\": \"/\", \"secure\": true, \"value\": \"js1\"},"
                 " {\"domain\": \".example.com\", \"name\": \"ttwid\", \"value\": \"other-site\"},"
                 " {\"domain\": \"www.douyin.com\", \"hostOnly\": true, \"name\": \"ttwid\", \"value\": \"t\"},"
                 " {\"domain\": \".douyin.com\", \"expirationDate\": 1700000000, \"name\": \"odin_tt\", \"value\": \"old\"}]")
            << u("sessionid=js1; ttwid=t");
        // A line break inside a value would start a new header, and a new key in the profile file.
        QTest::newRow("line break in a value") << u("curl https://h/ -H $'cookie: a=b\\r\\nX-Evil: 1; c=d' "
                                                    "-b \"e=f\ng=h\"")
                                               << u("c=d");
        QTest::newRow("an address is no cookie") << u("https://www.douyin.com/?a=1") << QString();
    }

    // The cookies of each form, and what the profile holds once they are stored.
    void pastedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, header);
        const QList<Cookie> found = cookietext::parse(text, kHost, kNow);
        QCOMPARE(cookies::header(found), header);
        if (header.isEmpty())
            return;
        const QString profile = dir.filePath(u("profile.ini"));
        QVERIFY(writeFile(profile, "[platform]\nweb_host = www.douyin.com\n"));
        QVERIFY(profilefile::storeCookie(profile, cookies::header(found)));
        QCOMPARE(Profile::current().cookieDetail, header);
        QCOMPARE(Profile::current().cookieAuthor, header);
    }

    void cookiesTxtFlags()
    {
        const QList<Cookie> found = cookietext::parse(kCookiesTxt, kHost, kNow);
        QCOMPARE(found.size(), 5);
        QCOMPARE(found[0].domain, u(".douyin.com"));
        QCOMPARE(found[1].domain, u("www.douyin.com"));
        QVERIFY(found[1].secure);
        QCOMPARE(found[1].expires, qint64(0));
        QVERIFY(found[2].httpOnly);
        QCOMPARE(found[2].expires, qint64(1900000000));
        // A fake platform on an address matches only its own lines.
        QCOMPARE(cookietext::fromCookiesTxt(u("127.0.0.1\tFALSE\t/\tFALSE\t0\ta\t1\n"
                                               ".0.1\tTRUE\t/\tFALSE\t0\tb\t2\n"),
                                            u("127.0.0.1:4431"), kNow)
                     .size(),
                 1);
    }

    // A cookie another subdomain set for itself is not the web host's: it
    // is not taken, and never replaces the web host's own of the same name,
    // however long it lasts.
    void otherSubdomainsCookiesAreNotTaken()
    {
        const QString txt = u("www.douyin.com\tFALSE\t/\tTRUE\t1900000000\tsessionid\tmine\n"
                              "passport.douyin.com\tFALSE\t/\tTRUE\t1990000000\tsessionid\ttheirs\n"
                              "sso.douyin.com\tFALSE\t/\tTRUE\t1990000000\tpassport_assist_user\tp\n"
                              ".sso.douyin.com\tTRUE\t/\tTRUE\t1990000000\tttwid\tsub\n"
                              ".douyin.com\tTRUE\t/\tTRUE\t1900000000\tttwid\tsite\n");
        QCOMPARE(cookies::header(cookietext::parse(txt, kHost, kNow)), u("sessionid=mine; ttwid=site"));
    }

    // The dialog lists names, never values, says what is missing, and takes a file.
    void dialog()
    {
        PasteCookieDialog d(kHost);
        QVERIFY(!d.saveButton->isEnabled());
        d.text->setPlainText(u("Cookie: sessionid=secretValue1; ttwid=secretValue2"));
        QCOMPARE(d.names->topLevelItemCount(), 2);
        QCOMPARE(d.names->topLevelItem(0)->text(0), u("sessionid"));
        for (int i = 0; i < d.names->topLevelItemCount(); ++i)
            QVERIFY(!d.names->topLevelItem(i)->text(1).contains(u("secretValue")));
        QCOMPARE(d.missing->text(), u("缺少：msToken、odin_tt、passport_csrf_token"));
        QVERIFY(d.saveButton->isEnabled());
        // Once read, the pasted values leave the screen; what was read stays.
        QTRY_VERIFY(d.text->toPlainText().isEmpty());
        QCOMPARE(d.fileLabel->text(), u("已读取粘贴的内容（不再显示）"));
        QCOMPARE(cookies::header(d.cookies()), u("sessionid=secretValue1; ttwid=secretValue2"));
        QCOMPARE(d.names->topLevelItemCount(), 2);
        QVERIFY(d.saveButton->isEnabled());
        // Typed by hand, one character at a time, the text stays as typed.
        QTest::keyClicks(d.text, u("a=1"));
        QCoreApplication::processEvents();   // a clearing it might queue has run
        QCOMPARE(d.text->toPlainText(), u("a=1"));
        QCOMPARE(cookies::header(d.cookies()), u("a=1"));

        const QString file = dir.filePath(u("cookies.txt"));
        QVERIFY(writeFile(file, kCookiesTxt.toUtf8()));
        QVERIFY(d.loadFile(file));
        QVERIFY(d.text->toPlainText().isEmpty());   // a whole browser's cookies are not shown
        QCOMPARE(d.fileLabel->text(), u("cookies.txt"));
        QCOMPARE(cookies::header(d.cookies()),
                 u("ttwid=1%7Cabc; msToken=m-1_=; sessionid=sess1; odin_tt=longer; empty_one="));
        QCOMPARE(d.missing->text(), u("缺少：passport_csrf_token"));
        QVERIFY(!d.loadFile(dir.filePath(u("absent.txt"))));

        d.text->setPlainText(u("no cookie here"));
        QCOMPARE(d.names->topLevelItemCount(), 0);
        QCOMPARE(d.missing->text(), u("没有找到 Cookie"));
        QVERIFY(!d.saveButton->isEnabled());

        d.text->setPlainText(u("sessionid_ss=1; ttwid=2; msToken=3; odin_tt=4; passport_csrf_token=5"));
        QCOMPARE(d.missing->text(), u("缺少：无"));
        d.saveButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.cookies().size(), 5);
    }

    // "粘贴 Cookie…" as the account group calls it: the saved cookies, or nothing when cancelled.
    void entryPoint()
    {
        Profile profile;
        profile.webHost = kHost;
        const auto whenShown = [](std::function<void(PasteCookieDialog *)> act) {
            auto *poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, act] {
                if (auto *d = qobject_cast<PasteCookieDialog *>(QApplication::activeModalWidget())) {
                    poll->stop();
                    poll->deleteLater();
                    act(d);
                }
            });
            poll->start(10);
        };
        whenShown([](PasteCookieDialog *d) {
            d->text->setPlainText(u("curl https://www.douyin.com/ -b 'sessionid=s1; ttwid=t1'"));
            d->saveButton->click();
        });
        const std::optional<QList<Cookie>> saved = account::pasteCookies(nullptr, profile);
        QVERIFY(saved);
        QCOMPARE(cookies::header(*saved), u("sessionid=s1; ttwid=t1"));

        whenShown([](PasteCookieDialog *d) {
            d->text->setPlainText(u("sessionid=s2"));
            d->reject();
        });
        QVERIFY(!account::pasteCookies(nullptr, profile));
    }
};

QTEST_MAIN(CookiePasteTest)
#include "test_cookie_paste.moc"
