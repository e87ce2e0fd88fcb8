// Cookies from a browser's own store: Chromium's value encryption (v10, v11
// with the Secret Service password, the host hash of meta.version 24, values
// that must not be taken), the two time bases, the profiles found below a
// home folder, and "从浏览器导入…" on a fixture home: Firefox with a cookie
// that is still only in the -wal of a locked database, Chrome (v10), Brave
// (v11), and a Chromium whose values cannot be read. The imported cookies
// are stored and the next request to the fake platform carries them.
#include "account/BrowserProfiles.h"
#include "account/ChromiumCookies.h"
#include "account/FirefoxCookies.h"
#include "account/SecretService.h"
#include "app/account/BrowserImportDialog.h"
#include "base/Cookie.h"
#include "base/Profile.h"
#include "base/ProfileFile.h"
#include "fakes/FakePlatform.h"
#include "net/HttpClient.h"
#include "parsing/PlatformProfile.h"
#include "support/TestEnv.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
const QString kHost = u("www.douyin.com");
const QByteArray kKeyringPassword = "Xk9fV2pQ7mN4rT1w";   // the fake Secret Service's "Brave Safe Storage"
const qint64 kFuture = 4102444800;                        // 2100-01-01
const QString kUnreadable = u("无法读取此浏览器的 Cookie，请改用 Firefox 导入、粘贴 Cookie 或登录抖音");

// Chromium's encryption, written out here on its own: PBKDF2-HMAC-SHA1 of the
// password with "saltysalt", 1 iteration, 16 bytes; AES-128-CBC, IV of 16
// blanks, PKCS#7; the SHA-256 of the host before the value from meta.version 24 on.
QByteArray encrypt(const QByteArray &prefix, const QByteArray &password, const QByteArray &host, const QByteArray &value,
                   bool hostHash)
{
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), password.size(), reinterpret_cast<const unsigned char *>("saltysalt"),
                           9, 1, 16, key);
    QByteArray plain = value;
    if (hostHash) {
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char *>(host.constData()), size_t(host.size()), digest);
        plain.prepend(reinterpret_cast<const char *>(digest), SHA256_DIGEST_LENGTH);
    }
    const unsigned char iv[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    QByteArray out(plain.size() + 16, '\0');
    int len = 0;
    int tail = 0;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
                      reinterpret_cast<const unsigned char *>(plain.constData()), plain.size());
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + len, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(len + tail);
    return prefix + out;
}

// expires_utc of a time in seconds since 1970.
qint64 chromeTime(qint64 unixSeconds) { return (unixSeconds + 11644473600LL) * 1000000; }

struct Row {
    QString host;
    QString name;
    QString value;          // in clear (only when encrypted is empty)
    QByteArray encrypted;
    qint64 expiresUnix;
    QString topFrameSite = QString();   // a partitioned cookie's top-level site
};

bool exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// A Cookies database as Chromium writes it (the columns the reader uses and a few beside).
bool writeChromium(const QString &path, int metaVersion, const QList<Row> &rows)
{
    QDir().mkpath(QFileInfo(path).path());
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u("QSQLITE"), u("fixture-chromium"));
        db.setDatabaseName(path);
        ok = db.open() &&
             exec(db, u("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR)")) &&
             exec(db, u("INSERT INTO meta VALUES('version', '%1'), ('last_compatible_version', '16')").arg(metaVersion)) &&
             exec(db, u("CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, "
                        "top_frame_site_key TEXT NOT NULL DEFAULT '', name TEXT NOT NULL, value TEXT NOT NULL, "
                        "encrypted_value BLOB NOT NULL DEFAULT '', path TEXT NOT NULL, expires_utc INTEGER NOT NULL, "
                        "is_secure INTEGER NOT NULL, is_httponly INTEGER NOT NULL, last_access_utc INTEGER NOT NULL DEFAULT 0)"));
        for (const Row &r : rows) {
            QSqlQuery q(db);
            q.prepare(u("INSERT INTO cookies(creation_utc, host_key, name, value, encrypted_value, path, expires_utc, "
                        "is_secure, is_httponly, top_frame_site_key) VALUES(0, ?, ?, ?, ?, '/', ?, 1, 1, ?)"));
            q.addBindValue(r.host);
            q.addBindValue(r.name);
            q.addBindValue(r.value.isNull() ? u("") : r.value);
            q.addBindValue(r.encrypted.isEmpty() ? QByteArray("") : r.encrypted);
            q.addBindValue(r.expiresUnix ? chromeTime(r.expiresUnix) : 0);
            q.addBindValue(r.topFrameSite.isNull() ? u("") : r.topFrameSite);
            if (!q.exec()) {
                qWarning() << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u("fixture-chromium"));
    return ok;
}

