#pragma once
// The request profile's configuration: the values that identify this
// installation to the platform and to the maker's server. They are read from
// application directory + "/config_setting/profile.ini". The program writes
// only the account's cookie into it (base/ProfileFile). See README for every key.
#include <QString>
#include <QStringList>
#include <functional>

struct Profile {
    // [platform]
    QString webHost = QStringLiteral("www.douyin.com");
    QString shortHost = QStringLiteral("v.douyin.com");
    QString detailWebid;          // webid of the detail query (19 digits)
    QString postWebid;            // webid of the post-list query (19 digits)
    QString msToken;              // msToken of the detail query
    QString cookieDetail;         // cookie text 1: detail requests
    QString cookieAuthor;         // cookie text 2: post-list requests and downloads
    QString refererSecUserId;     // sec user id of the download Referer
    QString refererVideoId;       // video id of the download Referer
    // Path of the request that tells whether the cookie is signed in ("检查登录").
    QString loginCheckPath = QStringLiteral("/aweme/v1/web/user/profile/self/");
    // [maker]
    QString makerHost;            // host[:port] of the update and signing server
    QString signingKey;           // HMAC key of the signing-service token
    qint64 claimKey = 0;          // `key` claim
    QString claimUsername;        // `username` claim
    // [network]
    QString extraCaFile;          // extra trusted CA certificates (PEM), besides the system's
    int connectTimeoutMs = 10000;
    int stallTimeoutMs = 30000;   // a transfer that moves less than 1 KiB in this long fails
    int updateTimeoutMs = 8000;   // whole-request limit of the version check
    int requestTimeoutMs = 60000; // whole-request limit of every other buffered request (not downloads)
    int maxPages = 1000;          // pages of one author listing at most
    int pageTries = 5;            // tries of one post-list page before giving up
    int pagePauseMs = 1000;       // pause after the first failed try, doubled after each
    // Two requests to the platform's API (detail, post list, collection list)
    // are at least this far apart, across the whole program (with +-30 % jitter).
    int requestIntervalMs = 1000;
    // Proxy of every request (scheme://[user:password@]host:port); empty: the
    // environment's proxy variables, as libcurl reads them.
    QString proxy;

    // How the platform's web API requests are signed ("签名方式", stored with the
    // settings, not in this file): the built-in signer, or the maker's service
    // for the post-list and collection pages, or the platform's own page
    // (every web API request sent from inside it). A profile that names a
    // service uses it until the user chooses otherwise.
    enum class Signer { BuiltIn, Service, Browser };
    Signer signer = Signer::BuiltIn;
    // The screen-geometry string every request's a_bogus carries (one per
    // installation, stored with the settings); empty: the request profile's default.
    QString browserInfo;
    bool namesSigningService() const { return !makerHost.trimmed().isEmpty(); }
    bool usesSigningService() const { return signer == Signer::Service && namesSigningService(); }
    bool usesPageSigner() const { return signer == Signer::Browser; }

    // Reads a profile file; keys that are missing keep their defaults.
    static Profile load(const QString &path);

    // What a profile file's text holds that the program does not know, in
    // the order written: a section of its own as "[name]" (once), a key of a
    // known section as "section/key", a key before any section as "key".
    static QStringList unknownKeys(const QString &text);
    // The same for a file; at start each gets one line on standard output.
    static QStringList unknownKeysInFile(const QString &path);
    static QString unknownKeyText(const QString &key) { return QStringLiteral("配置文件中有无法识别的项：") + key; }

    // The profile in force for this process (set once at start; tests may replace it).
    static Profile current();
    static void setCurrent(const Profile &p);
    // The one way to change some values of the profile in force while the
    // program runs (the account's cookie, the settings page's proxy and
    // request interval): the change is made on the profile of that moment,
    // under its lock, so two changes never undo each other. edit runs under
    // that lock: it must not call current(), setCurrent() or change().
    static void change(const std::function<void(Profile &)> &edit);
};