// A Secret Service that knows one item, and remembers what it was asked.
struct FakeKeyring {
    std::mutex lock;
    QStringList asked;   // "label|application"
};

} // namespace

class BrowserImportTest : public QObject {
    Q_OBJECT
    FakePlatform fake;
    TestAppDir app;
    QTemporaryDir home;
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    // The Firefox database, held open and locked the way a running Firefox
    // holds it, its newest cookie still in the -wal.
    QSqlDatabase firefoxDb;

    QString firefoxProfile() const { return home.filePath(u(".mozilla/firefox/k3x9.default-release")); }

    browsers::SecretLookup lookup() const
    {
        auto k = keyring;
        return [k](const QString &label, const QString &application, QString *problem) -> std::optional<QByteArray> {
            std::lock_guard<std::mutex> guard(k->lock);
            k->asked << label + u("|") + application;
            if (label == u("Brave Safe Storage"))
                return kKeyringPassword;
            *problem = u("没有运行的 Secret Service");
            return std::nullopt;
        };
    }

    void writeFirefox()
    {
        QDir().mkpath(firefoxProfile());
        QVERIFY(writeFile(home.filePath(u(".mozilla/firefox/profiles.ini")),
                          "[Install4F96D1932A9F858E]\nDefault=k3x9.default-release\nLocked=1\n\n"
                          "[Profile1]\nName=default\nIsRelative=1\nPath=old.default\nDefault=1\n\n"
                          "[Profile0]\nName=default-release\nIsRelative=1\nPath=k3x9.default-release\n\n"
                          "[General]\nStartWithLastProfile=1\nVersion=2\n"));
        // The snap's profiles.ini names the same profile by its full path: listed once.
        QDir().mkpath(home.filePath(u("snap/firefox/common/.mozilla/firefox")));
        QVERIFY(writeFile(home.filePath(u("snap/firefox/common/.mozilla/firefox/profiles.ini")),
                          "[Profile0]\nName=snap-copy\nIsRelative=0\nPath=" + firefoxProfile().toUtf8() + "\n"));
        firefoxDb = QSqlDatabase::addDatabase(u("QSQLITE"), u("fixture-firefox"));
        firefoxDb.setDatabaseName(firefoxProfile() + u("/cookies.sqlite"));
        QVERIFY(firefoxDb.open());
        QVERIFY(exec(firefoxDb, u("PRAGMA journal_mode=WAL")));
        QVERIFY(exec(firefoxDb, u("PRAGMA user_version=16")));
        QVERIFY(exec(firefoxDb, u("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL "
                                  "DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, "
                                  "lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER)")));
        const qint64 ms = kFuture * 1000;
        QVERIFY(exec(firefoxDb, u("INSERT INTO moz_cookies(name, value, host, path, expiry, isSecure, isHttpOnly) VALUES "
                                  "('ttwid', '1%7CfirefoxTTWID', '.douyin.com', '/', %1, 1, 1), "
                                  "('sessionid', 'other-site', '.example.com', '/', %1, 1, 1), "
                                  "('odin_tt', 'expired', '.douyin.com', '/', 1600000000000, 1, 1)")
                                   .arg(ms)));
        // set inside another site's frame: never sent to the platform's pages
        QVERIFY(exec(firefoxDb, u("INSERT INTO moz_cookies(originAttributes, name, value, host, path, expiry, isSecure, "
                                  "isHttpOnly) VALUES ('^partitionKey=%28https%2Cexample.com%29', 'sessionid', "
                                  "'partitioned', '.douyin.com', '/', %1, 1, 1)")
                                   .arg(ms + 5000)));
        // kept in a container tab (another identity, maybe another account):
        // only the default container's cookies are the browser's own
        QVERIFY(exec(firefoxDb, u("INSERT INTO moz_cookies(originAttributes, name, value, host, path, expiry, isSecure, "
                                  "isHttpOnly) VALUES ('^userContextId=2', 'msToken', 'containerToken', '.douyin.com', '/', "
                                  "%1, 1, 1), ('^userContextId=3&firstPartyDomain=douyin.com', 'sessionid_ss', "
                                  "'containerSession', 'www.douyin.com', '/', %1, 1, 1)")
                                   .arg(ms + 2000)));
        QVERIFY(exec(firefoxDb, u("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(exec(firefoxDb, u("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(exec(firefoxDb, u("INSERT INTO moz_cookies(name, value, host, path, expiry, isSecure, isHttpOnly) "
                                  "VALUES ('sessionid', 'firefoxSession42', 'www.douyin.com', '/', %1, 1, 1)")
                                   .arg(ms + 1000)));
        QVERIFY(QFileInfo(firefoxProfile() + u("/cookies.sqlite-wal")).size() > 0);
    }

    void writeChromiumProfiles()
    {
        const QString chrome = home.filePath(u(".config/google-chrome"));
        QVERIFY(writeChromium(chrome + u("/Default/Network/Cookies"), 24,
                              {{u(".douyin.com"), u("sessionid"), QString(),
                                encrypt("v10", "peanuts", ".douyin.com", "chromeSession77", true), kFuture},
                               {u(".douyin.com"), u("ttwid"), QString(),
                                encrypt("v10", "peanuts", ".douyin.com", "1%7CchromeTTWID", true), kFuture - 10},
                               // a browser run with a basic password store: the empty password
                               {u("www.douyin.com"), u("msToken"), QString(),
                                encrypt("v10", "", "www.douyin.com", "chromeMsToken-_=", true), 0},
                               {u(".douyin.com"), u("odin_tt"), u("plainOdin"), QByteArray(), kFuture - 20},
                               {u(".douyin.com"), u("sessionid"), u("partitioned"), QByteArray(), kFuture + 100,
                                u("https://example.com")},
                               // another site's and an expired value are never decrypted (these would not be)
                               {u(".example.com"), u("sessionid"), QString(), "v20" + QByteArray(32, 'x'), kFuture},
                               {u(".douyin.com"), u("passport_csrf_token"), QString(), "v20" + QByteArray(32, 'x'),
                                1600000000}}));
        QVERIFY(writeFile(chrome + u("/Local State"),
                          R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})"));
        QDir().mkpath(chrome + u("/System Profile"));   // not a user's profile
        QVERIFY(writeFile(chrome + u("/System Profile/Cookies"), "x"));

        QVERIFY(writeChromium(home.filePath(u(".config/BraveSoftware/Brave-Browser/Profile 1/Cookies")), 23,
                              {{u(".douyin.com"), u("sessionid_ss"), QString(),
                                encrypt("v11", kKeyringPassword, ".douyin.com", "braveSessionSS", false), kFuture},
                               {u(".douyin.com"), u("ttwid"), QString(),
                                encrypt("v11", kKeyringPassword, ".douyin.com", "1%7CbraveTTWID", false), kFuture}}));

        // Values this program cannot decrypt: app-bound v20, and v11 without the Secret Service.
        QVERIFY(writeChromium(home.filePath(u(".config/chromium/Default/Cookies")), 24,
                              {{u(".douyin.com"), u("sessionid"), QString(), "v20" + QByteArray(48, 'z'), kFuture},
                               {u(".douyin.com"), u("ttwid"), QString(),
                                encrypt("v11", "unknown", ".douyin.com", "1%7Cx", true), kFuture},
                               {u(".douyin.com"), u("odin_tt"), QString(),
                                encrypt("v10", "peanuts", ".douyin.com", "readable", true), kFuture}}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        writeFirefox();
        writeChromiumProfiles();
        app.writeProfile({{u("platform/web_host"), fake.webHost()}, {u("platform/short_host"), fake.shortHost()}});
        Profile::setCurrent(Profile::load(app.path() + u("/config_setting/profile.ini")));
    }

    void cleanupTestCase()
    {
        firefoxDb.close();
        firefoxDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(u("fixture-firefox"));
    }

    void decrypt_data()
    {
        QTest::addColumn<QByteArray>("encrypted");
        QTest::addColumn<int>("metaVersion");
        QTest::addColumn<QString>("value");   // null: cannot be decrypted
        const QByteArray host = ".douyin.com";
        QByteArray badPadding = encrypt("v10", "peanuts", host, "value", false);
        badPadding[badPadding.size() - 1] = char(badPadding.at(badPadding.size() - 1) ^ 0x5a);

        QTest::newRow("v10") << encrypt("v10", "peanuts", host, "v", false) << 23 << u("v");
        QTest::newRow("v10, empty password") << encrypt("v10", "", host, "abc=", false) << 23 << u("abc=");
        QTest::newRow("v10, host hash") << encrypt("v10", "peanuts", host, "hashed", true) << 24 << u("hashed");
        QTest::newRow("v10, another host's hash") << encrypt("v10", "peanuts", "www.douyin.com", "x", true) << 24
                                                  << QString();
        QTest::newRow("v10, hash missing") << encrypt("v10", "peanuts", host, QByteArray(40, 'a'), false) << 24
                                           << QString();
        QTest::newRow("v11, keyring password") << encrypt("v11", kKeyringPassword, host, "k", true) << 24 << u("k");
        QTest::newRow("v11, empty password") << encrypt("v11", "", host, "e", false) << 23 << u("e");
        QTest::newRow("v11, wrong password") << encrypt("v11", "wrong", host, "secret-value-123", false) << 23
                                             << QString();
        QTest::newRow("v10 with the v11 password") << encrypt("v10", kKeyringPassword, host, "w", false) << 23
                                                   << QString();
        QTest::newRow("v20") << encrypt("v20", "peanuts", host, "app-bound", false) << 24 << QString();
        QTest::newRow("bad padding") << badPadding << 23 << QString();
        QTest::newRow("not whole blocks") << encrypt("v10", "peanuts", host, "cut", false).left(10) << 23 << QString();
    }

    void decrypt()
    {
        QFETCH(QByteArray, encrypted);
        QFETCH(int, metaVersion);
        QFETCH(QString, value);
        chromium::Keys keys;
        keys.v10 = {chromium::key("peanuts"), chromium::key("")};
        keys.v11 = {chromium::key(kKeyringPassword), chromium::key("")};
        const std::optional<QString> got = chromium::decrypt(encrypted, ".douyin.com", metaVersion, keys);
        QCOMPARE(got.has_value(), !value.isNull());
        if (got)
            QCOMPARE(*got, value);
    }

    void times()
    {
        QCOMPARE(chromium::toUnixSeconds(13300000000000000LL), qint64(1655526400));
        QCOMPARE(chromium::toUnixSeconds(chromeTime(kFuture)), kFuture);
        QCOMPARE(chromium::toUnixSeconds(0), qint64(0));
        QCOMPARE(firefox::toUnixSeconds(kFuture * 1000, 16), kFuture);
        QCOMPARE(firefox::toUnixSeconds(kFuture * 1000 + 999, 17), kFuture);
        QCOMPARE(firefox::toUnixSeconds(kFuture, 15), kFuture);
        QCOMPARE(firefox::toUnixSeconds(0, 16), qint64(0));
    }

    void profilesFound()
    {
        QStringList found;
        for (const BrowserProfile &p : browsers::find(home.path()))
            found << p.browser + u(" | ") + p.name + u(" | ") + QDir(home.path()).relativeFilePath(p.cookieFile) +
                         u(" | ") + p.safeStorage;
        QCOMPARE(found, QStringList({u("Firefox | default-release | .mozilla/firefox/k3x9.default-release/cookies.sqlite | "),
                                     u("Google Chrome | Person 1 | .config/google-chrome/Default/Network/Cookies | Chrome Safe Storage"),
                                     u("Chromium | Default | .config/chromium/Default/Cookies | Chromium Safe Storage"),
                                     u("Brave | Profile 1 | .config/BraveSoftware/Brave-Browser/Profile 1/Cookies | Brave Safe Storage")}));
    }

    // The keyring's item is the browser's own, by its label, or none: never
    // the first secret of another label (another program's password).
    void keyringItemByLabelOnly_data()
    {
        QTest::addColumn<QList<QByteArray>>("labels");
        QTest::addColumn<int>("chosen");
        QTest::newRow("the browser's item") << QList<QByteArray>{"Chromium Safe Storage Control", "Chrome Safe Storage"} << 1;
        QTest::newRow("only others") << QList<QByteArray>{"Chrome Safe Storage Control", "GitHub token", ""} << -1;
        QTest::newRow("nothing found") << QList<QByteArray>{} << -1;
        QTest::newRow("two: the first") << QList<QByteArray>{"Chrome Safe Storage", "Chrome Safe Storage"} << 0;
        QTest::newRow("other case is another label") << QList<QByteArray>{"chrome safe storage"} << -1;
    }
    void keyringItemByLabelOnly()
    {
        QFETCH(QList<QByteArray>, labels);
        QFETCH(int, chosen);
        QCOMPARE(secretservice::chooseItem(labels, "Chrome Safe Storage"), chosen);
        QCOMPARE(secretservice::chooseItem(labels, QByteArray()), -1);
    }

    // The newest Firefox cookie is only in the -wal: a copy without it misses it.
    void firefoxWalIsRead()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QFile::copy(firefoxProfile() + u("/cookies.sqlite"), elsewhere.filePath(u("cookies.sqlite"))));
        QCOMPARE(cookies::header(firefox::read(elsewhere.filePath(u("cookies.sqlite")), kHost, 1800000000).cookies),
                 u("ttwid=1%7CfirefoxTTWID"));
        const BrowserCookieRead r = firefox::read(firefoxProfile() + u("/cookies.sqlite"), kHost, 1800000000);
        QVERIFY2(r.readable(), qPrintable(r.error));
        QCOMPARE(cookies::header(r.cookies), u("ttwid=1%7CfirefoxTTWID; sessionid=firefoxSession42"));
        QCOMPARE(r.newestExpiry(), kFuture + 1);
    }

    void dialogImports_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("header");
        QTest::newRow("Firefox") << 0 << u("ttwid=1%7CfirefoxTTWID; sessionid=firefoxSession42");
        QTest::newRow("Chrome, v10") << 1
                                     << u("sessionid=chromeSession77; ttwid=1%7CchromeTTWID; msToken=chromeMsToken-_=; "
                                          "odin_tt=plainOdin");
        QTest::newRow("Brave, v11") << 3 << u("sessionid_ss=braveSessionSS; ttwid=1%7CbraveTTWID");
    }

    // Each profile with its count and newest expiry; the chosen one imported,
    // stored, and carried by the next request to the platform.
    void dialogImports()
    {
        QFETCH(int, row);
        QFETCH(QString, header);
        BrowserImportDialog d(home.path(), kHost, lookup());
        QVERIFY(d.scanning());
        QTRY_VERIFY_WITH_TIMEOUT(!d.scanning(), 15000);
        QCOMPARE(d.list->topLevelItemCount(), 4);
        const auto cell = [&](int r, int c) { return d.list->topLevelItem(r)->text(c); };
        QCOMPARE(cell(0, 2), u("2"));
        QCOMPARE(cell(0, 3), QDateTime::fromSecsSinceEpoch(kFuture + 1).toString(u("yyyy-MM-dd HH:mm")));
        QCOMPARE(cell(1, 1), u("Person 1"));
        QCOMPARE(cell(1, 2), u("4"));
        QCOMPARE(cell(1, 3), QDateTime::fromSecsSinceEpoch(kFuture).toString(u("yyyy-MM-dd HH:mm")));
        QCOMPARE(cell(2, 2), u("—"));
        QCOMPARE(cell(3, 2), u("2"));
        // The keyring was asked once for each browser with v11 values of the platform.
        {
            std::lock_guard<std::mutex> guard(keyring->lock);
            QCOMPARE(keyring->asked, QStringList({u("Chromium Safe Storage|chromium"), u("Brave Safe Storage|brave")}));
            keyring->asked.clear();
        }

        d.list->setCurrentItem(d.list->topLevelItem(2));
        QCOMPARE(d.message->text(), kUnreadable + u("（没有运行的 Secret Service）"));
        QVERIFY(!d.importButton->isEnabled());

        d.list->setCurrentItem(d.list->topLevelItem(row));
        QVERIFY(d.message->text().isEmpty());
        QVERIFY(d.importButton->isEnabled());
        d.importButton->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(cookies::header(d.cookies()), header);

        QVERIFY(profilefile::storeCookie(app.path() + u("/config_setting/profile.ini"), header));
        const Profile p = Profile::current();
        const net::Response r = net::get(platform::detailAddress(p, FakePlatform::kEcho),
                                         platform::singleVideoHeaders(p, FakePlatform::kEcho));
        QVERIFY2(r.ok, qPrintable(r.error));
        // The fake's HTTP library hands header values over percent-decoded ("1%7C..." arrives as "1|...").
        QCOMPARE(fake.server().requests().last().header("Cookie"), QByteArray::fromPercentEncoding(header.toUtf8()));
        QCOMPARE(p.cookieDetail, header);
    }

    // A v20 value is never imported, even beside readable ones.
    void unreadableProfile()
    {
        const BrowserCookieRead r =
            chromium::read(home.filePath(u(".config/chromium/Default/Cookies")), kHost, 1800000000,
                           [](QString *problem) -> std::optional<QByteArray> {
                               *problem = u("没有运行的 Secret Service");
                               return std::nullopt;
                           });
        QVERIFY(!r.readable());
        QCOMPARE(r.undecryptable, 2);
        QCOMPARE(cookies::header(r.cookies), u("odin_tt=readable"));
        QCOMPARE(BrowserImportDialog::problemOf(r), kUnreadable + u("（没有运行的 Secret Service）"));
        const BrowserCookieRead missing = chromium::read(home.filePath(u("absent/Cookies")), kHost, 0, {});
        QVERIFY(!missing.error.isEmpty());
        QVERIFY(BrowserImportDialog::problemOf(missing).startsWith(kUnreadable + u("（")));
    }
};

QTEST_MAIN(BrowserImportTest)
#include "test_browser_import.moc"
